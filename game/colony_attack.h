// Attacks on another player's sector fighters and colony, and the Land command.
#pragma once

#include "game/step_loop.h"

namespace kx::game {

// The caller's fighters against another player's sector fighters held here;
// the arrival re-checks the sector after the fight.
Step AttackSectorFighters();
// Land: on a government planet or the caller's own colony, or, with the
// password of the sector fighters here, on an undefended colony; otherwise
// the offer to destroy the colony.
Step LandCommand();
// One attack on the colony's defensive units, repeated until the caller stops
// or the colony falls.
Step AttackColony();

}  // namespace kx::game
