#include "game/shipyard.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "door/door.h"
#include "game/game_state.h"
#include "game/menus.h"
#include "game/status_screen.h"
#include "game/goods.h"
#include "store/numbers.h"

namespace kx::game {
namespace {

// Prices in gAu.
constexpr float kRepairPrice = 100;    // a .1% unit of damage
constexpr double kClassBase = 100000;  // a class upgrade costs 2^class times this
constexpr float kTrapCleaning = 20000;
constexpr float kHoldPrice = 1000;
constexpr float kArmorPrice = 100;
constexpr float kShieldPrice = 200;
constexpr float kFighterPrice = 300;
constexpr float kLaserPrice = 100000;  // a laser cannon class
constexpr float kMinePrice = 1000;
constexpr float kMegaWarpPrice = 150000;
constexpr float kUltraWarpPrice = 300000;

constexpr int kMostMines = 32000;  // a ship never carries more

const std::string kCantBuy = "You can't buy that many..";


// Asks a quantity question until the count is declined (below 1: returns 0)
// or at most max (returned); a larger count gets refusal and the question
// again.
double AskQuantity(const std::string& question, double max, const std::string& refusal) {
  for (;;) {
    door::AskLine(question);
    const double n = CountTyped();
    if (n < 1) return 0;
    if (n <= max) return n;
    door::ShowMessage(refusal);
  }
}

// The gold and the ship panel after a purchase.
void ShowPurchase() {
  DrawGold();
  DrawShipPanel();
}

// 1. Repair of hull damage (negative armor), up to what the gold pays for.
void OfferRepair() {
  if (armor >= 0 || gold < kRepairPrice) return;
  double max = std::floor(gold / kRepairPrice);
  const double damage = -armor;
  if (damage < max) max = damage;
  const double n = AskQuantity(
      "Repair how many .1% units of Damage at 100 gAu each (max " + NumText(max) + ")? ", max, kCantBuy);
  if (n < 1) return;
  armor += static_cast<float>(n);
  gold -= static_cast<float>(kRepairPrice * n);
  ShowPurchase();
}

// 2. One class step; true when the gold sufficed for it (the trap cleaning is
// offered only then).
bool OfferClassUpgrade() {
  const double cost = std::ldexp(kClassBase, ship_class);
  if (gold < cost) {
    door::ShowMessage("You will need " + NumText(cost) + " gAu to upgrade the class of your ship..");
    return false;
  }
  door::ShowMessage("Upgrading to Class " + NumText(ship_class + 1) + " will cost " + NumText(cost) + " gau.");
  door::AskLine("Do you wish to upgrade your ship? ");
  if (!IsYes(answer)) return true;
  door::ShowMessage("Upgrading in progress... stand by..");
  ship_class = CInt(ship_class + 1);
  gold -= static_cast<float>(cost);
  SavePlayer();
  door::ShowMessage("Ship stats:  Class " + NumText(ship_class) + " ship: " + ShipClassName(ship_class) +
                    "  Max Holds: " + NumText(20 * ship_class + 40));
  door::ShowMessage("Daily Fuel Generation: " + NumText((ship_class + 1) * 25000) + " grams.");
  return true;
}

// 3. Emptying a vampire trap that holds a vampire.
void OfferTrapCleaning() {
  if (equipment(kTrapGear) != 2 || gold < kTrapCleaning) return;
  door::AskLine("Clean out your Vampire trap for 20,000 gAu (y/n)? ");
  if (!IsYes(answer)) return;
  door::ShowMessage("Trap cleaned.");
  gold -= kTrapCleaning;
  equipment(kTrapGear) = 3;
  ShowPurchase();
}

// 4. Holds up to the class maximum; a ship above it is shown a negative
// maximum, which only a decline leaves.
void OfferHolds() {
  double max = 20 * ship_class - holds + 40;
  if (max == 0 || gold < kHoldPrice) return;
  if (max * kHoldPrice > gold) max = std::floor(gold / kHoldPrice);
  const double n =
      AskQuantity("Buy how many holds at 1000 gAu each (max " + NumText(max) + ")? ", max, kCantBuy);
  if (n < 1) return;
  holds = CInt(holds + n);
  gold -= static_cast<float>(kHoldPrice * n);
  DrawHoldsPanel();
}

// 5. A quantity good of the ship (armor, laser shielding, fighters).
// question is the text before the maximum.
void OfferUnits(float& field, float price, const std::string& question, const std::string& refusal) {
  if (gold < price) return;
  const double max = std::floor(gold / price);
  const double n = AskQuantity(question + NumText(max) + ")? ", max, refusal);
  if (n < 1) return;
  field += static_cast<float>(n);
  gold -= static_cast<float>(price * n);
  ShowPurchase();
}

// 6. Fuel at a gram a gAu; false when there is no gold left and the visit ends.
bool OfferFuel() {
  if (gold < 1) return false;
  const double max = gold;
  const double n =
      AskQuantity("Buy how much fuel at 1 gAu per gram (max " + NumText(max) + ")? ", max, kCantBuy);
  if (n < 1) return true;
  fuel += static_cast<float>(n);
  gold -= static_cast<float>(n);
  ShowPurchase();
  return true;
}

// A single piece of equipment: fitted into slot (as the new value) when the
// slot holds `when`, the gold pays for it and the caller says yes.
struct Item {
  float price;   // gAu
  int slot;      // equipment(slot)
  int16_t when;  // the value the slot must hold for the offer
  int16_t becomes;
  const char* question;
};

// 7. In this order, so that a piece bought can qualify for a later row.
constexpr Item kSingleItems[] = {
    {5000, kScannerLevel, 0, 1, "Buy a scanner for 5000 gAu (y/n)? "},
    {5000, kStasisGear, 0, 1, "Buy a stasis field generator for 5000 gAu (y/n)? "},
    {50000, kTrapGear, 0, 1, "Buy a stasis field disruptor for 50000 gAu (y/n)? "},
    {50000, kWarpLevel, 0, 1, "Buy a warp field generator for 50000 gAu (y/n)? "},
    {10000, kMineGear, 0, 1, "Buy a gravitic mine disruptor for 10000 gAu (y/n)? "},
    {50000, kCloakState, 0, 1, "Buy a Cloaking Device for 50000 gAu (y/n)? "},
    {90000, kMineGear, 1, 2, "Buy a minesweeper for 90000 gAu (y/n)? "},
    {45000, kStasisGear, 1, 2, "Buy a RamScoop for 45000 gAu (y/n)? "},
};

// 10. The upgrades after the mines.
constexpr Item kUpgrades[] = {
    {250000, kTrapGear, 1, 3, "Upgrade your stasis field generator to a Vampire trap for 250000 gAu (y/n)? "},
    {150000, kScannerLevel, 1, 2, "Upgrade your scanner to a Searcher scanner for 150000 gAu (y/n)? "},
    {300000, kScannerLevel, 2, 3, "Upgrade your Searcher scanner to a ManHunter for 300000 gAu (y/n)? "},
};

// Offers item when the ship qualifies and the gold suffices; true when fitted.
bool OfferItemOf(const Item& item) {
  if (equipment(item.slot) != item.when || gold < item.price) return false;
  if (!OfferItem(item.question)) return false;
  gold -= item.price;
  equipment(item.slot) = item.becomes;
  ShowPurchase();
  return true;
}

// 8. One laser cannon class after another while the gold lasts.
void OfferLasers() {
  while (gold >= kLaserPrice) {
    if (!OfferItem("Upgrade to a Class " + NumText(equipment(kLaserClass) + 1) + " Laser Cannon for 100000 gAu (y/n)? "))
      return;
    gold -= kLaserPrice;
    equipment(kLaserClass) = CInt(equipment(kLaserClass) + 1);
    ShowPurchase();
  }
}

// 9. Mines, never more than 32000 carried.
void OfferMines() {
  if (gold < kMinePrice) return;
  double max = std::floor(gold / kMinePrice);
  if (mines + max > kMostMines) max = kMostMines - mines;
  const double n =
      AskQuantity("Buy how many mines at 1000 gAu each (max " + NumText(max) + ")? ", max, kCantBuy);
  if (n < 1) return;
  mines = CInt(mines + n);
  gold -= static_cast<float>(kMinePrice * n);
}

// 11. Mega-Warp, then Ultra-Warp; neither while an emergency warp is armed.
void OfferWarpUpgrades() {
  if (equipment(kWarpLevel) == 1 && gold >= kMegaWarpPrice) {
    if (!OfferItem("Upgrade your warp generator to 'Mega-Warp' for 150000 gAu (y/n)? ")) return;
    gold -= kMegaWarpPrice;
    equipment(kWarpLevel) = 2;
    ShowPurchase();
  }
  if (equipment(kWarpLevel) == 2 && gold >= kUltraWarpPrice) {
    if (!OfferItem("Upgrade your 'Mega-Warp' to 'Ultra-Warp' for 300000 gAu (y/n)? ")) return;
    gold -= kUltraWarpPrice;
    equipment(kWarpLevel) = 3;
    ShowPurchase();
  }
}

// The offers from the fuel on; they stop where the gold runs out before the
// fuel.
void OfferFuelAndEquipment() {
  if (!OfferFuel()) return;
  for (const Item& item : kSingleItems) OfferItemOf(item);
  OfferLasers();
  OfferMines();
  for (const Item& item : kUpgrades) OfferItemOf(item);
  OfferWarpUpgrades();
}

}  // namespace

bool OfferItem(std::string_view question) {
  door::AskLine(question);
  if (!IsYes(answer)) return false;
  door::ShowMessage("Installed.");
  return true;
}

Step ShipyardVisit() {
  OfferRepair();
  if (OfferClassUpgrade()) OfferTrapCleaning();
  OfferHolds();
  OfferUnits(armor, kArmorPrice, "Buy how many units of Armor at 100 gAu each (max ", kCantBuy);
  OfferUnits(laser_shield, kShieldPrice, "Buy how many units of Laser Shielding at 200 gAu each (max ",
             "You don't have enough gold for that many...");
  OfferUnits(fighters, kFighterPrice, "Buy how many fighters at 300 gAu each (max ", kCantBuy);
  OfferFuelAndEquipment();

  // The closing step: both records written, holds and gold shown.
  SaveSector();
  SavePlayer();
  DrawHoldsPanel();
  DrawGold();
  return {MainPrompt};
}

}  // namespace kx::game
