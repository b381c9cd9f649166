// Stasis fields and the vampire trap: placing a field of fuel and gold under
// a password, opening it (its owner, or anyone with the password and a
// generator), breaking it open with a disruptor, and switching the trap on.
#pragma once

#include "game/step_loop.h"

namespace kx::game {

// Stasis (advanced T): places a field where there is none, opens the caller's
// own, and at another's field offers the password, else the disruptor. Ends
// at the advanced prompt.
Step StasisCommand();

// The common end of opening and disrupting, once the field's contents are out
// of the sector record and held in stasis_fuel and stasis_gold: the fuel (or
// the vampire's hunger, caught, turned into fuel by a Silver hull when
// colour9_rule, or eating the ship's fuel) and the gold go to the ship, less
// charge (grams of fuel); the field is left empty, its password kept; both
// records are saved.
void ReleaseStasisField(float charge, bool colour9_rule);

// Vampire trap (advanced V): switches the trap on for 10,000 grams of fuel,
// saved at once. Ends at the advanced prompt.
Step VampireTrapCommand();

}  // namespace kx::game
