#include "game/game_state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "game/record_files.h"
#include "game/sign_on.h"
#include "store/save_path.h"
#include "store/codec.h"
#include "store/numbers.h"

namespace kx::game {
namespace {

using store::PlayerRecord;
using store::SectorRecord;
using PlayerBytes = std::array<uint8_t, PlayerRecord::kLength>;
using SectorBytes = std::array<uint8_t, SectorRecord::kLength>;

constexpr int kFightersAt = 73;  // byte position of fighters in a player record

std::span<uint8_t> CopyBytes() { return {GRIDS.player_record, sizeof GRIDS.player_record}; }
std::span<uint8_t> SectorBase() { return {GRIDS.sector_record, sizeof GRIDS.sector_record}; }

// The caller's record as the player state was last set from it or saved to
// it (the base of SavePlayer's merge); unset until the first unpack or save.
PlayerBytes player_base;
bool have_player_base = false;
// The sector whose record GRIDS.sector_record holds (the base of SaveSector's
// merge); 0 = none.
int16_t sector_base_of = 0;

// A single's integer part, as the player state holds it.
float Floor(float x) { return std::floor(x); }

void KeepPlayerBase(std::span<const uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), player_base.begin());
  have_player_base = true;
}

// The player state and bytes 1-60 of the record copy, as one record.
PlayerRecord StateRecord() {
  PlayerRecord r = RecordCopy();
  r.ship_class = ship_class;
  r.sector = sector;
  r.fuel = fuel;
  r.gold = gold;
  r.fighters = fighters;
  r.armor = armor;
  r.holds = holds;
  r.cargo = cargo;
  r.mines = mines;
  r.hull_colour = hull_colour;
  r.laser_shield = laser_shield;
  r.equipment = equipment;
  r.unused_113 = unused_113;
  r.previous_sector = previous_sector;
  r.kills = kills;
  r.rebel_strength = rebel_strength;
  r.imperial_berserkers = imperial_berserkers;
  r.cruiser_sector = cruiser_sector;
  return r;
}

// Sets the player state from r; singles lose their fractions when floor is set.
void SetPlayerState(const PlayerRecord& r, bool floor) {
  auto single = [floor](float x) { return floor ? Floor(x) : x; };
  ship_name = r.ship_name;
  ship_class = r.ship_class;
  sector = r.sector;
  fuel = single(r.fuel);
  gold = single(r.gold);
  fighters = single(r.fighters);
  armor = single(r.armor);
  holds = r.holds;
  cargo = r.cargo;
  mines = r.mines;
  hull_colour = r.hull_colour;
  laser_shield = single(r.laser_shield);
  equipment = r.equipment;
  unused_113 = r.unused_113;
  previous_sector = r.previous_sector;
  kills = r.kills;
  rebel_strength = single(r.rebel_strength);
  imperial_berserkers = single(r.imperial_berserkers);
  cruiser_sector = r.cruiser_sector;
}

// The sector state as one record.
SectorRecord SectorStateRecord() {
  SectorRecord r;
  r.planet_owner = planet_owner;
  r.planet_production = planet_production;
  r.planet_goods = planet_goods;
  r.colony_defence = colony_defence;
  r.port_class = port_class;
  r.port_restock = port_restock;
  r.port_goods = port_goods;
  r.fighter_owner = fighter_owner;
  r.fighter_count = fighter_count;
  r.fighter_password = store::FixedText(fighter_password, 12);
  r.attack_pattern = attack_pattern;
  r.sector_mines = sector_mines;
  r.stasis_owner = stasis_owner;
  r.stasis_fuel = stasis_fuel;
  r.stasis_gold = stasis_gold;
  r.stasis_password = store::FixedText(stasis_password, 12);
  r.occupants = occupants;
  return r;
}

// Sets the sector state from r; an occupant entry that names no player slot
// is an empty place.
void SetSectorState(const SectorRecord& r) {
  planet_owner = r.planet_owner;
  planet_production = r.planet_production;
  planet_goods = r.planet_goods;
  colony_defence = r.colony_defence;
  port_class = r.port_class;
  port_restock = r.port_restock;
  port_goods = r.port_goods;
  fighter_owner = r.fighter_owner;
  fighter_count = r.fighter_count;
  fighter_password = r.fighter_password;
  attack_pattern = r.attack_pattern;
  sector_mines = r.sector_mines;
  stasis_owner = r.stasis_owner;
  stasis_fuel = r.stasis_fuel;
  stasis_gold = r.stasis_gold;
  stasis_password = r.stasis_password;
  occupants = r.occupants;
  for (int k = 1; k <= 12; ++k) {
    if (!store::IsSlot(occupants(k), max_players)) occupants(k) = 0;
  }
}

// ship_strength of every other ship listed (when only is 0) or of the ships
// listed in places where only differs from the state.
void MeasureShips(const SectorRecord* only = nullptr) {
  for (int k = 1; k <= 12; ++k) {
    const int slot = occupants(k);
    if (slot == 0 || slot == player_slot) continue;
    if (only != nullptr && only->occupants(k) == slot) continue;
    const PlayerRecord other = ReadPlayerRecord(slot);
    ship_strength(k) = other.fighters + other.armor;
  }
}

// The occupant list of a sector record, as the save path knows it.
store::SlotList Occupants() { return store::SectorMergeRules(max_players).list; }

// Removes every entry of player_slot from sector record s, in one locked step.
void ListNowhereIn(int s) {
  const store::SlotList list = Occupants();
  store::UpdateRecord(SectorFile(), s, [&](std::span<uint8_t> r) {
    bool removed = false;
    for (int k = store::PlaceOf(r, list, player_slot); k != 0; k = store::PlaceOf(r, list, player_slot)) {
      store::SetPlace(r, list, k, 0);
      removed = true;
    }
    return removed;
  });
}

// Of the entries of player_slot in sector record s only the first stays, in
// one locked step; nothing is written when there is one or none.
void ListOnceIn(int s) {
  const store::SlotList list = Occupants();
  store::UpdateRecord(SectorFile(), s, [&](std::span<uint8_t> r) {
    const int first = store::PlaceOf(r, list, player_slot);
    if (first == 0) return false;
    store::SetPlace(r, list, first, 0);
    bool removed = false;
    for (int k = store::PlaceOf(r, list, player_slot); k != 0; k = store::PlaceOf(r, list, player_slot)) {
      store::SetPlace(r, list, k, 0);
      removed = true;
    }
    store::SetPlace(r, list, first, player_slot);
    return removed;
  });
}

float FightersOf(std::span<const uint8_t> record) { return store::DecodeSingle(record.data() + kFightersAt - 1); }

// The caller's ship, live in base, marked destroyed in file (the record as
// read now): another node destroyed it.
bool DestroyedSince(std::span<const uint8_t> base, std::span<const uint8_t> file) {
  return FightersOf(file) < 0 && FightersOf(base) >= 0;
}

// The ending of a ship another node destroyed: the record stays as the file
// holds it (now the record copy and the base), the ship is listed nowhere (not
// where this node was taking it, nor in the sector it has loaded) and the
// caller is told as at sign-on before the call ends.
[[noreturn]] void EndAsDestroyedElsewhere(const PlayerBytes& file) {
  std::copy(file.begin(), file.end(), GRIDS.player_record);
  KeepPlayerBase(file);
  for (const int s : {static_cast<int>(sector), static_cast<int>(sector_base_of)}) {
    if (s >= 1 && s <= sector_count) ListNowhereIn(s);
  }
  SetPlayerState(store::Decode<PlayerRecord>(file), false);
  EndCallOfShipDestroyedElsewhere();
}

// A re-read of the caller's record into the record copy never takes in a
// destruction silently: a ship live in the base and marked destroyed in the
// copy was destroyed by another node.
void CheckCopyAgainstBase() {
  if (!have_player_base || !DestroyedSince(player_base, CopyBytes())) return;
  PlayerBytes file;
  std::copy(CopyBytes().begin(), CopyBytes().end(), file.begin());
  EndAsDestroyedElsewhere(file);
}

// The caller's record saved through the save path: mine merged with what the
// file holds now against base. A record another node has marked destroyed
// since base stays as the file holds it, and the call ends. Returns the
// record written.
PlayerBytes SaveOwnRecord(const PlayerBytes& mine, const PlayerBytes& base) {
  PlayerBytes written{};
  bool destroyed_elsewhere = false;
  store::UpdateRecord(PlayerFile(), player_slot, [&](std::span<uint8_t> file) {
    destroyed_elsewhere = DestroyedSince(base, file);
    if (!destroyed_elsewhere) {
      store::MergeRecord<PlayerRecord>(store::PlayerMergeRules(), base, file, mine, file);
    }
    std::copy(file.begin(), file.end(), written.begin());
    return !destroyed_elsewhere;
  });
  if (destroyed_elsewhere) EndAsDestroyedElsewhere(written);
  std::copy(written.begin(), written.end(), GRIDS.player_record);
  KeepPlayerBase(written);
  return written;
}

}  // namespace

store::PlayerRecord RecordCopy() {
  return store::Decode<store::PlayerRecord>(std::span<const uint8_t>(CopyBytes()));
}

void ReadOwnRecord() { store::ReadLocked(PlayerFile(), player_slot, CopyBytes()); }

void WriteOwnRecord(const store::PlayerRecord& record) {
  PlayerBytes base;
  std::copy(CopyBytes().begin(), CopyBytes().end(), base.begin());
  SaveOwnRecord(store::Encode(record), base);
}

void UnpackPlayer() {
  CheckCopyAgainstBase();
  KeepPlayerBase(CopyBytes());
  SetPlayerState(RecordCopy(), true);
}

// Every save of a shared record goes through the save path (lock, read, merge,
// write, unlock): SavePlayer and SaveSector for the caller's ship and sector,
// ClaimPlace and ClaimSlotAndPlace where taking a place must be one locked
// step. The commands still to come plug in here too: ports and planets
// (goods), fights and attacks on another player's ship, fighters or colony
// (that player's record and the sector, merged against the copy read for the
// fight), colonies, stasis fields, mines and stationed fighters (SaveSector),
// and the lottery, whose jackpot update is a locked read-modify-write of
// lottery.fil record 1 with store::UpdateRecord.
void SavePlayer() {
  const PlayerBytes mine = store::Encode(StateRecord());
  PlayerBytes base;
  if (have_player_base) {
    base = player_base;
  } else {
    std::copy(CopyBytes().begin(), CopyBytes().end(), base.begin());
  }
  const PlayerBytes written = SaveOwnRecord(mine, base);
  // The state holds the merged record (unchanged when nothing was merged in).
  if (written != mine) SetPlayerState(store::Decode<PlayerRecord>(written), false);
}

void LoadSector() {
  store::ReadLocked(SectorFile(), sector, SectorBase());
  sector_base_of = sector;
  SetSectorState(store::Decode<SectorRecord>(std::span<const uint8_t>(SectorBase())));
  MeasureShips();
  ReadOwnRecord();
  CheckCopyAgainstBase();
}

void SaveSector() {
  const SectorRecord before = SectorStateRecord();
  const SectorBytes mine = store::Encode(before);
  SectorBytes base;
  const bool have_base = sector_base_of == sector;
  if (have_base) std::copy(SectorBase().begin(), SectorBase().end(), base.begin());
  SectorBytes written{};
  const store::MergeRules rules = store::SectorMergeRules(max_players);
  store::UpdateRecord(SectorFile(), sector, [&](std::span<uint8_t> file) {
    // Without a copy of this record the file's own is the base: this node's
    // values are written as they are.
    if (!have_base) std::copy(file.begin(), file.end(), base.begin());
    store::MergeRecord<SectorRecord>(rules, base, file, mine, file);
    std::copy(file.begin(), file.end(), written.begin());
    return true;
  });
  std::copy(written.begin(), written.end(), GRIDS.sector_record);
  sector_base_of = sector;
  // The state holds the merged record: what is really there.
  if (written != mine) {
    SetSectorState(store::Decode<SectorRecord>(std::span<const uint8_t>(written)));
    MeasureShips(&before);
  }
}

bool ClaimPlace(int s) {
  const store::SlotList list = Occupants();
  bool placed = false;
  store::UpdateRecord(SectorFile(), s, [&](std::span<uint8_t> r) {
    if (store::PlaceOf(r, list, player_slot) != 0) {
      placed = true;  // listed there already: never twice
      return false;
    }
    const int k = store::FreePlaceOf(r, list);
    if (k == 0) return false;
    store::SetPlace(r, list, k, player_slot);
    placed = true;
    return true;
  });
  return placed;
}

Claim ClaimSlotAndPlace(const std::string& name24, int s,
                        const std::function<store::PlayerRecord(const store::PlayerRecord&)>& build) {
  const store::SlotList list = Occupants();
  PlayerBytes written{};
  Claim claim = Claim::kDone;
  store::UpdateRecord(PlayerFile(), player_slot, [&](std::span<uint8_t> own) {
    const PlayerRecord on_file = store::Decode<PlayerRecord>(std::span<const uint8_t>(own));
    if (!on_file.IsFree() && on_file.player_name != name24) {
      claim = Claim::kSlotTaken;
      return false;
    }
    // The record naming sector s is on file before the ship is listed there,
    // so that no reader ever finds the listing without the record behind it.
    PlayerBytes before;
    std::copy(own.begin(), own.end(), before.begin());
    written = store::Encode(build(on_file));
    PlayerFile().Write(player_slot, written);
    // The sector's lock inside the player record's: the one order of the two.
    try {
      store::UpdateRecord(SectorFile(), s, [&](std::span<uint8_t> r) {
        if (store::PlaceOf(r, list, player_slot) != 0) return false;
        const int k = store::FreePlaceOf(r, list);
        if (k == 0) {
          claim = Claim::kSectorFull;
          return false;
        }
        store::SetPlace(r, list, k, player_slot);
        return true;
      });
    } catch (const RunError&) {
      // Not listed: the record goes back to what it was, so that no live
      // ship is left on no list (should that write fail too, the first
      // error is the one reported).
      try {
        PlayerFile().Write(player_slot, before);
      } catch (const RunError&) {
      }
      throw;
    }
    // No place: the record goes back to what it was.
    if (claim != Claim::kDone) PlayerFile().Write(player_slot, before);
    return false;  // written already
  });
  if (claim != Claim::kDone) return claim;
  std::copy(written.begin(), written.end(), GRIDS.player_record);
  KeepPlayerBase(written);
  return claim;
}

void EnterSector() {
  // Checking for a free place and taking it are one locked step; a full
  // sector sends the ship on to random sectors until one has a place. The
  // record names each sector before the ship is listed there: the tenth-day
  // tidy clears a listing whose ship's record names another sector.
  for (;;) {
    SavePlayer();
    if (ClaimPlace(sector)) break;
    sector = static_cast<int16_t>(std::floor(GAME.rnd.Rnd() * sector_count + 1));
  }
  LoadSector();
  SavePlayer();
}

bool HasFreePlace(int s) {
  SectorBytes r;
  store::ReadLocked(SectorFile(), s, r);
  const store::SlotList list = Occupants();
  return store::PlaceOf(r, list, player_slot) != 0 || store::FreePlaceOf(r, list) != 0;
}

void LeavePlace(int s, Place which) { LeavePlace(s, which, player_slot); }

void LeavePlace(int s, Place which, int slot) {
  const store::SlotList list = Occupants();
  store::UpdateRecord(SectorFile(), s, [&](std::span<uint8_t> bytes) {
    const SectorRecord r = store::Decode<SectorRecord>(std::span<const uint8_t>(bytes));
    int place = 0;
    for (int k = 1; k <= 12; ++k) {
      if (r.occupants(k) != slot) continue;
      place = k;
      if (which == Place::kFirst) break;
    }
    if (place == 0) return false;
    store::SetPlace(bytes, list, place, 0);
    return true;
  });
}

void WriteOrUndo(const std::function<void()>& write, const std::function<void()>& undo) {
  try {
    write();
  } catch (const RunError&) {
    try {
      undo();
    } catch (const RunError&) {
    }
    throw;
  }
}

void ChangeOwnRecordOnFile(const std::function<void(store::PlayerRecord&)>& change) {
  store::UpdateRecord(PlayerFile(), player_slot, [&](std::span<uint8_t> record) {
    PlayerRecord r = store::Decode<PlayerRecord>(record);
    change(r);
    const auto bytes = store::Encode(r);
    std::copy(bytes.begin(), bytes.end(), record.begin());
    return true;
  });
}

void ListInOwnSectorOnly() {
  PlayerRecord own = RecordCopy();
  const int home = std::abs(static_cast<int>(own.sector));
  int at_home = 0;             // places of the ship's own sector naming it
  bool twice = false;          // some sector lists the ship more than once
  std::vector<int> elsewhere;  // other sectors listing the ship, in order
  ForEachSector(1, sector_count, [&](int s, const SectorRecord& r) {
    int places = 0;
    for (int k = 1; k <= 12; ++k) places += r.occupants(k) == player_slot ? 1 : 0;
    if (places == 0) return;
    twice = twice || places > 1;
    if (s == home) {
      at_home = places;
    } else {
      elsewhere.push_back(s);
    }
  });
  if (elsewhere.empty() && at_home <= 1) return;
  // The new listing is on file before any old one goes, so that a write
  // failing here leaves the ship listed still.
  int kept = home;
  if (at_home == 0 && !elsewhere.empty() && !ClaimPlace(home)) {
    kept = elsewhere.front();
    own.sector = static_cast<int16_t>(kept);
    WriteOwnRecord(own);
    elsewhere.erase(elsewhere.begin());
  }
  for (const int s : elsewhere) ListNowhereIn(s);
  // The sector the ship stays in lists it at its first place only.
  if (twice) ListOnceIn(kept);
}

void FreeOwnPlace(Place which) {
  int place = 0;
  for (int k = 1; k <= 12; ++k) {
    if (occupants(k) != player_slot) continue;
    place = k;
    if (which == Place::kFirst) break;
  }
  if (place != 0) occupants(place) = 0;
}

double CountTyped() { return Int(NumValue(answer.view())); }

store::PlayerRecord ReadPlayerRecord(int slot) { return PlayerFile().Read<store::PlayerRecord>(slot); }

std::string ShipClassName(int cls) {
  static constexpr const char* kNames[] = {"Scout", "Light Cruiser", "Heavy Cruiser", "Battleship", "Dreadnought"};
  if (cls > 5) return "Ultra-Cruiser";
  if (cls < 1) return "";
  return kNames[cls - 1];
}

std::string CrystalHullName(int colour) {
  static constexpr const char* kNames[] = {"Black", "Grey",  "Clear",  "White", "Gold",  "Glowing",
                                           "Smoky", "Yellow", "Silver", "Brown", "Orange", "Shining"};
  if (colour < 1 || colour > 12) return "";
  return kNames[colour - 1];
}

store::SectorRecord ReadSectorRecord(int s) {
  SectorBytes bytes{};
  store::ReadLocked(SectorFile(), s, bytes);
  return store::Decode<store::SectorRecord>(std::span<const uint8_t>(bytes));
}

void ForEachSector(int first, int last, const std::function<void(int, const store::SectorRecord&)>& visit) {
  constexpr int kSectorsPerRead = 1024;
  constexpr std::size_t kLength = store::SectorRecord::kLength;
  std::vector<uint8_t> bytes;
  for (int from = first; from <= last; from += kSectorsPerRead) {
    const int count = std::min(kSectorsPerRead, last - from + 1);
    bytes.resize(static_cast<std::size_t>(count) * kLength);
    store::ReadLocked(SectorFile(), from, count, bytes);
    for (int i = 0; i < count; ++i) {
      const auto record = std::span<const uint8_t>(bytes).subspan(static_cast<std::size_t>(i) * kLength, kLength);
      visit(from + i, store::Decode<store::SectorRecord>(record));
    }
  }
}

}  // namespace kx::game
