// The shipyard of a Class 5 port: one fixed run of offers, from repairs and a
// class upgrade to fuel and every piece of equipment the ship can use.
#pragma once

#include <string_view>

#include "game/step_loop.h"

namespace kx::game {

// The shipyard, after the docking charge: repair, the class upgrade, the
// vampire trap's cleaning, holds, armor, laser shielding, fighters, fuel, the
// single items, laser cannon classes, mines and the upgrades, each offered
// only when the gold pays for it and the ship qualifies (equipment bought
// earlier in the visit counts). Both records are saved at the end; then the
// main prompt.
Step ShipyardVisit();

// Asks question; a yes (IsYes) is answered with "Installed." and returns
// true. The caller then takes the gold and fits the item.
bool OfferItem(std::string_view question);

}  // namespace kx::game
