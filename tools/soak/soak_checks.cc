/*
 * Audits game records and callers' screen figures against bookkeeping rules, and reports each
 * mismatch as a line of text. The record checks work on whole vectors of player and sector
 * records, where index i stands for slot or sector i + 1; SumTotals must run on two snapshots
 * before CheckTotals can compare them. The screen side works in stages: ReadPanels and ReadInfo
 * parse terminal output through ReadFigure into a ShipReading, and CheckChange sets two readings
 * against the range a command allows. NaN means "not read" throughout the screen side. No function
 * keeps state between calls.
 */
#include "tools/soak/soak_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "store/codec.h"

namespace kx::soak {

// Works in two passes: the first turns the sectors' occupant lists round into a list of sectors
// per slot, the second judges each slot by that list and its own record.
ListingFigures CheckListings(const std::vector<store::PlayerRecord>& players,
                             const std::vector<store::SectorRecord>& sectors, const std::vector<int>& concealed) {
  ListingFigures f;
  const int slots = static_cast<int>(players.size());
  // listings[slot - 1]: the sectors listing that slot, once per place.
  std::vector<std::vector<int>> listings(players.size());
  for (int s = 1; s <= static_cast<int>(sectors.size()); ++s) {
    const store::SectorRecord& r = sectors[static_cast<std::size_t>(s - 1)];
    for (int k = 1; k <= 12; ++k) {
      const int slot = r.occupants(k);
      if (slot == 0) continue;
      // Must come before the push below, since slot - 1 is used as an index there.
      if (slot < 1 || slot > slots) {
        ++f.stale_listings;
        f.findings.push_back("sector " + std::to_string(s) + " place " + std::to_string(k) +
                             " lists slot " + std::to_string(slot) + ", which is no player slot");
        continue;
      }
      // A slot in two places of one sector goes in twice: slot 5 in places 2 and 7 of sector 40
      // makes listings[4] = {40, 40}, which later counts as at_home = 2.
      listings[static_cast<std::size_t>(slot - 1)].push_back(s);
    }
  }
  for (int slot = 1; slot <= slots; ++slot) {
    const store::PlayerRecord& p = players[static_cast<std::size_t>(slot - 1)];
    const std::vector<int>& where = listings[static_cast<std::size_t>(slot - 1)];
    // Negative fighters mark a destroyed ship; zero fighters is still a live one.
    const bool live = !p.IsFree() && p.fighters >= 0;
    // The sign of the stored sector is dropped before comparing. Sector numbers start at 1, so a
    // home of 0 matches none and every listing of a dead or free slot falls through to the stale
    // branch.
    const int home = live ? std::abs(static_cast<int>(p.sector)) : 0;  // 0: listed nowhere
    int at_home = 0;
    for (int s : where) {
      if (s == home) {
        ++at_home;
        continue;
      }
      // A stale listing does not settle the slot's own verdict: a visible ship in sector 12 that
      // is listed only in sector 40 adds one stale listing here and one unlisted ship below.
      ++f.stale_listings;
      f.findings.push_back("sector " + std::to_string(s) + " lists slot " + std::to_string(slot) +
                           (live ? ", whose ship is in sector " + std::to_string(home)
                                 : p.IsFree() ? ", a free slot" : ", a destroyed ship"));
    }
    if (!live) continue;
    ++f.live_ships;
    const bool cloaked = p.equipment(store::cloak_state) < 0;
    const bool was_cloaked = std::find(concealed.begin(), concealed.end(), slot) != concealed.end();
    // Concealment excuses only a missing listing. A cloaked ship listed once at home passes
    // without a count, and one listed twice is still reported.
    if (at_home == 0 && (cloaked || was_cloaked || p.hull_colour == 3)) {  // 3: the Clear hull
      ++f.hidden;
    } else if (at_home == 0) {
      ++f.unlisted;
      f.unlisted_slots.push_back(slot);
      f.findings.push_back("slot " + std::to_string(slot) + " is not listed in its sector " +
                           std::to_string(home));
    } else if (at_home > 1) {
      ++f.listed_twice;
      f.findings.push_back("slot " + std::to_string(slot) + " is listed " + std::to_string(at_home) +
                           " times in sector " + std::to_string(home));
    }
  }
  return f;
}

// Counts the occupied slots per name first, then looks up each caller. Only IsFree is asked, so a
// destroyed ship whose slot is not free still counts as held.
SlotFigures CheckSlots(const std::vector<store::PlayerRecord>& players,
                       const std::vector<std::string>& names) {
  SlotFigures f;
  std::map<std::string, int> holders;  // padded name -> slots holding it
  for (const store::PlayerRecord& p : players) {
    if (!p.IsFree()) ++holders[p.player_name];
  }
  for (const std::string& name : names) {
    // The map's keys are names as stored in the records, so the typed name is brought to the same
    // 24-character form or it would not match.
    const auto it = holders.find(store::FixedText(name, 24));
    const int count = it == holders.end() ? 0 : it->second;
    if (count == 0) {
      ++f.lost_ships;
      f.findings.push_back("no slot holds the ship " + name + " named");
    } else if (count > 1) {
      ++f.duplicate_names;
      f.findings.push_back(std::to_string(count) + " slots hold the name " + name);
    }
  }
  return f;
}

// Adds ships and sectors into the same sums, so that moving goods or gold between a ship and a
// sector leaves the total unchanged.
Totals SumTotals(const std::vector<store::PlayerRecord>& players,
                 const std::vector<store::SectorRecord>& sectors) {
  Totals t;
  for (const store::PlayerRecord& p : players) {
    if (p.IsFree()) continue;
    t.gold += p.gold;
    t.fuel += p.fuel;
    if (p.fighters > 0) t.fighters += p.fighters;  // a destroyed ship's figure is its marker
    t.mines += p.mines;
    for (int k = 1; k <= 4; ++k) t.goods += p.cargo(k);
  }
  for (const store::SectorRecord& s : sectors) {
    t.gold += s.stasis_gold;
    // Stasis fuel may be stored negative; its magnitude is what counts, or it would cancel fuel
    // aboard ships.
    t.fuel += std::fabs(s.stasis_fuel);
    t.fighters += s.fighter_count;
    t.mines += s.sector_mines;
    for (int k = 1; k <= 4; ++k) t.goods += s.planet_goods(k) + s.port_goods(k);
    for (int k = 1; k <= 4; ++k) {
      // The first rate decides whether the planet or port restocks at all. Negative rates count as
      // zero so that they do not lower the bound: rates 5, -2, 3, 0 add 8.
      if (s.planet_production(1) != 0) t.daily_regrowth += std::max<int>(0, s.planet_production(k));
      if (s.port_restock(1) != 0) t.daily_regrowth += std::max<int>(0, s.port_restock(k));
    }
  }
  return t;
}

// Only growth beyond the credits is reported; a total that shrinks passes.
std::vector<std::string> CheckTotals(const Totals& before, const Totals& after, const Credits& credits) {
  std::vector<std::string> findings;
  // Singles hold about seven digits: sums of them are exact only so far.
  const double slack = 1 + 1e-6 * (std::fabs(before.gold) + std::fabs(after.gold));
  const double gold_gain = after.gold - before.gold;
  if (gold_gain > credits.gold + slack) {
    findings.push_back("gold grew by " + std::to_string(gold_gain) + " gAu, but the callers saw only " +
                       std::to_string(credits.gold) + " created");
  }
  // Rates only rise (a colony's investment), so the later rates bound every run.
  const double goods_gain = after.goods - before.goods;
  // For example, 60 holds of starting cargo, a regrowth of 300 a day and 2 runs allow a gain of
  // 660.
  const double goods_bound = credits.goods + after.daily_regrowth * credits.maintenance_runs;
  if (goods_gain > goods_bound) {
    findings.push_back("goods grew by " + std::to_string(goods_gain) + " holds, more than the " +
                       std::to_string(goods_bound) + " that new ships and the maintenance may add");
  }
  const double fighter_gain = after.fighters - before.fighters;
  // Half a fighter absorbs rounding yet still catches a single one too many.
  if (fighter_gain > credits.fighters + 0.5) {
    findings.push_back("fighters grew by " + std::to_string(fighter_gain) + ", but the callers saw only " +
                       std::to_string(credits.fighters) + " bought or given");
  }
  if (after.mines - before.mines > credits.mines) {
    findings.push_back("mines grew by " + std::to_string(after.mines - before.mines) +
                       ", but the callers saw only " + std::to_string(credits.mines) + " bought");
  }
  return findings;
}

// Walks the records rather than the readings, so a name in `seen` that no record holds yields no
// finding. `compared` is reset here and lets the caller tell "all agree" from "nothing compared".
std::vector<std::string> CheckSavedGold(const std::vector<store::PlayerRecord>& players,
                                        const std::map<std::string, double>& seen, int& compared) {
  std::vector<std::string> findings;
  compared = 0;
  for (std::size_t i = 0; i < players.size(); ++i) {
    const store::PlayerRecord& r = players[i];
    std::string name = r.player_name;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    const auto it = seen.find(name);
    if (r.IsFree() || r.fighters < 0 || it == seen.end()) continue;
    ++compared;
    // Both sides are floored before comparing: 1234 on file agrees with 1234.56 seen. At 5,000,000
    // gAu the tolerance is 6.
    const double saved = std::floor(static_cast<double>(r.gold));
    // The figure is written to seven digits, so large sums are rounded.
    if (std::fabs(saved - std::floor(it->second)) > 1 + 1e-6 * saved) {
      findings.push_back("slot " + std::to_string(i + 1) + " holds " + std::to_string(saved) +
                         " gAu; its caller saw " + std::to_string(it->second) + " before quitting");
    }
  }
  return findings;
}

// Works out from the earlier records what `days` days should give and demands exactly that of the
// later ones, so too many runs show up as well as too few.
std::vector<std::string> CheckMaintenanceEffects(const store::SectorRecord& sector_before,
                                                 const store::SectorRecord& sector_after,
                                                 const store::PlayerRecord& ship_before,
                                                 const store::PlayerRecord& ship_after, int days) {
  std::vector<std::string> findings;
  // Each amount grows by its rate a day and stops at seven days' worth.
  auto grown = [days](int amount, int rate) { return std::min(amount + rate * days, 7 * rate); };
  for (int k = 1; k <= 4; ++k) {
    // A zero first rate means the port is not restocked, so all four goods must stay as they were,
    // whatever their own rates. The planet below follows the same rule.
    const int port = sector_before.port_restock(1) == 0
                         ? sector_before.port_goods(k)
                         : grown(sector_before.port_goods(k), sector_before.port_restock(k));
    if (sector_after.port_goods(k) != port) {
      findings.push_back("port good " + std::to_string(k) + " is " + std::to_string(sector_after.port_goods(k)) +
                         ", " + std::to_string(days) + " day(s) of maintenance make " + std::to_string(port));
    }
    const int planet = sector_before.planet_production(1) == 0
                           ? sector_before.planet_goods(k)
                           : grown(sector_before.planet_goods(k), sector_before.planet_production(k));
    if (sector_after.planet_goods(k) != planet) {
      findings.push_back("planet good " + std::to_string(k) + " is " +
                         std::to_string(sector_after.planet_goods(k)) + ", " + std::to_string(days) +
                         " day(s) of maintenance make " + std::to_string(planet));
    }
  }
  // Fuel: on a run, the fraction dropped, then the class's daily generation.
  const double fuel = days == 0 ? static_cast<double>(ship_before.fuel)
                                : std::floor(ship_before.fuel) + days * (ship_before.ship_class + 1) * 25000.0;
  // A ship of class 2 with 1000.75 grams and 2 days must hold 1000 + 2 * 3 * 25000 = 151000. With
  // 0 days the fraction must survive.
  if (static_cast<double>(ship_after.fuel) != fuel) {
    findings.push_back("the parked ship's fuel is " + std::to_string(ship_after.fuel) + ", " +
                       std::to_string(days) + " day(s) of maintenance make " + std::to_string(fuel));
  }
  return findings;
}


const char* LedgerFieldName(int field) {
  // The order must follow LedgerField, since the field number is the index.
  static constexpr const char* kNames[kLedgerFields] = {"gold", "fuel", "fighters", "holds", "mines",
                                                        "cargo 1", "cargo 2", "cargo 3", "cargo 4"};
  return field >= 0 && field < kLedgerFields ? kNames[field] : "?";
}

// Copies the figure's characters into a plain string strtod understands and stops at the first one
// that cannot belong: "  20,000 gAu" gives 20000, "1.234567E+07" gives 12345670.
double ReadFigure(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string digits;
  if (i < text.size() && text[i] == '-') digits += text[i++];
  // Remembers where the digits start, so a lone minus is recognised below as no figure.
  const std::size_t first = digits.size();
  for (; i < text.size(); ++i) {
    const char ch = text[i];
    if ((ch >= '0' && ch <= '9') || ch == '.') {
      digits += ch;
    } else if (ch == ',' && digits.size() > first) {
      // Dropped because strtod would stop at a comma.
      continue;
    } else if (ch == 'E' && i + 1 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-')) {
      // An E counts only with a sign after it, so a word that follows directly ends the figure:
      // "5Earth" reads as 5. Both characters are taken, hence the extra step of i.
      digits += text.substr(i, 2);
      ++i;
    } else {
      break;
    }
  }
  if (digits.size() == first || digits[first] == 'E') return std::nan("");
  return std::strtod(digits.c_str(), nullptr);
}

// Finds the first `unit` and walks left over figure characters. The unit must bring its leading
// space: with "gAu" instead of " gAu", the walk over "20,000 gAu" stops at once on the space and
// gives NaN.
double AmountBefore(const std::string& text, const std::string& unit) {
  const std::size_t at = text.find(unit);
  if (at == std::string::npos) return std::nan("");
  std::size_t start = at;
  while (start > 0 && ((text[start - 1] >= '0' && text[start - 1] <= '9') || text[start - 1] == ',' ||
                       text[start - 1] == '.' || text[start - 1] == 'E' || text[start - 1] == '+')) {
    --start;
  }
  return start == at ? std::nan("") : ReadFigure(text.substr(start, at - start));
}

// Follows the cursor moves in the output and reads the text between each move and the next escape.
// Later writes replace earlier ones; places not written keep what `reading` already held.
void ReadPanels(const std::string& raw, ShipReading& reading) {
  struct Place {
    int row, col, field;
  };
  // Row and column must equal the cursor move exactly; a figure written further along after
  // another move is not picked up.
  static constexpr Place kPlaces[] = {{1, 65, kGold},   {15, 47, kFuel},  {15, 68, kFighters},
                                      {8, 64, kHolds},  {9, 64, kCargo1}, {10, 64, kCargo2},
                                      {11, 64, kCargo3}, {12, 64, kCargo4}};
  for (std::size_t at = raw.find("\x1b["); at != std::string::npos; at = raw.find("\x1b[", at + 1)) {
    int row = 0, col = 0;
    char end = 0;
    // The final character tells a cursor move from other sequences: a colour such as 1;31m matches
    // all three fields but ends in m and is skipped.
    if (std::sscanf(raw.c_str() + at, "\x1b[%d;%d%c", &row, &col, &end) != 3 || end != 'H') continue;
    const std::size_t text_at = raw.find('H', at) + 1;
    const std::size_t text_end = raw.find('\x1b', text_at);
    const std::string text = raw.substr(text_at, text_end == std::string::npos ? std::string::npos : text_end - text_at);
    for (const Place& p : kPlaces) {
      if (p.row == row && p.col == col) {
        const double v = ReadFigure(text);
        // Text that is not a figure, such as blanks clearing the place, leaves the last good value
        // standing.
        if (!std::isnan(v)) reading.value[static_cast<std::size_t>(p.field)] = v;
      }
    }
  }
}

// Takes the last occurrence of each label, so the newest Info in the text wins. Unlike ReadPanels,
// a label with no figure after it stores NaN over the old value.
void ReadInfo(const std::string& text, ShipReading& reading) {
  const std::size_t mines = text.rfind("   Mines: ");
  // 10 is the length of the label searched for, as are the 7 and 10 below; changing a label means
  // changing its offset.
  if (mines != std::string::npos) reading.value[kMines] = ReadFigure(text.substr(mines + 10));
  const std::size_t costs = text.rfind("Costs: ");
  if (costs != std::string::npos) {
    // Without a newline the length comes out huge and substr cuts it at the end of the text.
    const std::string line = text.substr(costs, text.find('\n', costs) - costs);
    reading.move_cost = ReadFigure(line.substr(7));
    const std::size_t comma = line.find(" to move, ");
    if (comma != std::string::npos) reading.port_cost = ReadFigure(line.substr(comma + 10));
  }
}

std::vector<std::string> CheckChange(const ShipReading& before, const ShipReading& after, const Change& change) {
  std::vector<std::string> findings;
  for (int k = 0; k < kLedgerFields; ++k) {
    const double b = before.value[static_cast<std::size_t>(k)];
    const double a = after.value[static_cast<std::size_t>(k)];
    // A field missing from either reading cannot be judged and is passed over.
    if (std::isnan(a) || std::isnan(b)) continue;
    // Seven digits on the screen, singles on file: each figure is right to
    // about a millionth, and a few additions to a single lose as much again.
    const double slack = 2e-6 * (std::fabs(a) + std::fabs(b)) + 0.01;
    // Going from 1,000,000 to 1,500,000 gives a slack of 5.01, so an exact change of 500,000
    // accepts moves from 499,994.99 to 500,005.01.
    const double moved = a - b;
    const double lo = change.lo[static_cast<std::size_t>(k)];
    const double hi = change.hi[static_cast<std::size_t>(k)];
    // An infinite end of the range makes its comparison false, which leaves that side unchecked.
    if (moved < lo - slack || moved > hi + slack) {
      char line[256];
      if (lo == hi) {
        std::snprintf(line, sizeof line, "%s went from %.10g to %.10g (%+.10g), the rules make %+.10g",
                      LedgerFieldName(k), b, a, moved, lo);
      } else {
        std::snprintf(line, sizeof line, "%s went from %.10g to %.10g (%+.10g), the rules allow %+.10g to %+.10g",
                      LedgerFieldName(k), b, a, moved, lo, hi);
      }
      findings.push_back(line);
    }
  }
  return findings;
}

}  // namespace kx::soak
