// The signed-on player's ship and the sector it is in. The values live in the
// shared blocks under the names of their record fields (fuel, gold, cargo(k),
// occupants(k), ...); this unit owns them and moves them between the records
// of players.fil and galmap.fil and memory. Every other unit reaches them by
// these names.
#pragma once

#include <functional>
#include <string>

#include "store/records.h"
#include "store/shared_blocks.h"

namespace kx::game {

// --- The player's ship ---
inline auto& ship_name = DORPCH.ship_name;
inline auto& ship_class = DORPCH.ship_class;
inline auto& fuel = DORPCH.fuel;
inline auto& gold = DORPCH.gold;
inline auto& fighters = DORPCH.fighters;
inline auto& armor = DORPCH.armor;
inline auto& holds = DORPCH.holds;
inline auto& cargo = GAME.cargo;
inline auto& mines = DORPCH.mines;
inline auto& hull_colour = DORPCH.hull_colour;
inline auto& laser_shield = DORPCH.laser_shield;
inline auto& equipment = GAME.equipment;
inline auto& unused_113 = DORPCH.unused_113;
inline auto& previous_sector = DORPCH.previous_sector;
inline auto& kills = DORPCH.kills;
inline auto& rebel_strength = DORPCH.rebel_strength;
inline auto& imperial_berserkers = DORPCH.imperial_berserkers;
inline auto& cruiser_sector = DORPCH.cruiser_sector;

// --- The current sector ---
inline auto& planet_owner = GAME.planet_owner;
inline auto& planet_production = GAME.planet_production;
inline auto& planet_goods = GAME.planet_goods;
inline auto& colony_defence = GAME.colony_defence;
inline auto& port_class = GAME.port_class;
inline auto& port_restock = GAME.port_restock;
inline auto& port_goods = GAME.port_goods;
inline auto& fighter_owner = GAME.fighter_owner;
inline auto& fighter_count = GAME.fighter_count;
inline auto& fighter_password = GAME.fighter_password;
inline auto& attack_pattern = GAME.attack_pattern;
inline auto& sector_mines = GAME.sector_mines;
inline auto& stasis_owner = GAME.stasis_owner;
inline auto& stasis_fuel = GAME.stasis_fuel;
inline auto& stasis_gold = GAME.stasis_gold;
inline auto& stasis_password = GAME.stasis_password;
inline auto& occupants = GAME.occupants;
inline auto& ship_strength = GAME.ship_strength;

// --- Switches of the running game ---
inline auto& sweep_on = GAME.sweep_on;
inline auto& scan_on = GAME.scan_on;
inline auto& trap_on = GAME.trap_on;
inline auto& vortex_sector = GAME.vortex_sector;
inline auto& panel_row_used = GAME.panel_row_used;
inline auto& ship_rebuilt = GAME.ship_rebuilt;
inline auto& fighter_owner_name = GAME.fighter_owner_name;
inline auto& fighter_owner_ship = GAME.fighter_owner_ship;

// The elements of equipment(k).
inline constexpr int kScannerLevel = 1;  // 1 scanner, 2 Searcher, 3 ManHunter
inline constexpr int kStasisGear = 2;    // 1 stasis field generator, 2 with RamScoop
inline constexpr int kTrapGear = 3;      // 1 disruptor, 2 vampire trap holding a vampire, 3 empty trap
inline constexpr int kWarpLevel = 4;     // 1 warp field, 2 Mega-, 3 Ultra-; negative: emergency warp armed
inline constexpr int kMineGear = 5;      // 1 gravitic mine disruptor, 2 minesweeper
inline constexpr int kCloakState = 6;    // 1 fitted; negative: the cloak is on
inline constexpr int kLaserClass = 7;    // laser cannon class

// The crystal hulls of hull_colour; 0 is an ordinary hull.
inline constexpr int16_t kBlackHull = 1;    // a move costs double
inline constexpr int16_t kGreyHull = 2;
inline constexpr int16_t kClearHull = 3;    // hides the ship at one game end in ten
inline constexpr int16_t kWhiteHull = 4;    // a move costs half
inline constexpr int16_t kGoldHull = 5;     // the armor weighs less on a move
inline constexpr int16_t kGlowingHull = 6;  // the detection gear is always on and costs no fuel
inline constexpr int16_t kSmokyHull = 7;    // loses up to a tenth of the fighters at sign-on
inline constexpr int16_t kYellowHull = 8;   // gains up to a twentieth of the fighters at sign-on
inline constexpr int16_t kSilverHull = 9;   // Energy Vampires never find it
inline constexpr int16_t kBrownHull = 10;   // Energy Vampires find it eleven times as often
inline constexpr int16_t kOrangeHull = 11;
inline constexpr int16_t kShiningHull = 12;

// The name of ship class cls: "Scout" to "Dreadnought" for 1-5, every class
// above "Ultra-Cruiser", none below 1.
std::string ShipClassName(int cls);
// The crystal hull's name for hull_colour 1-12 ("Black" ... "Shining"); ""
// for an ordinary hull and for a colour no hull has.
std::string CrystalHullName(int colour);

// The attack patterns of sector fighters (attack_pattern).
inline constexpr int16_t kNormalFighters = 0;
inline constexpr int16_t kBerserker = 1;  // engages any ship with fighters
inline constexpr int16_t kChameleon = 2;  // never challenges; looks like the viewer's own

// The caller's record copy (GRIDS.player_record), decoded.
store::PlayerRecord RecordCopy();
// Reads the caller's own record (slot player_slot) into the record copy.
void ReadOwnRecord();
// Writes record as the caller's own (slot player_slot) through the save path,
// merged against the record copy, and keeps the result as the record copy.
void WriteOwnRecord(const store::PlayerRecord& record);

// Sets the player state from the record copy; singles lose their fractions.
// The record copy becomes the base of the next SavePlayer. A copy marked
// destroyed while the base is live (another node destroyed the ship since)
// ends the call as SavePlayer does then.
void UnpackPlayer();
// Saves the player state to record player_slot through the save path: under
// the record's lock the file's record now, the changes since the base (the
// record last unpacked or saved) merged in; the names and bytes 1-60 come
// from the record copy. Afterwards the state and the copy hold the merged
// record. A record another node has marked destroyed since the base is kept as
// the file holds it: the caller is told as at sign-on and the call ends.
void SavePlayer();
// Reads sector record `sector` into the sector state, keeps it as the base of
// the next SaveSector, computes ship_strength of the other ships listed there
// and reads the caller's record back (a ship destroyed by another node since
// the base ends the call as SavePlayer does then). An occupant entry that
// names no player slot (outside 1..max_players) is an empty place.
void LoadSector();
// Saves the sector state to record `sector` through the save path (merged
// against the record last loaded or saved); the state then holds the merged
// record.
void SaveSector();
// Places the ship into sector `sector` (a random sector while the chosen one is
// full) in one locked step, loads the sector and saves the player; the arrival
// comes next.
void EnterSector();

// Whether sector record s (read under a shared lock) has a place for the ship: a free one,
// or one that already lists it.
bool HasFreePlace(int s);
// Lists player_slot in the first free place of sector record s in one locked
// step (check and take); true when the ship is listed there now (it never is
// twice), false when the sector is full. The sector state is left as it is.
bool ClaimPlace(int s);

// What ClaimSlotAndPlace did.
enum class Claim {
  kDone,        // the record is written and the ship listed
  kSlotTaken,   // the slot holds another player now; nothing written
  kSectorFull,  // the sector has no free place; nothing written
};
// One locked step for a ship that starts over in sector s: when record
// player_slot is a free slot or the caller's own (player name name24) and s has
// a place, lists the ship in s and writes build(the record on file) as the
// caller's record, which becomes the record copy.
Claim ClaimSlotAndPlace(const std::string& name24, int s,
                        const std::function<store::PlayerRecord(const store::PlayerRecord&)>& build);

// Which of the places holding player_slot a ship leaving a sector's list frees.
enum class Place { kFirst, kLast };
// Frees that place of occupants (the sector state only); nothing when no
// place holds the ship.
void FreeOwnPlace(Place which);
// Frees that place of sector record s on file, in one locked step, for a ship
// listed in the sector it goes to already; the sector state stays as it is.
void LeavePlace(int s, Place which);
// The same for ship `slot` (another player's ship the caller's fight moves).
void LeavePlace(int s, Place which, int slot);

// The second write of a move whose first write is on file already: runs
// write; when a run-time error ends it, undo puts the first record back as it
// was through the save path and the error goes on (should undo fail too, the
// first error is the one reported). A failing disk then neither doubles nor
// loses what the move carries.
void WriteOrUndo(const std::function<void()>& write, const std::function<void()>& undo);
// Changes the caller's own record as the file holds it, in one locked step:
// an undo's way to put back aboard what the sector can no longer take back
// (another node placed a group or a field there meanwhile).
void ChangeOwnRecordOnFile(const std::function<void(store::PlayerRecord&)>& change);
// At sign-on: a ship its own sector does not list but another sector does (a
// call cut off between entering one sector and leaving the other) is listed
// in its own sector, or, that one being full, stays where the other list
// holds it, its record moved there; every listing elsewhere goes. A ship no
// sector lists is hidden (a cloak, a Clear hull) and stays off the lists.
void ListInOwnSectorOnly();

// A count the caller typed: the answer's number with any fraction dropped
// (INT), 0 for no number.
double CountTyped();

// A plain read of another player's record.
store::PlayerRecord ReadPlayerRecord(int slot);

// Sector record s as the file holds it now (read under a shared lock), for a
// look only: the sector state stays as it is.
store::SectorRecord ReadSectorRecord(int s);
// Calls visit(s, record) for every sector s of first..last in order, the
// records read as the file holds them, 1024 under one shared lock; visit runs
// with no lock held.
void ForEachSector(int first, int last, const std::function<void(int, const store::SectorRecord&)>& visit);

}  // namespace kx::game
