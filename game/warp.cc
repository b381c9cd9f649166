#include "game/warp.h"

#include <cmath>
#include <cstdint>

#include "door/door.h"
#include "game/arrival.h"
#include "game/game_state.h"
#include "game/menus.h"
#include "game/status_screen.h"
#include "store/numbers.h"

namespace kx::game {
namespace {

// Fuel in grams per unit of k = ship_class + 1.
constexpr float kRandomWarpFuel = 50000;
constexpr float kPinpointWarpFuel = 125000;
constexpr float kEmergencyWarpFuel = 75000;
constexpr float kCloakFuel = 100000;  // every day the cloak is on

// The ship class's multiplier of every drive's fuel.
float k() { return static_cast<float>(ship_class) + 1; }

Step BackToAdvanced(const char* text) {
  door::ShowMessage(text);
  return {AdvancedPrompt};
}

// The jump itself: the ship leaves its place and takes the first free one at
// target (or of a random sector while it is full); then the arrival.
Step Jump(int16_t target) {
  door::ShowMessage("Warping space...");
  previous_sector = target;  // a retreat leads back into the same sector
  const int16_t from = sector;
  sector = target;
  // Listed in the new sector before the old one lets the ship go.
  EnterSector();
  if (sector != from) LeavePlace(from, Place::kLast);
  ClearGoodsPanel();
  return {ArriveInSector};
}

}  // namespace

Step WarpCommand() {
  const int warp_level = equipment(kWarpLevel);
  if (warp_level == 0) return BackToAdvanced("You have no warp field generator..");
  if (k() * kRandomWarpFuel > fuel) {
    return BackToAdvanced("You don't have enough fuel to power the warp generator..");
  }
  if (warp_level >= 3 && fuel >= k() * kPinpointWarpFuel) {
    door::AskLine("Activate 'pinpoint' warp field (uses " + NumText(k() * kPinpointWarpFuel) +
                  " grams fuel) (y/n)? ");
    if (IsYes(answer)) {
      door::AskLine("Target sector");
      const double target = RoundHalfEven(NumValue(answer));
      if (target < 1 || target > sector_count) {
        door::ShowMessage("Try that again..");
        return {WarpCommand};
      }
      fuel = fuel - k() * kPinpointWarpFuel;
      return Jump(static_cast<int16_t>(target));
    }
  }
  door::AskLine("Activate warp field (uses " + NumText(k() * kRandomWarpFuel) + " grams fuel) (y/n)? ");
  if (!IsYes(answer)) return {AdvancedPrompt};
  fuel = fuel - k() * kRandomWarpFuel;
  return Jump(static_cast<int16_t>(std::floor(GAME.rnd.Rnd() * sector_count) + 1));
}

Step EndOfGameOffers() {
  // The emergency warp stays armed while the player is away.
  if (equipment(kWarpLevel) >= 2 && fuel >= k() * kEmergencyWarpFuel) {
    door::AskLine("Activate emergency warp (uses " + NumText(k() * kEmergencyWarpFuel) +
                  " grams fuel) (y/n)? ");
    if (IsYes(answer)) {
      door::ShowMessage("Activating drive...");
      fuel = fuel - k() * kEmergencyWarpFuel;
      equipment(kWarpLevel) = static_cast<int16_t>(-equipment(kWarpLevel));
    }
  }
  // A Clear hull sometimes hides the ship by itself, free of charge; the
  // cloaking device stays as it is.
  bool hide = hull_colour == kClearHull && static_cast<float>(GAME.rnd.Rnd()) < 0.1f;
  if (!hide && equipment(kCloakState) != 0 && fuel >= k() * kCloakFuel) {
    door::AskLine("Activate cloaking device (uses " + NumText(k() * kCloakFuel) + " grams fuel daily) (y/n)? ");
    if (IsYes(answer)) {
      door::ShowMessage("Activating cloak...");
      fuel = fuel - k() * kCloakFuel;  // the first day is paid now
      equipment(kCloakState) = -1;
      hide = true;
    }
  }
  if (hide) {
    // The cloak is on file before the list lets the ship go.
    if (equipment(kCloakState) < 0) SavePlayer();
    FreeOwnPlace(Place::kLast);
    SaveSector();
  }
  return {EndGame};
}

}  // namespace kx::game
