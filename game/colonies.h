// Colonies: founding one in a sector without a planet, raising the daily
// production of one's own colony and buying its defensive units.
#pragma once

#include "game/step_loop.h"

namespace kx::game {

// Colonize (main menu C). On the caller's own colony: defensive units (d) or
// a production investment (anything else); elsewhere: founding a colony for
// 20,000 gAu where there is no planet. Every end leads to the main prompt.
// What leaves the ship (gold) is saved before what the sector gains, both
// before the next question, so neither a hang-up nor Redo gives anything free.
Step ColonizeCommand();

}  // namespace kx::game
