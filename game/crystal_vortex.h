// The Crystal Vortex: found in one sector of the galaxy at a time, it gives
// the ship that enters it a random crystal hull, or tears it apart.
#pragma once

#include "game/step_loop.h"

namespace kx::game {

// The discovery, from the sector description: the vortex moves on whatever
// the answer; an entered vortex draws the hull (0 normal, 1-12 crystal, 13
// and 14 the ship's loss) with the Gold, Orange and Shining hulls' gifts,
// saved. Then the description again, or the loss of the ship.
Step CrystalVortex();

}  // namespace kx::game
