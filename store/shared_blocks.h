// The six shared blocks of game state. kx50 defines them (shared_blocks.cc) and
// exports them; kxlib, loaded at start-up, refers to the same six symbols. Both
// sides compile this one header, and the build identity they both carry proves
// that they compiled the same version of it. Everything here is plain data of
// fixed size: nothing in a block is allocated, so neither side ever frees
// anything of the other's.
//
// Game code reaches the fields by their names (out_text, sector_count, ...)
// through the references at the end of this header.
#pragma once

#include <cstdint>
#include <type_traits>

#include "store/block_text.h"
#include "store/random.h"
#include "store/table.h"

namespace kx {

inline constexpr int kMostSectors = 32767;  // the largest sector number an int holds

// The seven colours and the echo colour, as ANSI sequences for the caller.
struct ColorsBlock {
  BlockText<16> blue, green, cyan, red, magenta, yellow, white;
  BlockText<16> echo;  // echoed keys (cyan)
};

// The BBS and its sysop, from kx50info.
struct DoorStuffBlock {
  BlockText<24> bbs_name;
  BlockText<24> sysop_name;
};

// Output and input texts and the door's flags and clocks.
struct StringsBlock {
  BlockText<1024> out_text;    // written by the next output operation; cleared by it
  BlockText<256> colour_seq;   // sent to the caller before out_text; yellow after every output
  BlockText<254> answer;       // the answer ReadLine returned
  BlockText<1024> type_ahead;  // answers typed ahead; when not empty it ends with ";"
  BlockText<128> caller_name;  // from the drop file
  BlockText<8> speed_text;     // the caller's speed as read
  BlockText<8> baud_text;      // the speed used for the port, or "Local"
  BlockText<8> com_port;       // "COM1:" or "COM2:"
  BlockText<5> bbs_type;       // drop-file type from kx50info
  BlockText<64> warning_text;  // the waiting time warning
  BlockText<128> console_line; // a line kxlib leaves for the local console only

  int16_t tab_column;     // column SendLine and SendText start at; 1 = no indent
  int16_t cur_row;        // PutAt target row, 1..25
  int16_t cur_col;        // PutAt target column, 1..80
  int16_t msg_row;        // row of the next message-window line, 17..23
  int16_t local_mode;     // 1 = the caller sits at the local console; 0 = remote
  int16_t port_open;      // 1 once the caller's line is open
  int16_t f1_enabled;     // 1 while F1 starts sysop chat (remote key loops)
  int16_t chat_active;    // 1 during sysop chat
  int16_t warn_level;     // 0 none, 2 five-minute, 3 two-minute, 4 one-minute, 5 expired
  int16_t warning_pending;  // 1 when warning_text waits to be shown

  int16_t error_code;     // run-time error being handled; 0 when none
  int32_t error_location; // where that error arose (a source line)
  int16_t port_errors;    // caller's-line I/O errors this run; never reset

  float time_allowed;   // seconds the caller may stay, counted from call_start
  float call_start;     // seconds after midnight when the drop file was read
  float elapsed;        // seconds since call_start
  float last_key_time;  // seconds after midnight of the last accepted key
  float minutes_left;   // floor((time_allowed - elapsed) / 60)
  float minutes_shown;  // the row-24 minutes last shown; 22222 = show on the next call
};

// Record buffers and the open record files kxlib works on.
struct GridsBlock {
  uint8_t player_record[128];
  uint8_t sector_record[108];
  uint8_t connection_record[12];
  int32_t players_fd;  // open players.fil, or -1
  int32_t galmap_fd;   // open galmap.fil, or -1
};

// The game's tables.
struct GameBlock {
  // connections(s)(j): the j-th sector connected to sector s, from galcon.fil.
  Table<Table<int16_t, 6>, kMostSectors> connections;
  // Which load of connections the table holds: a number no earlier load in
  // this process had, set by NewConnectionTable(); 0 = not told, so the path
  // finder indexes the table afresh on every call.
  uint32_t connections_version;
  Table<int16_t, 8> path;  // the path finder's route after the start; unused entries 0
  Random rnd;              // the one random generator of the game

  // The signed-on player's tables (names of the player record).
  Table<int16_t, 4> cargo;       // holds filled with food, minerals, electronics, computers
  Table<int16_t, 7> equipment;   // equipment levels; 0 = not installed

  // The current sector (names of the sector record), as last loaded.
  int16_t planet_owner;                // slot owning the colony; 0 = government planet or none
  Table<int16_t, 4> planet_production; // daily rates; a non-zero food rate means a planet
  Table<int16_t, 4> planet_goods;      // holds available on the planet
  float colony_defence;                // defensive units of the colony
  int16_t port_class;                  // 0 none, 1-4 sells that kind, 5 shipyard
  Table<int16_t, 4> port_restock;      // daily replenishment
  Table<int16_t, 4> port_goods;        // for sale (the kind sold) or still bought
  int16_t fighter_owner;               // slot owning the sector fighters; 0 = none
  float fighter_count;                 // sector fighters
  BlockText<12> fighter_password;      // exactly 12 characters; "none" first = no password
  int16_t attack_pattern;              // 0 Normal, 1 Berserker, 2 Chameleon
  int16_t sector_mines;                // gravitic mines laid here
  int16_t stasis_owner;                // slot owning the stasis field; 0 = none
  float stasis_fuel;                   // grams; negative: a trapped vampire's hunger
  float stasis_gold;                   // grams
  BlockText<12> stasis_password;       // exactly 12 characters
  Table<int16_t, 12> occupants;        // player slots of the ships here; 0 = free place
  Table<float, 12> ship_strength;      // fighters + armor of each other ship listed here

  // Switches of the running game, off at every sign-on.
  int16_t sweep_on;          // 1: the minesweeper reports mines next door
  int16_t scan_on;           // 1: the Searcher scanner reports fighters next door
  int16_t trap_on;           // 1: the vampire trap is set
  int16_t vortex_sector;     // where the Crystal Vortex is, drawn at sign-on
  Table<int16_t, 7> panel_row_used;  // rows 3..7 of the sector panel: 1 = written last time
  int16_t ship_rebuilt;      // 1: sign-on put a new or rebuilt ship into sector 1, to be listed there

  // The owner of the foreign sector fighters met here, as its record holds
  // the names (24 characters each); blanks for an owner no record has.
  BlockText<24> fighter_owner_name;
  BlockText<24> fighter_owner_ship;
};

// Counts, dates and the signed-on player's values.
struct DorpchBlock {
  int16_t sector_count;   // sectors in galmap.fil and galcon.fil
  int16_t max_players;    // player slots in players.fil
  int16_t today;          // today's DayNumber
  int16_t days_passed;    // whole days since the last maintenance, 1..10
  int16_t player_slot;    // the caller's record in players.fil
  int16_t sector;         // the sector the ship is in
  int16_t target_sector;  // the path finder's target
  int16_t library_error;  // a run-time error kxlib met (0 = none); the game raises it
  int32_t library_error_location;
  BlockText<200> library_error_detail;  // that error's line for the sysop's log
  double time_of_day;     // seconds after midnight, set by the game before a kxlib call

  // The signed-on player's ship (names of the player record; sector above).
  BlockText<24> ship_name;
  int16_t ship_class;
  float fuel;                 // grams
  float gold;                 // grams of gold ("gAu")
  float fighters;             // negative: the destroyed marker
  float armor;                // negative: hull damage in tenths of a percent; below -999 the ship is lost
  int16_t holds;              // cargo holds
  int16_t mines;              // gravitic mines carried
  int16_t hull_colour;        // 0 normal, 1 Black .. 12 Shining
  float laser_shield;         // laser shielding units
  int16_t unused_113;         // bytes 113-114, carried along
  int16_t previous_sector;    // where a retreat returns to
  int16_t kills;              // ships destroyed by this player
  float rebel_strength;       // 0 = loyal
  float imperial_berserkers;  // escort of this rebel's Imperial Star Cruiser
  int16_t cruiser_sector;     // sector of this rebel's cruiser; 0 = none
};

static_assert(std::is_standard_layout_v<ColorsBlock> && std::is_trivially_copyable_v<ColorsBlock>);
static_assert(std::is_standard_layout_v<StringsBlock> && std::is_trivially_copyable_v<StringsBlock>);
static_assert(std::is_standard_layout_v<GameBlock> && std::is_trivially_copyable_v<GameBlock>);
static_assert(std::is_standard_layout_v<DorpchBlock> && std::is_trivially_copyable_v<DorpchBlock>);

}  // namespace kx

// The six blocks themselves, under their own names.
extern "C" {
extern kx::ColorsBlock COLORS;
extern kx::DoorStuffBlock DOORSTUF;
extern kx::StringsBlock STRINGS;
extern kx::GridsBlock GRIDS;
extern kx::GameBlock GAME;
extern kx::DorpchBlock DORPCH;
}

namespace kx {

// Sets every block to its state at program start (texts empty, files closed).
void ResetSharedBlocks();

// Tells the path finder that GAME.connections (or sector_count) now holds a
// table it has not seen: call it after every load or change of the table.
void NewConnectionTable();

// Each field by its own name.
inline auto& out_text = STRINGS.out_text;
inline auto& colour_seq = STRINGS.colour_seq;
inline auto& answer = STRINGS.answer;
inline auto& type_ahead = STRINGS.type_ahead;
inline auto& caller_name = STRINGS.caller_name;
inline auto& baud_text = STRINGS.baud_text;
inline auto& com_port = STRINGS.com_port;
inline auto& tab_column = STRINGS.tab_column;
inline auto& cur_row = STRINGS.cur_row;
inline auto& cur_col = STRINGS.cur_col;
inline auto& msg_row = STRINGS.msg_row;
inline auto& local_mode = STRINGS.local_mode;
inline auto& port_open = STRINGS.port_open;
inline auto& chat_active = STRINGS.chat_active;
inline auto& warn_level = STRINGS.warn_level;
inline auto& time_allowed = STRINGS.time_allowed;
inline auto& call_start = STRINGS.call_start;
inline auto& elapsed = STRINGS.elapsed;
inline auto& last_key_time = STRINGS.last_key_time;
inline auto& minutes_left = STRINGS.minutes_left;
inline auto& connections = GAME.connections;
inline auto& path = GAME.path;
inline auto& sector_count = DORPCH.sector_count;
inline auto& max_players = DORPCH.max_players;
inline auto& today = DORPCH.today;
inline auto& days_passed = DORPCH.days_passed;
inline auto& player_slot = DORPCH.player_slot;
inline auto& sector = DORPCH.sector;
inline auto& target_sector = DORPCH.target_sector;

}  // namespace kx
