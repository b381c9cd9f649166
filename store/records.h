// The six record types of the game's files, each with its field list. Every
// byte of every record belongs to exactly one field, reserved bytes included,
// so a record read and written back is the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "store/codec.h"
#include "store/table.h"

namespace kx::store {

// The BBS types, as stored in bytes 58-62 of the configuration record.
inline constexpr const char* kBbsTypes[] = {"PCB12", "PCB14", "GT   ", "DORIN", "KXDEF"};

// kx50info record 1.
struct ConfigRecord {
  static constexpr int kLength = 62;
  std::string bbs_name = FixedText("", 24);      // read at start, not otherwise used
  std::string sysop_name = FixedText("", 24);    // shown in the start-up banner
  std::array<uint8_t, 4> reserved_49{0x20, 0x20, 0x20, 0x20};  // preserved, never read
  int16_t max_players = 0;                       // records in players.fil
  int16_t sector_count = 0;                      // records in galmap.fil and galcon.fil
  std::array<uint8_t, 1> reserved_57{0x20};      // preserved, never read
  std::string bbs_type = FixedText("KXDEF", 5);  // which drop file to read; unknown = "PCB12"

  template <class C, class R>
  static void Fields(const C& c, R& r) {
    c.Text(1, 24, r.bbs_name);
    c.Text(25, 24, r.sysop_name);
    c.Raw(49, r.reserved_49);
    c.Int(53, r.max_players);
    c.Int(55, r.sector_count);
    c.Raw(57, r.reserved_57);
    c.Text(58, 5, r.bbs_type);
  }
  bool operator==(const ConfigRecord&) const = default;
};

// kx50info record 2.
struct MaintenanceRecord {
  static constexpr int kLength = 62;
  int16_t last_maintenance_day = 0;  // DayNumber of the last maintenance run
  std::array<uint8_t, 60> unused{};  // never read or written by the game

  MaintenanceRecord() { unused.fill(0x20); }

  template <class C, class R>
  static void Fields(const C& c, R& r) {
    c.Int(1, r.last_maintenance_day);
    c.Raw(3, r.unused);
  }
  bool operator==(const MaintenanceRecord&) const = default;
};

// Indices of PlayerRecord::equipment.
enum Equipment : int {
  scanner_level = 1,  // 1 scanner, 2 Searcher, 3 ManHunter
  stasis_gear = 2,    // 1 stasis field generator, 2 with RamScoop
  trap_gear = 3,      // 1 disruptor, 2 vampire trap (full), 3 vampire trap (empty)
  warp_level = 4,     // 1 warp, 2 Mega-Warp, 3 Ultra-Warp; negative after an emergency warp
  mine_gear = 5,      // 1 gravitic mine disruptor, 2 minesweeper
  cloak_state = 6,    // 1 fitted; negative while the cloak is active
  laser_class = 7,    // laser cannon class
};

// players.fil, record number = player slot.
struct PlayerRecord {
  static constexpr int kLength = 128;
  std::string player_name = FixedText("", 24);  // first byte "*" marks a free slot
  std::string ship_name = FixedText("", 24);
  std::array<uint8_t, 12> reserved_49{};         // never interpreted; always written back
  int16_t ship_class = 0;
  int16_t sector = 0;
  float fuel = 0;                  // grams
  float gold = 0;                  // grams of gold ("gAu")
  float fighters = 0;              // negative: the destroyed marker
  float armor = 0;                 // negative: hull damage in tenths of a percent; below -999 the ship is lost
  int16_t holds = 0;               // cargo holds
  Table<int16_t, 4> cargo;         // holds filled with food, minerals, electronics, computers
  int16_t mines = 0;               // gravitic mines carried
  int16_t hull_colour = 0;         // 0 normal, 1 Black .. 12 Shining
  float laser_shield = 0;          // laser shielding units
  Table<int16_t, 7> equipment;     // levels, indexed by Equipment; 0 = not installed
  int16_t unused_113 = 0;          // not interpreted; carried along (20 for a new player)
  int16_t previous_sector = 0;     // where a retreat returns to
  int16_t kills = 0;               // ships destroyed by this player
  float rebel_strength = 0;        // 0 = loyal
  float imperial_berserkers = 0;   // escort of this rebel's Imperial Star Cruiser
  int16_t cruiser_sector = 0;      // sector of this rebel's cruiser; 0 = none

  PlayerRecord() { reserved_49.fill(0x20); }

  bool IsFree() const { return !player_name.empty() && player_name[0] == '*'; }

  template <class C, class R>
  static void Fields(const C& c, R& r) {
    c.Text(1, 24, r.player_name);
    c.Text(25, 24, r.ship_name);
    c.Raw(49, r.reserved_49);
    c.Int(61, r.ship_class);
    c.Int(63, r.sector);
    c.Single(65, r.fuel);
    c.Single(69, r.gold);
    c.Single(73, r.fighters);
    c.Single(77, r.armor);
    c.Int(81, r.holds);
    c.Ints(83, r.cargo);
    c.Int(91, r.mines);
    c.Int(93, r.hull_colour);
    c.Single(95, r.laser_shield);
    c.Ints(99, r.equipment);
    c.Int(113, r.unused_113);
    c.Int(115, r.previous_sector);
    c.Int(117, r.kills);
    c.Single(119, r.rebel_strength);
    c.Single(123, r.imperial_berserkers);
    c.Int(127, r.cruiser_sector);
  }
  bool operator==(const PlayerRecord&) const = default;
};

// galmap.fil, record number = sector number.
struct SectorRecord {
  static constexpr int kLength = 108;
  int16_t planet_owner = 0;               // slot owning the colony; 0 = government planet or none
  Table<int16_t, 4> planet_production;    // daily rates; a non-zero food rate means a planet
  Table<int16_t, 4> planet_goods;         // holds available on the planet
  float colony_defence = 0;               // defensive units of the colony
  int16_t port_class = 0;                 // 0 none, 1-4 sells that kind, 5 shipyard
  Table<int16_t, 4> port_restock;         // daily replenishment
  Table<int16_t, 4> port_goods;           // for sale (the kind sold) or still bought
  int16_t fighter_owner = 0;              // slot owning the sector fighters; 0 = none
  float fighter_count = 0;
  std::string fighter_password = FixedText("none", 12);  // "none" = no password
  int16_t attack_pattern = 0;             // 0 Normal, 1 Berserker, 2 Chameleon
  int16_t sector_mines = 0;               // gravitic mines laid here
  int16_t stasis_owner = 0;               // slot owning the stasis field; 0 = none
  float stasis_fuel = 0;                  // grams; -1 or less: a trapped vampire's hunger
  float stasis_gold = 0;
  std::string stasis_password = FixedText("", 12);
  Table<int16_t, 12> occupants;           // player slots of the ships here; 0 = free place

  template <class C, class R>
  static void Fields(const C& c, R& r) {
    c.Int(1, r.planet_owner);
    c.Ints(3, r.planet_production);
    c.Ints(11, r.planet_goods);
    c.Single(19, r.colony_defence);
    c.Int(23, r.port_class);
    c.Ints(25, r.port_restock);
    c.Ints(33, r.port_goods);
    c.Int(41, r.fighter_owner);
    c.Single(43, r.fighter_count);
    c.Text(47, 12, r.fighter_password);
    c.Int(59, r.attack_pattern);
    c.Int(61, r.sector_mines);
    c.Int(63, r.stasis_owner);
    c.Single(65, r.stasis_fuel);
    c.Single(69, r.stasis_gold);
    c.Text(73, 12, r.stasis_password);
    c.Ints(85, r.occupants);
  }
  bool operator==(const SectorRecord&) const = default;
};

// galcon.fil, record number = sector number. An entry equal to the sector's
// own number stands for no connection in that position.
struct ConnectionRecord {
  static constexpr int kLength = 12;
  Table<int16_t, 6> connections;

  template <class C, class R>
  static void Fields(const C& c, R& r) {
    c.Ints(1, r.connections);
  }
  bool operator==(const ConnectionRecord&) const = default;
};

// lottery.fil record 1.
struct LotteryRecord {
  static constexpr int kLength = 34;
  float jackpot = 0;                             // gold
  int16_t winning_number = 0;                    // 0-999
  std::string last_winner = FixedText("", 24);   // player_name of the last winner
  float last_win = 0;                            // gold

  template <class C, class R>
  static void Fields(const C& c, R& r) {
    c.Single(1, r.jackpot);
    c.Int(5, r.winning_number);
    c.Text(7, 24, r.last_winner);
    c.Single(31, r.last_win);
  }
  bool operator==(const LotteryRecord&) const = default;
};

// The record of a free player slot: "*" and blanks for the names, blanks in
// the reserved bytes, zeros elsewhere.
PlayerRecord FreePlayerRecord();

// The record a new player starts with. Its values fill bytes 81-96 only, so
// bytes 97-98 are blanks, which read back as a laser_shield of nearly 0.
PlayerRecord NewPlayerRecord(std::string_view player_name, std::string_view ship_name,
                             const std::array<uint8_t, 12>& reserved_49, int16_t kills);

}  // namespace kx::store
