// Sector fighters of the player's own: stationing fighters from the ship in
// the current sector (and taking the own group back aboard), the paid check
// of whose a group is, the fight with Chameleon fighters met on the way, and
// the report of the player's groups across the galaxy.
#pragma once

#include "game/step_loop.h"

namespace kx::game {

// Main command F: takes the own group aboard, offers the ownership check for
// 2000 grams of fuel, unmasks a Chameleon group, refuses a sector guarded by
// another group or the government; otherwise the station questions.
Step StationFighters();
// The station questions: how many fighters (as typed, fraction kept), the
// attack pattern and the password; then the group is stationed and the
// arrival runs.
Step LeaveFightersHere();
// Chameleon fighters engage the ship's fighters (3 in 4 exchanges cost the
// ship a fighter); the group is unmasked for good; then the description.
Step ChameleonEngagement();
// Main command R: every group of the player's and every Chameleon group of
// anyone's, with its password, a pause after each; then the main prompt.
Step ReportFighters();

}  // namespace kx::game
