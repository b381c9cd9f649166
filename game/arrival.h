// Arriving in a sector and describing it.
#pragma once

#include "game/step_loop.h"

namespace kx::game {

// Paints the sector panel (the sector number and its paths), then the main
// prompt.
Step DescribeSector();

}  // namespace kx::game
