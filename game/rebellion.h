// Rebellion against the Empire: the Imperial Star Cruiser 'Armageddon' is
// launched against the rebel.
#pragma once

#include "game/step_loop.h"

namespace kx::game {

// Rebel: refused to a rebel; asks twice; then the rebel's strength (gold,
// fighters on board and in the player's own and every Chameleon group, the
// own stasis gold of this sector), the cruiser's escort and its sector, saved;
// the Empire's warning, the pause and the main prompt. A refusal or a no goes
// back to the advanced prompt.
Step RebelCommand();

}  // namespace kx::game
