#include "game/stasis_fields.h"

#include <cstdint>
#include <string>

#include "door/door.h"
#include "game/game_state.h"
#include "game/menus.h"
#include "game/sector_update.h"
#include "store/codec.h"
#include "store/numbers.h"

namespace kx::game {
namespace {

constexpr float kPlacingFuel = 10000;     // grams
constexpr float kDisruptingFuel = 200000; // grams
constexpr float kTrapFuel = 10000;        // grams each time the trap is switched on
constexpr float kVampireInside = -1;      // a stasis_fuel at or below this is a vampire's hunger
constexpr int16_t kTrapFull = 2;          // trap_gear of a trap holding a caught vampire
constexpr std::size_t kPasswordLength = 12;

Step Back(const char* text) {
  door::ShowMessage(text);
  return {AdvancedPrompt};
}

// Asks for an amount from 0 to most (taken as typed) until one fits.
float AskAmount(const std::string& prompt, float most) {
  for (;;) {
    door::AskLine(prompt + NumText(most) + ")? ");
    const float v = static_cast<float>(NumValue(answer));
    if (v >= 0 && v <= most) return v;
    door::ShowMessage("Try again..");
  }
}

Step PlaceField() {
  if (equipment(kStasisGear) == 0) return Back("You have no stasis field generator..");
  if (fuel < kPlacingFuel) return Back("You don't have enough fuel to place this field");
  door::AskLine("For 10,000 fuel, do you wish to place a field (y/n)? ");
  if (!IsYes(answer)) return {AdvancedPrompt};
  fuel = fuel - kPlacingFuel;  // the field will be placed now
  do {
    door::AskLine("Password for field (must 1-12 characters): ");
  } while (answer.empty() || answer.view()[0] == ' ');
  const std::string password = store::FixedText(answer.view(), kPasswordLength);
  const float v = AskAmount("How much fuel do you wish to place within the field (max ", fuel);
  fuel = fuel - v;
  const float g = AskAmount("How much gold do you wish to place within the field (max ", gold);
  gold = gold - g;
  door::ShowMessage("Closing stasis field... stand by..");
  // The ship gives first; then the field is filled, unless another ship has
  // placed one here since this ship arrived (then all comes back).
  SavePlayer();
  bool placed = false;
  // Should the sector's write fail, all comes back aboard as well.
  WriteOrUndo(
      [&] {
        placed = UpdateCurrentSector([&](store::SectorRecord& r) {
          if (r.stasis_owner != 0) return false;
          r.stasis_owner = player_slot;
          r.stasis_fuel = v;
          r.stasis_gold = g;
          r.stasis_password = password;
          return true;
        });
      },
      [&] {
        fuel = fuel + kPlacingFuel + v;
        gold = gold + g;
        SavePlayer();
      });
  if (!placed) {
    fuel = fuel + kPlacingFuel + v;
    gold = gold + g;
    SavePlayer();
    return Back("Another ship has just placed a stasis field here..");
  }
  return {AdvancedPrompt};
}

// Takes the field the caller has been working on out of the sector record in
// one locked step, its contents into stasis_fuel and stasis_gold; false when
// the record holds another field now or none (opened by another ship since).
bool TakeField() {
  const int16_t owner = stasis_owner;
  const std::string password = stasis_password.str();
  float taken_fuel = 0;
  float taken_gold = 0;
  const bool taken = UpdateCurrentSector([&](store::SectorRecord& r) {
    if (r.stasis_owner == 0 || r.stasis_owner != owner || r.stasis_password != password) return false;
    taken_fuel = r.stasis_fuel;
    taken_gold = r.stasis_gold;
    r.stasis_owner = 0;
    r.stasis_fuel = 0;
    r.stasis_gold = 0;
    return true;
  });
  if (!taken) return false;
  stasis_fuel = taken_fuel;
  stasis_gold = taken_gold;
  return true;
}

// A field's owner and password, the two that name it.
struct Field {
  int16_t owner;
  std::string password;
};
Field FieldOnFile() { return {stasis_owner, stasis_password.str()}; }

// Releases the field just taken into the ship; should the ship's save fail,
// the field goes back into the sector as it was (its contents are
// stasis_fuel and stasis_gold as taken) and the error goes on.
void ReleaseOrPutBack(const Field& field, float charge, bool colour9_rule) {
  const float held_fuel = stasis_fuel;
  const float held_gold = stasis_gold;
  WriteOrUndo([&] { ReleaseStasisField(charge, colour9_rule); },
              [&] {
                const bool back = UpdateCurrentSector([&](store::SectorRecord& r) {
                  if (r.stasis_owner != 0) return false;
                  r.stasis_owner = field.owner;
                  r.stasis_fuel = held_fuel;
                  r.stasis_gold = held_gold;
                  r.stasis_password = field.password;
                  return true;
                });
                // Another field placed there meanwhile: what this one held
                // goes aboard the ship on file instead.
                if (!back) {
                  ChangeOwnRecordOnFile([&](store::PlayerRecord& p) {
                    p.fuel += held_fuel;
                    p.gold += held_gold;
                  });
                }
              });
}

constexpr const char* kFieldGone = "The stasis field has just been opened by another ship..";

Step OpenField() {
  if (equipment(kStasisGear) == 0) return Back("You have no stasis field generator..");
  door::AskLine("Do you wish to open this field (y/n)? ");
  if (!IsYes(answer)) return {AdvancedPrompt};
  if (stasis_owner != player_slot) {
    door::AskLine("Stasis field password must match exactly... password: ");
    if (store::FixedText(answer.view(), kPasswordLength) != stasis_password.view()) {
      return Back("Incorrect password");
    }
    door::ShowMessage("Password acknowledged");
  }
  const Field field = FieldOnFile();
  if (!TakeField()) return Back(kFieldGone);
  door::ShowMessage("Opening stasis field... stand by..");
  door::ShowMessage("You recover " + NumText(stasis_gold) + " grams of gold..");
  ReleaseOrPutBack(field, 0, false);
  return {AdvancedPrompt};
}

Step DisruptField() {
  if (equipment(kTrapGear) == 0) return Back("You have no stasis field disruptor..");
  if (fuel < kDisruptingFuel) return Back("You don't have enough fuel to disrupt this field");
  door::AskLine("For 200,000 fuel, do you wish to disrupt this field (y/n)? ");
  if (!IsYes(answer)) return {AdvancedPrompt};
  const Field field = FieldOnFile();
  if (!TakeField()) return Back(kFieldGone);
  door::ShowMessage("Disrupting stasis field... stand by..");
  door::ShowMessage("You recover " + NumText(stasis_gold) + " grams of gold..");
  ReleaseOrPutBack(field, kDisruptingFuel, true);
  return {AdvancedPrompt};
}

}  // namespace

Step StasisCommand() {
  if (stasis_owner == 0) return {PlaceField};
  if (stasis_owner == player_slot) return {OpenField};
  door::AskLine("Do you wish to attempt the password for this field (y/n)? ");
  if (IsYes(answer)) return {OpenField};
  return {DisruptField};
}

void ReleaseStasisField(float charge, bool colour9_rule) {
  if (stasis_fuel > kVampireInside) {
    door::ShowMessage("You recover " + NumText(stasis_fuel) + " grams of fuel..");
  } else {
    const float hunger = -stasis_fuel;
    if (colour9_rule && hull_colour == kSilverHull) {
      stasis_fuel = hunger;
      door::ShowMessage("You recover " + NumText(hunger) + " grams of fuel..");
    } else if (trap_on == 1) {
      door::ShowMessage("You've just caught an Energy Vampire in your trap!!");
      equipment(kTrapGear) = kTrapFull;
      trap_on = 0;
      stasis_fuel = hunger;
      door::ShowMessage("You recover " + NumText(hunger) + " grams of fuel..");
    } else {
      door::ShowMessage("There was a very hungry Energy Vampire trapped inside this field!");
      const char* eaten = hunger + charge < fuel ? "some" : "all";
      door::ShowMessage(std::string("It attacks your ship and eats ") + eaten + " of your fuel.");
    }
  }
  const float left = fuel + stasis_fuel - charge;
  fuel = left < 0 ? 0.0f : left;
  gold = gold + stasis_gold;
  // The field is empty on file already; the password stays in the record.
  stasis_owner = 0;
  stasis_gold = 0;
  stasis_fuel = 0;
  SaveSector();
  SavePlayer();
}

Step VampireTrapCommand() {
  if (equipment(kTrapGear) < kTrapFull) return Back("You have no Vampire Trap");
  if (equipment(kTrapGear) == kTrapFull) return Back("Your trap is full; you can get it cleaned at a Class 5 port.");
  if (fuel < kTrapFuel) return Back("You don't have enough fuel to activate your trap");
  door::ShowMessage("Trap is now on.");
  fuel = fuel - kTrapFuel;
  trap_on = 1;
  SavePlayer();  // the charge is on file before the next question
  return {AdvancedPrompt};
}

}  // namespace kx::game
