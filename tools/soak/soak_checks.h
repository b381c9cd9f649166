// The checks kx_soak makes of a game folder after its callers have gone: each
// live ship listed exactly once, in the sector its record names, and every
// caller who named a ship still owning exactly one player slot.
#pragma once

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "store/records.h"

namespace kx::soak {

struct ListingFigures {
  int live_ships = 0;      // occupied slots whose ship is not marked destroyed
  int stale_listings = 0;  // places listing a ship that is elsewhere, destroyed, free or not a slot
  int listed_twice = 0;    // live ships listed in more than one place of their own sector
  int unlisted = 0;        // live ships missing from the sector their record names
  int hidden = 0;          // live ships listed nowhere that a cloak or a Clear hull keeps off on purpose
  std::vector<int> unlisted_slots;    // their slots
  std::vector<std::string> findings;  // one line per fault, naming the sector or slot
};

// players[i] is slot i + 1, sectors[i] sector i + 1. concealed: the slots of
// ships whose cloak was switched on at a game's end and that have not moved
// since; they stay off the lists after the cloak is off again.
ListingFigures CheckListings(const std::vector<store::PlayerRecord>& players,
                             const std::vector<store::SectorRecord>& sectors,
                             const std::vector<int>& concealed = {});

struct SlotFigures {
  int lost_ships = 0;       // callers who named a ship and whose name no slot holds now
  int duplicate_names = 0;  // callers whose name more than one slot holds
  std::vector<std::string> findings;
};

// names: the callers' names (as typed, unpadded) that named a ship.
SlotFigures CheckSlots(const std::vector<store::PlayerRecord>& players,
                       const std::vector<std::string>& names);

// The sums over every player record in use (destroyed ships too) and every
// sector: what the commands' rules create, destroy or move between them.
struct Totals {
  double gold = 0;      // ships' gold + gold held in stasis fields, gAu
  double goods = 0;     // cargo + planet goods + port goods, holds
  double fuel = 0;      // ships' fuel + fuel held in stasis fields (magnitude), grams
  double fighters = 0;  // live ships' fighters + sector fighters
  double mines = 0;     // carried + laid
  // What one day of maintenance may add to goods at most: the daily rates of
  // every planet and port that is restocked (a non-zero food rate), holds.
  double daily_regrowth = 0;
};
Totals SumTotals(const std::vector<store::PlayerRecord>& players,
                 const std::vector<store::SectorRecord>& sectors);

// What the callers saw the commands create, the gold side as an upper bound.
struct Credits {
  double gold = 0;         // sales, winnings, salvage, new ships' starting gold, the cruiser's reward
  double goods = 0;        // starting cargo of new ships (holds)
  double fighters = 0;     // new ships' fighters, fighters bought at shipyards and by mail order
  double mines = 0;        // mines bought at shipyards
  int maintenance_runs = 0;  // "Running Maintenance..." seen by the callers
};

// Gold, goods, fighters and mines may grow only by what the callers saw
// created (goods also by the daily regrowth of each maintenance run); one
// line per excess.
std::vector<std::string> CheckTotals(const Totals& before, const Totals& after, const Credits& credits);

// A sector and a ship kept out of play: the port's and planet's goods and the
// ship's fuel after the run tell how many days of maintenance passed over
// them. One line per value that is not what exactly `days` days make.
std::vector<std::string> CheckMaintenanceEffects(const store::SectorRecord& sector_before,
                                                 const store::SectorRecord& sector_after,
                                                 const store::PlayerRecord& ship_before,
                                                 const store::PlayerRecord& ship_after, int days);

// The ships whose caller's last call ended by Redo and Quit, by name (as
// typed, unpadded), and the gold the caller saw then: each live one holds that
// gold in whole grams (the maintenance drops fractions). Destroyed ships are
// another caller's doing and are left out. One line per ship that differs;
// `compared` counts the ships looked at.
std::vector<std::string> CheckSavedGold(const std::vector<store::PlayerRecord>& players,
                                        const std::map<std::string, double>& seen, int& compared);

}  // namespace kx::soak

namespace kx::soak {

// The own ship's figures a caller follows from one main prompt to the next.
enum LedgerField { kGold, kFuel, kFighters, kHolds, kMines, kCargo1, kCargo2, kCargo3, kCargo4, kLedgerFields };
const char* LedgerFieldName(int field);

// The figures as the caller read them: the status screen's panels after a
// Redo, then Info's lines. NaN: not read.
struct ShipReading {
  std::array<double, kLedgerFields> value;
  double move_cost = std::nan("");  // fuel, grams, as Info shows it
  double port_cost = std::nan("");
  ShipReading() { value.fill(std::nan("")); }
};

// The last figure the game wrote at each panel place (gold, fuel, fighters,
// holds, the four cargo counts) in a stretch of its output, escapes included.
void ReadPanels(const std::string& raw, ShipReading& reading);
// Mines and the two costs from Info's lines (plain text).
void ReadInfo(const std::string& text, ShipReading& reading);

// What a command must have changed, field by field, as a range: lo == hi for
// an exact amount; infinite ends where the caller cannot tell.
struct Change {
  std::array<double, kLedgerFields> lo{}, hi{};
  void Add(int field, double amount) { lo[field] += amount; hi[field] += amount; }
  void Widen(int field, double down, double up) { lo[field] -= down; hi[field] += up; }
};

// One line per field whose change between the two readings is outside what
// the command's rules allow (within what seven-digit figures can show).
std::vector<std::string> CheckChange(const ShipReading& before, const ShipReading& after, const Change& change);

// A figure as the game writes it: seven significant digits, large ones as
// 1.234567E+07, a blank or a minus first; commas are allowed. NaN when
// `text` does not start with one.
double ReadFigure(const std::string& text);

// The amount written right before `unit` in text (e.g. "for 20,000 gAu" with
// unit " gAu"); NaN when there is none.
double AmountBefore(const std::string& text, const std::string& unit);

}  // namespace kx::soak
