// The daily maintenance run (KXMAINT): moves the shared galaxy on by the days
// that passed since the last run. Planets and ports regrow their goods, every
// ship generates fuel, active cloaks burn fuel or switch off, the
// destroyed-today mark ages, and every tenth day the sectors' ship lists are
// tidied and an Energy Vampire gets into one stasis field.
#pragma once

namespace kx::kxlib {

// Reads DORPCH.sector_count, max_players, today, days_passed and time_of_day
// (the generator GAME.rnd is seeded from it) and works on the game's open
// files GRIDS.galmap_fd and GRIDS.players_fd, which it leaves open. Leaves the
// local console's line " <count>  Sectors indicated" in STRINGS.console_line.
// A file failure is raised as a RunError; records written before it keep
// their new values.
void RunMaintenance();

}  // namespace kx::kxlib
