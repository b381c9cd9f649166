// The command menus: the main prompt and the advanced options, Info, Redo and
// Quit, and EndGame, where a caller's game ends.
#pragma once

#include "game/step_loop.h"

namespace kx::game {

// Selects Green and asks "Option (H=help)? "; the answer's first character, in
// either case, names the command that comes next. Any other answer (H, an
// empty one, a key of the advanced menu) asks again.
Step MainPrompt();
// Draws the advanced options box over the main menu box, then its prompt.
Step AdvancedMenu();
// Selects Blue and asks "Option:? "; dispatched like the main prompt, any
// other answer asks again without redrawing the box. M redraws the main box
// and goes back to the main prompt.
Step AdvancedPrompt();
// The main menu box: rows 9 and 11-15, column 1, 38 characters a line (the
// title 27); row 10 is left alone.
void DrawMenuBox();
// Info: the ship's name, class and hull, what a move and a port call cost,
// the switched-on gear, the laser class, mines, strength and kills; then the
// main prompt.
Step ShowShipInfo();
// Quit: asks for confirmation; refused at a Class 5 port with more than 1200
// grams of fuel; otherwise the end-of-game offers and the end of the game.
Step QuitGame();
// Saves both records, thanks the caller, closes the galaxy files and exits.
Step EndGame();

}  // namespace kx::game
