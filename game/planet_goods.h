// Loading goods on a planet: a ship that has landed takes holds of each good
// lying ready there, free of charge.
#pragma once

#include "game/step_loop.h"

namespace kx::game {

// Offers each good of the planet in turn (goods it has none of are skipped),
// as many holds as it has and the free holds take; then the main prompt. Full
// holds end the loading. Each load is written at once, the planet's stock
// and the ship's cargo together.
Step TakePlanetGoods();

}  // namespace kx::game
