// Losing the ship.
#pragma once

#include "game/step_loop.h"

namespace kx::game {

// The ship explodes, taking part of the sector fighters with it; warp drive
// and cloak are gone and the destroyed marker is saved; then the end-of-game
// offers and the end of the game.
Step DestroyShip();

}  // namespace kx::game
