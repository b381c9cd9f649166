// Combat with ships: the Attack command, the rebel's own Imperial Star
// Cruiser, another player's ship fought with the laser cannon or with
// fighters, the defender's emergency warp and the salvage of a destroyed ship.
#pragma once

#include "game/step_loop.h"

namespace kx::game {

// Attack: the rebel's cruiser first, then another player's sector fighters,
// then the ships listed here, offered one by one.
Step AttackCommand();
// The fight against the Imperial Star Cruiser 'Armageddon' and its escort,
// repeated until the caller stops or the cruiser falls.
Step AttackCruiser();
// The ship chosen from the list: fighters or, with a laser cannon, the choice.
Step AttackShip();
// The fighter attack on the chosen ship, its emergency warp and its salvage.
Step FighterAttack();
// The laser attack starts: the target's shielding and armor as its record holds them.
Step LaserAttack();
// One laser shot: at the shielding while any is left, then at the armor.
Step LaserShot();

// The one line of an attack whose target has left the sector or been destroyed
// since the sector was loaded; the sector is loaded again and the arrival
// re-checks it.
Step TargetGone();

}  // namespace kx::game
