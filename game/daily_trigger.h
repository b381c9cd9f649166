// The daily trigger of start-up: on the first call of a new day kx50 runs the
// daily maintenance of kxlib, before the caller signs on, and records the day
// in kx50info.
#pragma once

#include <functional>
#include <string_view>

#include "door/seams.h"
#include "game/kxlib_binding.h"
#include "store/record_file.h"

namespace kx::game {

// Computes today's DayNumber from date into DORPCH.today and compares it with
// the last maintenance day of MaintenanceRecord (kx50info record 2). On a new
// day (1 to 10 days later; more count as 10, a clock set back as none) it
// sends "Running Maintenance... Please Stand By (this may take a while).."
// with send_line, runs KXMAINT through kxlib with DORPCH.days_passed and
// DORPCH.time_of_day (seconds after midnight) set, gives the library's line
// for the sysop (" N  Sectors indicated") to console_line, even when the run
// failed, stores today in record 2, sends "Maintenance complete...." and
// closes info. Returns true when the maintenance ran.
//
// The day is on file before the closing line goes out, so a caller who hangs
// up then cannot make the next call of the day run it again; a failed run
// stores no day, and the next start runs it all again.
//
// Before the call the game has set DORPCH.sector_count and max_players and
// opened players.fil and galmap.fil into GRIDS. Several nodes of a BBS may
// start the game at the same moment: the compare, the run and the store are
// made under an exclusive lock of kx50info, and the stored day is read only
// once the lock is held, so a node that waited sees the day the other stored
// and the maintenance runs once.
bool RunDailyTrigger(store::RecordFile& info, const door::Date& date, double time_of_day,
                     const KxlibBinding& kxlib, const std::function<void(std::string_view)>& send_line,
                     const std::function<void(std::string_view)>& console_line);

}  // namespace kx::game
