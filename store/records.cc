/*
 * Builds the player records for a free slot and for a new player, both starting from
 * PlayerRecord's defaults.
 */
#include "store/records.h"

namespace kx::store {

PlayerRecord FreePlayerRecord() {
  PlayerRecord r;
  // IsFree tests only this first character.
  r.player_name = FixedText("*", 24);
  return r;
}

PlayerRecord NewPlayerRecord(std::string_view player_name, std::string_view ship_name,
                             const std::array<uint8_t, 12>& reserved_49, int16_t kills) {
  PlayerRecord r;
  r.player_name = FixedText(player_name, 24);
  r.ship_name = FixedText(ship_name, 24);
  r.reserved_49 = reserved_49;
  r.ship_class = 1;
  r.sector = 1;
  r.fuel = 50000;
  r.gold = 5100;
  r.fighters = 100;
  r.armor = 0;
  r.holds = 30;
  // laser_shield: the two bytes after the last value are blanks.
  static constexpr uint8_t kShield[4] = {0x00, 0x00, 0x20, 0x20};
  // Decoded from raw bytes because assigning 0 would lose the two blanks.
  r.laser_shield = DecodeSingle(kShield);
  r.unused_113 = 20;
  r.previous_sector = 1;
  r.kills = kills;
  return r;
}

}  // namespace kx::store
