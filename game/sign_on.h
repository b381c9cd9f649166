// Signing the caller on: finding or adding the player's record, naming a ship,
// telling the owner of a destroyed ship what happened, and the first look at
// the status screen.
#pragma once

#include "game/step_loop.h"

namespace kx::game {

// Finds the caller's record by name (or adds one in the first free slot) and
// deals with a destroyed ship; then the status screen.
Step SignOn();

// Asks for a ship name until one is confirmed, then rebuilds the caller's
// record with the starting values (the player name, the reserved bytes and
// the kills survive) and writes it.
void NameShip();

}  // namespace kx::game
