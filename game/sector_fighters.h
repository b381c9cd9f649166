// The encounter with another player's sector fighters: attack, retreat,
// commandeer, password or self-destruct, and the Berserkers' own attacks.
#pragma once

#include "game/step_loop.h"

namespace kx::game {

// The encounter's hub: Berserkers engage a ship with fighters; a group
// without a password lets the ship pass; otherwise the caller chooses.
Step FighterEncounter();
// Berserker fighters engage the ship's fighters.
Step BerserkersEngage();
// Berserkers attack the mothership's armor.
Step BerserkersAttackMothership();
// The caller attacks the group with fighters of the ship.
Step AttackFighters();
// Back to the previous sector, one fighter left behind.
Step RetreatFromFighters();
// The caller tries to take the group over.
Step CommandeerFighters();
// The group attacks the mothership after a failed commandeer took the last fighter.
Step FightersAttackMothership();
// The group's password lets the ship pass.
Step GivePassword();
// The ship blows itself up.
Step SelfDestruct();

}  // namespace kx::game
