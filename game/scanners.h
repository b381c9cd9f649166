// The Scan option of the advanced menu: a look into another sector at low or
// high power, the Searcher's Auto-Detect switch, and the ManHunter's hunt for a
// named player's ship or sector fighters. Every scan costs fuel; the records
// of other players and sectors are read for inspection only.
#pragma once

#include "game/step_loop.h"

namespace kx::game {

// The scanner's offers by scanner_level: the ManHunter's hunt (level 3), the
// Auto-Detect switch (level 2 and up), then the sector scan; back to the
// advanced prompt.
Step ScanCommand();
// The scan of sector scan_target at 200 grams: its connections, its port and
// planet. Short of fuel: the main prompt.
Step LowPowerScan();
// The scan of sector scan_target at 1000 grams: everything the sector holds,
// with pauses. Short of fuel: the scan command again.
Step HighPowerScan();
// The hunt for a player named exactly (24 characters, letter case counts):
// the ship, or the sectors of its fighters, within a range of sectors at 500
// grams a sector.
Step ManHunterScan();

}  // namespace kx::game
