#include "game/moving.h"

#include <cmath>
#include <cstdint>

#include "door/door.h"
#include "game/arrival.h"
#include "game/game_state.h"
#include "game/menus.h"
#include "game/ship_loss.h"
#include "game/skirmish.h"
#include "game/status_screen.h"
#include "store/numbers.h"

namespace kx::game {

namespace {

constexpr float kVampireFuel = 250000;  // grams: less fuel than this draws no vampires

Step Refuse(const char* text) {
  door::ShowMessage(text);
  return {MainPrompt};
}

// Energy Vampires on the way: the more fuel aboard, the likelier; a set trap
// catches one, otherwise they eat up to half the fuel.
void MeetEnergyVampires() {
  if (fuel < kVampireFuel || hull_colour == kSilverHull) return;
  float odds = 105 - Int(fuel * 0.00002f);  // one raid in this many moves
  if (odds < 25) odds = 25;
  const float draw = Int(static_cast<float>(GAME.rnd.Rnd()) * odds);
  const bool raid = hull_colour == kBrownHull ? draw <= 10 : draw == 0;
  if (!raid) return;
  if (trap_on != 0) {
    door::ShowMessage("You've just caught an Energy Vampire in your trap!!");
    equipment(kTrapGear) = 2;
    trap_on = 0;
    return;
  }
  const float eaten = Int(static_cast<float>(GAME.rnd.Rnd()) * fuel * 0.5f);
  door::ShowMessage("Your ship is attacked by Energy Vampires!!!!  They eat " + NumText(eaten) +
                    " grams of fuel!");
  fuel = fuel - eaten;
}

// A rebel's way may cross the Empire's Berserkers, sent from the escort of
// the rebel's own Imperial Star Cruiser; the next step.
Step MeetImperialBerserkers() {
  if (rebel_strength < 1 || static_cast<float>(GAME.rnd.Rnd()) > 0.2f) return {ArriveInSector};
  float raid = Int(imperial_berserkers / sector_count * 5.0f);
  if (raid < 1) raid = 1;
  if (4 * raid > imperial_berserkers) raid = Int(imperial_berserkers * 0.25f);
  imperial_berserkers = imperial_berserkers - raid;  // spent whatever the outcome
  if (fighters >= 1) {
    door::ShowMessage("Your fighter force is attacked by " + NumText(raid) + " Imperial Berserkers!");
    const SkirmishResult fight = Skirmish(fighters, raid, 0.5f, 0, 0);
    door::ShowMessage("You lose " + NumText(fighters - fight.a) + " fighters.");
    door::ShowMessage("You destroy " + NumText(raid - fight.b) + " Imperial Berserkers.");
    fighters = fight.a;
    raid = fight.b;
    SavePlayer();
    if (raid == 0) return {ArriveInSector};
    // The fighters' fight stays on the screen before the mothership's.
    door::PressReturn();
  }
  door::ShowMessage("Imperial Berserkers are attacking your mothership...");
  const SkirmishResult fight = Skirmish(armor, raid, 0.5f, -1000, 0);
  door::ShowMessage("You lose " + NumText(armor - fight.a) + " Armor points.");
  door::ShowMessage("You destroy " + NumText(raid - fight.b) + " Imperial Berserkers.");
  armor = fight.a;
  SavePlayer();
  if (armor < -999) return {DestroyShip};
  return {ArriveInSector};
}

}  // namespace

float ComputeMoveCost() {
  // The cargo carried, two grams a hold and 400, in the game's 16-bit integers
  // (a sum beyond them is an "Overflow" run-time error).
  const int16_t base = CInt(cargo(1) + cargo(2) + cargo(3) + cargo(4) + 2 * holds + 400);
  // Half a gram per fighter and a fifth per armor unit; damage lowers the cost.
  float cost = static_cast<float>(base) + Int(fighters * 0.5f) + Int(armor / 5.0f);
  if (hull_colour == kGoldHull) {
    // Heavy armor costs 100 grams less; light armor costs nothing at all.
    if (armor > 499) cost -= 100;
    if (armor < 500) cost -= Int(armor / 5.0f);
  }
  if (hull_colour != kGlowingHull) {
    // The minesweeper and the Searcher scanner draw on the engines.
    if (sweep_on == 1) cost += 200;
    if (scan_on == 1) cost += 150;
  }
  if (hull_colour == kBlackHull) cost = cost * 2;
  if (hull_colour == kWhiteHull) cost = Int(cost * 0.5f);
  return cost;
}

Step MoveShip() {
  // Structural damage (tenths of a percent) may tear the engines apart.
  if (armor < 0) {
    const float damage = -Int(armor);
    const float r = Int(static_cast<float>(GAME.rnd.Rnd()) * 1000) + 1;
    if (damage > r) {
      door::ShowMessage("You engines implode due to structural damage..");
      return {DestroyShip};
    }
  }
  const float cost = ComputeMoveCost();
  if (cost > fuel) return Refuse("Not enough fuel to move, your ship will generate more tomorrow");
  door::AskLine("Move to? ");
  const double target = RoundHalfEven(NumValue(answer));
  bool path = false;
  for (int j = 1; j <= 6; ++j) path = path || (Neighbour(j) != 0 && Neighbour(j) == target);
  if (!path) return Refuse("You can't get there from here...");
  const auto next = static_cast<int16_t>(target);
  // The free place is checked and taken in one locked step.
  if (!ClaimPlace(next)) return Refuse("That sector is currently full, try another..");
  previous_sector = sector;
  fuel = fuel - cost;
  return LeaveAndEnter(next);
}

Step LeaveAndEnter(int16_t target) {
  const int16_t from = sector;
  sector = target;
  MeetEnergyVampires();
  // Listed in the new sector; a sector filled meanwhile (or a retreat into a
  // full one) sends the ship on to a random sector with a free place. The
  // old sector lets the ship go only then: a call cut off on the way leaves
  // it listed twice, never nowhere, and its next sign-on keeps one listing.
  SavePlayer();
  EnterSector();
  if (sector != from) LeavePlace(from, Place::kFirst);
  ClearGoodsPanel();
  return MeetImperialBerserkers();
}

}  // namespace kx::game
