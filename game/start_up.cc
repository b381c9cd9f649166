#include "game/start_up.h"

#include <string>

#include "door/door.h"
#include "game/daily_trigger.h"
#include "game/game_state.h"
#include "game/record_files.h"
#include "game/sign_on.h"
#include "store/game_files.h"
#include "store/shared_blocks.h"

namespace kx::game {
namespace {

std::string start_command_line;              // kx50's command line
const KxlibBinding* start_kxlib = nullptr;   // the kxlib bound at program start

// Sends out_text as one line.
void Line(std::string_view text) {
  out_text = text;
  door::SendLine();
}

// Prints text as one line of the sysop's screen alone.
void SysopLine(std::string_view text) {
  door::Console& console = door::LocalConsole();
  console.Print(text);
  console.NewLine();
}

// The banner: the game's title and the sysop's name.
void ShowBanner() {
  door::SetColour(door::Colour::kBlue);
  Line(" Presenting.....");
  Line(" ");
  Line(" ");
  tab_column = 19;
  Line("Kestrava 5.0");
  Line(" ");
  Line(" ");
  Line("        Sysop: " + store::FixedText(DOORSTUF.sysop_name, 24));
  Line(" ");
  Line("");
}

// Opens the galaxy files, loads the connection table and, on the first call of
// a new day, runs the daily maintenance; then the sign-on.
Step OpenGalaxy() {
  const store::Folder& folder = door::GameFolder();
  OpenGalaxyFiles(folder);
  trap_on = 0;
  sweep_on = 0;
  scan_on = 0;
  {
    const store::RecordFile galcon = store::RecordFile::Open(
        store::kConnectionFile, store::ConnectionRecord::kLength, store::Access::kReadOnly, folder);
    Line("Loading info.. stand by...");
    const std::vector<store::ConnectionRecord> table = store::LoadConnectionTable(galcon, sector_count);
    for (int s = 1; s <= sector_count; ++s) {
      connections(s) = table[static_cast<std::size_t>(s - 1)].connections;
    }
    NewConnectionTable();
  }
  const double now = door::CallClock().SecondsAfterMidnight();
  RunDailyTrigger(InfoFile(), door::CallClock().Today(), now, *start_kxlib, Line, SysopLine);
  return {SignOn};
}

}  // namespace

void PrepareStartUp(std::string_view command_line, const KxlibBinding& kxlib) {
  start_command_line = std::string(command_line);
  start_kxlib = &kxlib;
}

const KxlibBinding& BoundKxlib() { return *start_kxlib; }

Step StartUp() {
  GAME.rnd.SeedFromTimeOfDay(door::CallClock().SecondsAfterMidnight());
  STRINGS.minutes_shown = 22222;
  type_ahead.clear();
  msg_row = 17;
  OpenInfoFile(door::GameFolder());
  const store::ConfigRecord config = store::ReadConfigRecord(InfoFile());
  DOORSTUF.bbs_name = config.bbs_name;
  DOORSTUF.sysop_name = config.sysop_name;
  max_players = config.max_players;
  sector_count = config.sector_count;
  STRINGS.bbs_type = config.bbs_type;
  door::ReadDropFile(start_command_line);
  // Both screens cleared and scrolled empty, then the banner from the top.
  door::StatusLine();
  cur_row = 23;
  cur_col = 1;
  out_text = " ";
  door::PutAt();
  for (int i = 0; i < 25; ++i) Line(" ");
  cur_row = 1;
  cur_col = 1;
  out_text = " ";
  door::PutAt();
  ShowBanner();
  return {OpenGalaxy};
}

}  // namespace kx::game
