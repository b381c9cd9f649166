#include "game/ship_services.h"

#include "door/door.h"
#include "game/game_state.h"
#include "game/menus.h"
#include "game/start_up.h"
#include "store/numbers.h"

namespace kx::game {
namespace {

constexpr float kScoopFuel = 1000;        // grams a scoop uses
constexpr float kScoopLimit = 2300;       // a scoop recovers less than this many grams
constexpr float kRareScoopLimit = 3300;   // the limit of a lucky use of the option
constexpr double kRareScoopChance = 0.02;
constexpr double kScoopPause = 0.25;      // seconds between energizing and the result

constexpr float kShippingCharge = 2500;   // gAu an order
constexpr float kFighterPrice = 500;      // gAu a fighter
constexpr float kLeastOrderGold = 2650;   // gAu below which no order is offered
constexpr double kLossChance = 0.2;

Step BackToAdvanced(const char* text) {
  door::ShowMessage(text);
  return {AdvancedPrompt};
}

}  // namespace

Step RamScoopCommand() {
  if (equipment(kStasisGear) < 2) return BackToAdvanced("You have no RamScoop..");
  const float limit = GAME.rnd.Rnd() < kRareScoopChance ? kRareScoopLimit : kScoopLimit;
  for (;;) {
    if (fuel < kScoopFuel) return BackToAdvanced("Not enough fuel to power field..");
    door::AskLine("Fuel: " + NumText(fuel) + "  Energize scoop (y/N)? ");
    if (!IsYes(answer)) return {AdvancedPrompt};
    const float recovered = Int(static_cast<float>(GAME.rnd.Rnd()) * limit);
    door::CallClock().Sleep(kScoopPause);
    door::ShowMessage(NumText(recovered) + " grams of fuel recovered...");
    fuel = recovered + fuel - kScoopFuel;
    // On file at once: a Redo or a hang-up must not undo a poor scoop.
    SavePlayer();
  }
}

Step PathFinderCommand() {
  door::AskLine("Where do you want to go? ");
  // Anything but a sector of the galaxy, the empty answer too, asks again.
  const double target = RoundHalfEven(NumValue(answer));
  if (target < 1 || target > sector_count) return {PathFinderCommand};
  target_sector = static_cast<int16_t>(target);
  if (target_sector == sector) return BackToAdvanced("You are there...");
  for (int j = 1; j <= 6; ++j) {
    if (connections(sector)(j) == target_sector) return BackToAdvanced("Check the connection list...");
  }
  BoundKxlib().FindPath();
  door::ShowMessage();  // the route, or "Beyond current range.."
  door::PressReturn();
  return {AdvancedPrompt};
}

Step MailOrderCommand() {
  if (gold < kLeastOrderGold) {
    return BackToAdvanced("You don't have enough gold to mail-order any fighters");
  }
  const float most = Int((gold - kShippingCharge) / kFighterPrice);
  door::ShowMessage("There is a shipping charge of 2500 gAu with each order, and fighters");
  door::ShowMessage("cost 500 gAu each.... the most you could buy is " + NumText(most));
  door::AskLine("Mail-order how many fighters? ");
  const double ordered = Int(NumValue(answer));
  if (ordered < 1) return BackToAdvanced("No order placed.");
  if (ordered > most) {
    door::ShowMessage("You can't buy that many..");
    return {MailOrderCommand};
  }
  const auto n = static_cast<float>(ordered);
  gold = gold - n * kFighterPrice - kShippingCharge;
  door::ShowMessage("Order placed...  shipping fighters...");
  // One order in five may lose up to a fifth of its fighters, drawn apart.
  float lost = 0;
  if (GAME.rnd.Rnd() < kLossChance) lost = Int(static_cast<float>(GAME.rnd.Rnd()) * n / 5);
  if (lost == 0) {
    door::ShowMessage("All fighters reported...");
  } else {
    door::ShowMessage("Some fighters may have been destroyed in shipment..");
  }
  fighters = fighters - lost + n;
  SavePlayer();
  return {AdvancedPrompt};
}

}  // namespace kx::game
