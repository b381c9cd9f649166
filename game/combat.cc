#include "game/combat.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "door/door.h"
#include "game/arrival.h"
#include "game/colony_attack.h"
#include "game/game_state.h"
#include "game/record_files.h"
#include "game/sector_update.h"
#include "game/skirmish.h"
#include "store/codec.h"
#include "store/numbers.h"
#include "store/save_path.h"

namespace kx::game {
namespace {

using door::Colour;
using store::PlayerRecord;

// Byte positions of the fields of a player record a fight writes.
constexpr int kClassAt = 61;
constexpr int kSectorAt = 63;
constexpr int kFuelAt = 65;
constexpr int kGoldAt = 69;
constexpr int kFightersAt = 73;
constexpr int kArmorAt = 77;
constexpr int kShieldAt = 95;
constexpr int kWarpAt = 99 + 2 * (kWarpLevel - 1);

constexpr float kCruiserBonus = 10000000;  // gAu for destroying the Armageddon

// The ship under attack, chosen from the list.
int target_place = 0;     // t: its occupant place (1..12) in the sector loaded; 0 = none
int target_slot = 0;      // its player slot, as that place listed it
float target_shield = 0;  // SH: its laser shielding units, as its record held them at the last shot
float target_armor = 0;   // AR: its armor units, likewise (negative: damage)

void PutInt(std::span<uint8_t> record, int pos, int16_t value) { store::EncodeInt(value, record.data() + pos - 1); }
void PutSingle(std::span<uint8_t> record, int pos, float value) {
  store::EncodeSingle(value, record.data() + pos - 1);
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

PlayerRecord Decoded(std::span<const uint8_t> record) { return store::Decode<PlayerRecord>(record); }

// Whether the target's record still places it, alive, in the caller's sector:
// with several nodes it may have left or been destroyed since the list.
bool StillHere(const PlayerRecord& r) {
  return !r.IsFree() && r.fighters >= 0 && std::abs(static_cast<int>(r.sector)) == std::abs(static_cast<int>(sector));
}

// The target's record, read under a shared lock.
PlayerRecord ReadTarget() {
  std::array<uint8_t, PlayerRecord::kLength> bytes;
  store::ReadLocked(PlayerFile(), target_slot, bytes);
  return Decoded(bytes);
}

// What the wreck of a destroyed ship held for the caller.
struct Salvage {
  float fuel = 0;  // grams
  float gold = 0;  // grams
};

// A quarter at most of the wreck's fuel, then of its gold, is drawn for the
// caller; bytes 61-80 of the victim's record then hold a new empty ship in
// sector 1 marked as destroyed by the caller. Every other byte stays as the
// file holds it.
Salvage Wreck(std::span<uint8_t> victim) {
  const PlayerRecord r = Decoded(victim);
  Salvage found;
  found.fuel = Int(static_cast<float>(GAME.rnd.Rnd()) * r.fuel * 0.25f);
  found.gold = Int(static_cast<float>(GAME.rnd.Rnd()) * r.gold * 0.25f);
  PutInt(victim, kClassAt, 1);
  PutInt(victim, kSectorAt, 1);
  PutSingle(victim, kFuelAt, 0);
  PutSingle(victim, kGoldAt, 0);
  PutSingle(victim, kFightersAt, -static_cast<float>(player_slot));
  PutSingle(victim, kArmorAt, 0);
  return found;
}

// The kill: the salvage reported and taken aboard, the wreck gone from the
// sector; then the arrival.
Step FinishKill(const Salvage& found) {
  door::ShowMessage("You destroyed the enemy ship... scanning for salvage..");
  kills = CInt(kills + 1);
  door::ShowMessage("You recover " + NumText(found.fuel) + " grams of fuel");
  door::ShowMessage("You recover " + NumText(found.gold) + " grams of gold");
  fuel = fuel + found.fuel;
  gold = gold + found.gold;
  if (occupants(target_place) == target_slot) occupants(target_place) = 0;
  SaveSector();
  SavePlayer();
  return {ArriveInSector};
}

// Lists slot in the first free place of sector record s in one locked step;
// false when the sector is full. A slot listed there already is not listed twice.
bool ListIn(int s, int slot) {
  const store::SlotList list = store::SectorMergeRules(max_players).list;
  bool placed = false;
  store::UpdateRecord(SectorFile(), s, [&](std::span<uint8_t> r) {
    if (store::PlaceOf(r, list, slot) != 0) {
      placed = true;
      return false;
    }
    const int k = store::FreePlaceOf(r, list);
    if (k == 0) return false;
    store::SetPlace(r, list, k, slot);
    placed = true;
    return true;
  });
  return placed;
}

// A random sector number, 1..sector_count.
int16_t RandomSector() {
  return static_cast<int16_t>(std::floor(GAME.rnd.Rnd() * sector_count + 1));
}

// The defender's armed emergency warp takes it to a random sector with a free
// place before any fighter strikes; the warp is used up, the drive kept.
Step EmergencyWarp(const std::string& ship) {
  door::ShowMessage("Emergency warp initiated by " + Trimmed(ship) + "...");
  int16_t r = RandomSector();
  // The target's record is locked for the whole jump; the sector locks come
  // inside it, the one order of the two. The record names each sector before
  // the ship is listed there, and the old place goes only once the new sector
  // lists it: a write failing on the way leaves it listed somewhere.
  bool warped = false;
  store::UpdateRecord(PlayerFile(), target_slot, [&](std::span<uint8_t> record) {
    const PlayerRecord now = Decoded(record);
    if (!StillHere(now) || now.equipment(kWarpLevel) >= 0) return false;
    PutInt(record, kWarpAt, static_cast<int16_t>(-now.equipment(kWarpLevel)));
    for (;;) {
      PutInt(record, kSectorAt, r);
      PlayerFile().Write(target_slot, record);
      if (ListIn(r, target_slot)) break;
      r = RandomSector();
    }
    warped = true;
    return false;  // written already
  });
  if (warped && r != sector) {
    SaveSector();
    LeavePlace(sector, Place::kFirst, target_slot);
  }
  LoadSector();
  return {ArriveInSector};
}

// C: the fuel that destroys one unit of shielding or armor, in grams; 0 for
// a cannon past class 5000, whose every gram destroys all that is left.
float UnitCost() { return Int(Int(10000.0f / static_cast<float>(equipment(kLaserClass))) / 2.0f); }

// D: the units a shot of e grams destroys, the whole unit costs it covers
// (the rest is spent without effect), at most `most`.
float UnitsDestroyed(float e, float most) {
  const float c = UnitCost();
  const float d = c >= 1 ? Int(e / c) : most;
  return d > most ? most : d;
}

// The laser attack ends without a kill.
Step EndLaserAttack() {
  SaveSector();
  SavePlayer();
  return {ArriveInSector};
}

}  // namespace

Step TargetGone() {
  door::ShowMessage("That ship is no longer here..");
  // A lost ship the list still names (a disk that failed after its loss was
  // saved) lets its place go now.
  const PlayerRecord r = ReadTarget();
  if (r.IsFree() || r.fighters < 0) {
    UpdateCurrentSector([](store::SectorRecord& s) {
      bool freed = false;
      for (int k = 1; k <= 12; ++k) {
        if (s.occupants(k) != target_slot) continue;
        s.occupants(k) = 0;
        freed = true;
      }
      return freed;
    });
  }
  LoadSector();
  return {ArriveInSector};
}

Step AttackCommand() {
  if (sector == cruiser_sector) return {AttackCruiser};
  if (fighter_owner != player_slot && fighter_count >= 1) return {AttackSectorFighters};
  // Without fighters no ship can be attacked, not even by laser.
  if (fighters < 1) {
    door::ShowMessage("You have no fighters to attack with!!");
    return {ArriveInSector};
  }
  door::ShowMessage("Players you can attack:");
  for (int t = 1; t <= 12; ++t) {
    const int slot = occupants(t);
    if (slot == 0 || slot == player_slot) continue;
    const PlayerRecord other = ReadPlayerRecord(slot);
    door::AskLine(Trimmed(other.ship_name) + " (" + Trimmed(other.player_name) + ") with " +
                  NumText(ship_strength(t)) + " defensive units (y/n)? ");
    if (IsYes(answer)) {
      target_place = t;
      target_slot = slot;
      return {AttackShip};
    }
  }
  door::ShowMessage("No other players to attack...");
  return {ArriveInSector};
}

Step AttackCruiser() {
  door::AskLine("Imperial Star Cruiser 'Armageddon' is here with " + NumText(imperial_berserkers) + " fighters.");
  door::AskLine("Fighters available: " + NumText(fighters) + "    No. of fighters you will attack with? ");
  const auto n = static_cast<float>(CountTyped());
  if (n < 1) return {ArriveInSector};
  if (n > fighters) return {AttackCruiser};
  // The cruiser itself is the last unit: the escort is driven to -1.
  const SkirmishResult fight = Skirmish(n, imperial_berserkers, 0.5f, 0, -1);
  door::ShowMessage("You lost " + NumText(n - fight.a) + " fighters");
  door::ShowMessage("The enemy lost " + NumText(imperial_berserkers - fight.b) + " units");
  fighters = fighters - n + fight.a;
  imperial_berserkers = fight.b;
  SavePlayer();
  if (imperial_berserkers > -1) return {AttackCruiser};
  // The last fight's lines stay on the screen before the victory's.
  door::PressReturn();
  door::SetColour(Colour::kWhite);
  door::ShowMessage(" ");
  door::ShowMessage(" KA-BLAMM!!!!!");
  door::ShowMessage(" ");
  door::SetColour(Colour::kWhite);
  door::ShowMessage("Imperial Star Cruiser destroyed...  You have defeated the Empire!");
  door::SetColour(Colour::kWhite);
  door::ShowMessage("You have received a bonus of 10 million gAu.");
  // The rebellion is won: the player is loyal again, no cruiser hunts it.
  gold = gold + kCruiserBonus;
  rebel_strength = 0;
  imperial_berserkers = 0;
  cruiser_sector = 0;
  SavePlayer();
  door::PressReturn();
  return {ArriveInSector};
}

Step AttackShip() {
  if (equipment(kLaserClass) >= 1) {
    door::AskLine("Attack ship with fighters or Laser Cannon  (F/c)? ");
    const char first = answer.empty() ? '\0' : answer.view()[0];
    if (first == 'C' || first == 'c') return {LaserAttack};
  }
  return {FighterAttack};
}

Step FighterAttack() {
  door::AskLine("Fighters available: " + NumText(fighters) + "    No. of fighters you will attack with? ");
  const auto n = static_cast<float>(CountTyped());
  if (n < 1) return {ArriveInSector};
  if (n > fighters) return {AttackShip};
  enum class Outcome { kGone, kWarp, kSurvived, kDestroyed };
  Outcome outcome = Outcome::kGone;
  std::string ship;
  SkirmishResult fight{};
  Salvage found;
  // The fight against the strength as loaded, its result merged into the
  // target's record as the file holds it, in one locked step.
  const float strength = ship_strength(target_place);
  float lost_fighters = 0;  // what came off the defender's record
  float lost_armor = 0;
  store::UpdateRecord(PlayerFile(), target_slot, [&](std::span<uint8_t> record) {
    const PlayerRecord r = Decoded(record);
    if (!StillHere(r)) return false;
    lost_fighters = r.fighters;
    lost_armor = r.armor;
    if (r.equipment(kWarpLevel) < 0) {
      outcome = Outcome::kWarp;
      ship = r.ship_name;
      return false;
    }
    const float p = hull_colour == kGreyHull ? 0.75f : 0.5f;
    // The ship itself is the last unit.
    fight = Skirmish(n, strength, p, 0, -1);
    if (fight.b <= -1) {
      outcome = Outcome::kDestroyed;
      found = Wreck(record);
      return true;
    }
    outcome = Outcome::kSurvived;
    // The losses come off the defender's fighters first, then its armor.
    if (fight.b > r.armor) {
      PutSingle(record, kFightersAt, fight.b - r.armor);
      lost_fighters -= fight.b - r.armor;
      lost_armor = 0;
    } else {
      PutSingle(record, kFightersAt, 0);
      PutSingle(record, kArmorAt, fight.b);
      lost_armor -= fight.b;
    }
    return true;
  });
  if (outcome == Outcome::kGone) return {TargetGone};
  if (outcome == Outcome::kWarp) return EmergencyWarp(ship);
  door::ShowMessage("You lost " + NumText(n - fight.a) + " fighters");
  door::ShowMessage("The enemy lost " + NumText(strength - fight.b) + " units");
  fighters = fighters - n + fight.a;
  ship_strength(target_place) = fight.b;
  if (outcome == Outcome::kDestroyed) return FinishKill(found);
  // The defender's loss is on file; should the attacker's fail to follow, the
  // defender gets its fighters and armor back, so the fight never happened.
  WriteOrUndo(
      [] {
        SaveSector();
        SavePlayer();
      },
      [&] {
        store::UpdateRecord(PlayerFile(), target_slot, [&](std::span<uint8_t> record) {
          const PlayerRecord r = Decoded(record);
          // A ship destroyed or gone meanwhile (another node's fight) is
          // not brought back.
          if (!StillHere(r)) return false;
          PutSingle(record, kFightersAt, r.fighters + lost_fighters);
          PutSingle(record, kArmorAt, r.armor + lost_armor);
          return true;
        });
      });
  return {ArriveInSector};
}

Step LaserAttack() {
  const PlayerRecord r = ReadTarget();
  if (!StillHere(r)) return {TargetGone};
  target_shield = r.laser_shield;
  target_armor = r.armor;
  return {LaserShot};
}

Step LaserShot() {
  // The shielding goes first; the ship itself counts as one unit of armor.
  const bool at_shielding = target_shield >= 1;
  if (at_shielding) {
    door::ShowMessage("You must destroy the " + NumText(target_shield) +
                      " units of Shielding before attacking the ship.");
  } else {
    door::ShowMessage("You must destroy the " + NumText(target_armor + 1) + " units of Armor to destroy the ship.");
  }
  door::AskLine("Fuel: " + NumText(fuel) + "  Amount to expend on Laser shot (0 to end attack)? ");
  const float e = static_cast<float>(NumValue(answer));
  if (e < 1) return {EndLaserAttack};
  if (e > fuel) return {LaserShot};
  // The shot on the target's record as the file holds it, in one locked step.
  bool gone = true;
  bool destroyed = false;
  float units = 0;      // what the shot aimed at
  float destroyed_units = 0;  // D
  Salvage found;
  store::UpdateRecord(PlayerFile(), target_slot, [&](std::span<uint8_t> record) {
    const PlayerRecord r = Decoded(record);
    if (!StillHere(r)) return false;
    gone = false;
    target_shield = r.laser_shield;
    target_armor = r.armor;
    if (at_shielding) {
      units = target_shield;
      destroyed_units = UnitsDestroyed(e, units);
      target_shield = target_shield - destroyed_units;
      PutSingle(record, kShieldAt, target_shield);
      return true;
    }
    units = target_armor + 1;
    destroyed_units = UnitsDestroyed(e, units);
    target_armor = target_armor - destroyed_units;
    if (target_armor < 0) {
      destroyed = true;
      found = Wreck(record);
    } else {
      PutSingle(record, kArmorAt, target_armor);
    }
    return true;
  });
  if (gone) return {TargetGone};
  // The shot's fuel is on file at once.
  fuel = fuel - e;
  SavePlayer();
  door::ShowMessage(NumText(destroyed_units) + " units out of " + NumText(units) + " were destroyed..");
  if (destroyed) return FinishKill(found);
  return {LaserShot};
}

}  // namespace kx::game
