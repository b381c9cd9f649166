#include "game/colonies.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "door/door.h"
#include "game/game_state.h"
#include "game/menus.h"
#include "game/sector_update.h"
#include "store/numbers.h"

namespace kx::game {
namespace {

constexpr float kFoundingPrice = 20000;  // gAu
constexpr float kUnitPrice = 150;        // gAu a defensive unit
constexpr float kMinInvestment = 2500;   // gAu
constexpr float kGoldPerShare = 500;     // gAu invested for each unit of the shares
// Goods 1-4: Food, Minerals, Electronics, Computers.
constexpr int16_t kFoundingLevels[4] = {25, 15, 11, 8};  // holds a day
constexpr int16_t kLevelCaps[4] = {125, 75, 55, 40};     // holds a day
constexpr int kShareFifths[4] = {5, 4, 3, 2};            // each good's share of a, in fifths
constexpr const char* kLabels[4] = {"Food: ", "Minerals: ", "Electronics: ", "Computers: "};

constexpr const char* kColonyHere = "There is already a colony here..";
// The colony was destroyed by another ship since the caller arrived.
constexpr const char* kColonyGone = "Your colony here is gone..";

Step Refuse(const char* text) {
  door::ShowMessage(text);
  return {MainPrompt};
}

// Whether sector record r holds the caller's colony.
bool OwnColony(const store::SectorRecord& r) { return r.planet_owner == player_slot; }

// The daily production levels of the colony, as one line after a title.
void ShowLevels() {
  door::ShowMessage("Daily production levels for this colony:");
  std::string line;
  for (int k = 1; k <= 4; ++k) line += kLabels[k - 1] + NumText(planet_production(k));
  door::ShowMessage(line);
}

// Gives back gold paid for a change the sector no longer takes.
Step Refund(float paid, const char* text) {
  gold = gold + paid;
  SavePlayer();
  return Refuse(text);
}

// Founding a colony where there is no planet.
Step FoundColony() {
  if (planet_production(1) != 0) return Refuse(kColonyHere);
  door::AskLine("For 20,000 gAu, do you wish to create a colony (y/n)? ");
  if (!IsYes(answer)) return {MainPrompt};
  if (gold < kFoundingPrice) return Refuse("Not enough gAu to create a colony...");
  door::ShowMessage("Creating colony-- stand by for production levels..");
  gold = gold - kFoundingPrice;
  SavePlayer();
  // The goods and the defence stay what the record holds.
  const bool founded = UpdateCurrentSector([](store::SectorRecord& r) {
    if (r.planet_production(1) != 0) return false;  // colonised by another ship meanwhile
    r.planet_owner = player_slot;
    for (int k = 1; k <= 4; ++k) r.planet_production(k) = kFoundingLevels[k - 1];
    return true;
  });
  if (!founded) return Refund(kFoundingPrice, kColonyHere);
  ShowLevels();
  return {MainPrompt};
}

// Defensive units, taken as typed (fractions too), 150 gAu each.
Step AddDefensiveUnits() {
  const float max = Int(gold / kUnitPrice);
  float n = 0;
  for (;;) {
    door::AskLine("Add how many defensive units at 150 gAu each (max " + NumText(max) + ")? ");
    n = static_cast<float>(NumValue(answer));
    if (n >= 0 && n <= max) break;
    door::ShowMessage("Not enough gold for that..");
  }
  if (n == 0) return {MainPrompt};
  const float paid = kUnitPrice * n;
  gold = gold - paid;
  SavePlayer();
  const bool added = UpdateCurrentSector([n](store::SectorRecord& r) {
    if (!OwnColony(r)) return false;
    r.colony_defence = r.colony_defence + n;
    return true;
  });
  if (!added) return Refund(paid, kColonyGone);
  door::ShowMessage(NumText(n) + " units added... total defensive units: " + NumText(colony_defence));
  return {MainPrompt};
}

// Investing at least 2,500 gAu in the colony's production.
Step InvestInProduction() {
  if (gold < kMinInvestment) return {FoundColony};  // the planet is there: "already a colony"
  door::ShowMessage("How much gold do you wish to invest in upgrading of production");
  door::AskLine("(min. 2500)? ");
  const float v = static_cast<float>(NumValue(answer));
  if (v < kMinInvestment) return Refuse("Not enough to pay for materials..");
  if (v > gold) {
    door::ShowMessage("But you only have " + NumText(gold) + " grams!!");
    return {ColonizeCommand};
  }
  door::ShowMessage("Upgrading production levels--  stand by for new levels...");
  gold = gold - v;
  SavePlayer();
  // Each good rises by 1 to its share of a, one fresh draw per good in order.
  const double a = std::floor(v / kGoldPerShare);
  double rise[4];
  for (int k = 1; k <= 4; ++k) {
    const double share = std::floor(kShareFifths[k - 1] * a / 5);
    rise[k - 1] = std::floor(GAME.rnd.Rnd() * share) + 1;
  }
  const bool raised = UpdateCurrentSector([&rise](store::SectorRecord& r) {
    if (!OwnColony(r)) return false;
    for (int k = 1; k <= 4; ++k) {
      const double level = r.planet_production(k) + rise[k - 1];
      r.planet_production(k) = level > kLevelCaps[k - 1] ? kLevelCaps[k - 1] : static_cast<int16_t>(level);
    }
    return true;
  });
  if (!raised) return Refund(v, kColonyGone);
  ShowLevels();
  return {MainPrompt};
}

}  // namespace

Step ColonizeCommand() {
  if (planet_owner != player_slot) return {FoundColony};
  door::AskLine("Upgrade your production or defensive units (p/D)? ");
  const char first = answer.empty() ? '\0' : answer.view()[0];
  if (first == 'd' || first == 'D') return {AddDefensiveUnits};
  return {InvestInProduction};
}

}  // namespace kx::game
