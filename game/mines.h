// The Mines option of the advanced menu: launching gravitic mines into a
// neighbouring sector, clearing one with a disrupt signal, and switching the
// minesweeper's detection. What mines do to an arriving ship belongs to the
// arrival.
#pragma once

#include "game/step_loop.h"

namespace kx::game {

// Asks lay, disrupt or toggle until one of the three is chosen.
Step MinesCommand();
// Launches mines from the ship into a sector the current sector's own paths
// lead to; the sector and the ship are written at once. Back to the advanced
// prompt.
Step LayMines();
// Clears every mine of a connected sector for 1000 grams of fuel; back to the
// advanced prompt.
Step DisruptMines();
// Switches the minesweeper's detection on or off; without a minesweeper the
// mines question again.
Step ToggleMinesweeper();

}  // namespace kx::game
