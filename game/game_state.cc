#include "game/game_state.h"

#include <cmath>
#include <span>

#include "game/record_files.h"
#include "store/codec.h"

namespace kx::game {
namespace {

std::span<uint8_t> CopyBytes() { return {GRIDS.player_record, sizeof GRIDS.player_record}; }

// A single's integer part, as the player state holds it.
float Floor(float x) { return std::floor(x); }

}  // namespace

store::PlayerRecord RecordCopy() {
  return store::Decode<store::PlayerRecord>(std::span<const uint8_t>(CopyBytes()));
}

void ReadOwnRecord() { PlayerFile().Read(player_slot, CopyBytes()); }

void WriteOwnRecord(const store::PlayerRecord& record) {
  const auto bytes = store::Encode(record);
  std::copy(bytes.begin(), bytes.end(), GRIDS.player_record);
  PlayerFile().Write(player_slot, std::span<const uint8_t>(bytes));
}

void UnpackPlayer() {
  const store::PlayerRecord r = RecordCopy();
  ship_name = r.ship_name;
  ship_class = r.ship_class;
  sector = r.sector;
  fuel = Floor(r.fuel);
  gold = Floor(r.gold);
  fighters = Floor(r.fighters);
  armor = Floor(r.armor);
  holds = r.holds;
  cargo = r.cargo;
  mines = r.mines;
  hull_colour = r.hull_colour;
  laser_shield = Floor(r.laser_shield);
  equipment = r.equipment;
  unused_113 = r.unused_113;
  previous_sector = r.previous_sector;
  kills = r.kills;
  rebel_strength = Floor(r.rebel_strength);
  imperial_berserkers = Floor(r.imperial_berserkers);
  cruiser_sector = r.cruiser_sector;
}

void SavePlayer() {
  store::PlayerRecord r = RecordCopy();  // bytes 1-60 as the copy holds them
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
  WriteOwnRecord(r);
}

void LoadSector() {
  SectorFile().Read(sector, std::span<uint8_t>(GRIDS.sector_record));
  const store::SectorRecord r =
      store::Decode<store::SectorRecord>(std::span<const uint8_t>(GRIDS.sector_record));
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
    const int slot = occupants(k);
    if (slot == 0 || slot == player_slot) continue;
    const store::PlayerRecord other = ReadPlayerRecord(slot);
    ship_strength(k) = other.fighters + other.armor;
  }
  ReadOwnRecord();
}

void SaveSector() {
  store::SectorRecord r;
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
  const auto bytes = store::Encode(r);
  std::copy(bytes.begin(), bytes.end(), GRIDS.sector_record);
  SectorFile().Write(sector, std::span<const uint8_t>(bytes));
}

void EnterSector() {
  for (;;) {
    LoadSector();
    if (TakeFreePlace()) {
      SaveSector();
      SavePlayer();
      return;
    }
    // Full: a random sector, again until one has a free place.
    sector = static_cast<int16_t>(std::floor(GAME.rnd.Rnd() * sector_count + 1));
  }
}

bool HasFreePlace(int s) {
  const store::SectorRecord r = SectorFile().Read<store::SectorRecord>(s);
  for (int k = 1; k <= 12; ++k) {
    if (r.occupants(k) == 0) return true;
  }
  return false;
}

bool TakeFreePlace() {
  for (int k = 1; k <= 12; ++k) {
    if (occupants(k) != 0) continue;
    occupants(k) = player_slot;
    return true;
  }
  return false;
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

store::PlayerRecord ReadPlayerRecord(int slot) { return PlayerFile().Read<store::PlayerRecord>(slot); }

}  // namespace kx::game
