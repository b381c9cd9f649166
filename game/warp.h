// Warp drives and cloak: the Warp command and the offers at the end of a game.
#pragma once

#include "game/step_loop.h"

namespace kx::game {

// Warp: a pinpoint jump to a chosen sector (Ultra- generator) or a random
// jump, paid in fuel by the ship's class; then the arrival where it lands.
Step WarpCommand();
// Between a confirmed Quit or a lost ship and the end of the game: arm the
// emergency warp, the Clear hull's concealment, the cloak.
Step EndOfGameOffers();

}  // namespace kx::game
