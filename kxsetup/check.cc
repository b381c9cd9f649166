/*
 * Examines the files of one game folder, opened read only, and gathers what it finds as a list of
 * faults and warnings. A Checker does one run: the configuration comes first, because its sector
 * and player counts set how much of the other files is read and which numbers count as valid. The
 * sector records are kept in memory, since the player check later compares their ship lists with
 * the player slots. A RunError from a file becomes a finding instead of ending the run, so one
 * damaged file does not hide the state of the rest.
 */
#include "kxsetup/check.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include "kxsetup/galaxy.h"
#include "kxsetup/names.h"
#include "store/game_files.h"
#include "store/record_file.h"
#include "store/records.h"
#include "store/run_error.h"

namespace kx::setup {

using store::RecordFile;

int CheckReport::Faults() const {
  return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                        [](const Finding& f) { return f.fault; }));
}

// Derived from Faults, so the two counts always add up to the number of findings.
int CheckReport::Warnings() const { return static_cast<int>(findings.size()) - Faults(); }

std::string FindingLine(const Finding& finding) {
  return (finding.fault ? "fault: " : "warning: ") + finding.text;
}

namespace {

// Indexed by the goods number 1 to 4; the empty entry 0 only keeps the numbers in line.
constexpr const char* kGoodsNames[] = {"", "food", "minerals", "electronics", "computers"};
constexpr int kMostListed = 10;  // sector numbers named in one line

std::string N(long value) { return std::to_string(value); }

std::string Plural(long count, const char* word) {
  return N(count) + " " + word + (count == 1 ? "" : "s");
}

// A stored name without its padding, shown safely.
std::string Trimmed(std::string_view text) {
  // A name that is empty or all blanks has no last character to find and comes out empty. For "ab
  // " the last non-blank is at 1, so two characters are kept.
  const std::size_t end = text.find_last_not_of(' ');
  return ShownName(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

// "3, 17, 40" or "3, 17, 40, ... (and 12 more)".
std::string SectorList(const std::vector<int>& sectors) {
  std::string out;
  // With 12 sectors the first ten are named and the line ends in "... (and 2 more)".
  const std::size_t shown = std::min<std::size_t>(sectors.size(), kMostListed);
  for (std::size_t i = 0; i < shown; ++i) out += (i ? ", " : "") + N(sectors[i]);
  if (sectors.size() > shown) out += ", ... (and " + N(static_cast<long>(sectors.size() - shown)) + " more)";
  return out;
}

// Holds the state of one run. The check methods share the counts, the open folder and the sector
// records, and depend on the order in which Run calls them.
class Checker {
 public:
  Checker(std::string dir, int16_t today) : dir_(std::move(dir)), today_(today) {}

  CheckReport Run() {
    try {
      // Without the folder no file can be opened, so this one fault is the whole report.
      folder_ = store::Folder::Open(dir_);
    } catch (const RunError& e) {
      Fault(std::string("the game folder cannot be opened: ") + e.what());
      return std::move(report_);
    }
    // Must come first: it sets sectors_ and players_. CheckSectors must likewise come before
    // CheckPlayers, which reads sector_records_.
    CheckInfo();
    CheckSectors();
    CheckConnections();
    CheckPlayers();
    CheckLottery();
    // The report is moved out, so a Checker serves for one run only.
    return std::move(report_);
  }

 private:
  void Fault(std::string text) { report_.findings.push_back({true, std::move(text)}); }
  void Warn(std::string text) { report_.findings.push_back({false, std::move(text)}); }

  // Opens a file read only, or records a fault and returns nothing, so a caller needs only to
  // leave when the result is empty. if_missing is added to the message just for a file that is not
  // there, to tell what else its absence prevents.
  std::optional<RecordFile> Open(const char* name, int record_length, const std::string& if_missing = "") {
    try {
      return RecordFile::Open(name, record_length, store::Access::kReadOnly, folder_);
    } catch (const RunError& e) {
      if (e.code() == kFileNotFound) {
        Fault(std::string(name) + " is missing" + if_missing);
      } else {
        Fault(std::string(name) + " cannot be opened: " + e.what());
      }
      return std::nullopt;
    }
  }

  // The records of file the checks may read: its whole records, at most
  // needed of them when needed is known (above 0). Reports a file that is
  // not a whole number of records, holds fewer than needed (need says why
  // they are needed) or more.
  int UsableRecords(const RecordFile& file, int needed, const std::string& unit, const std::string& need) {
    int64_t bytes = 0;
    try {
      bytes = file.ByteSize();
    } catch (const RunError& e) {
      Fault(file.name() + ": its size cannot be read: " + e.what());
      return 0;
    }
    const int len = file.record_length();
    // Bytes left over after the last whole record are a fault but do not stop the check. With
    // 100-byte records, 1050 bytes give 10 usable records and 50 over; if 12 are needed, a second
    // fault follows.
    const int64_t whole = bytes / len;
    if (bytes % len != 0) {
      Fault(file.name() + " is " + N(static_cast<long>(bytes)) + " bytes, not a whole number of " + N(len) +
            "-byte records (" + Plural(static_cast<long>(whole), "whole record") + " and " +
            N(static_cast<long>(bytes % len)) + " bytes over)");
    }
    // The needed count is unknown, so neither "too few" nor "too many" can be judged; the cap
    // keeps the cast to int in range.
    if (needed <= 0) return static_cast<int>(std::min<int64_t>(whole, INT32_MAX));
    // A short file still yields the records it has, so callers must compare the size of what they
    // read with the count before relying on completeness.
    if (whole < needed) {
      Fault(file.name() + " holds " + Plural(static_cast<long>(whole), unit.c_str()) + "; " + need);
      return static_cast<int>(whole);
    }
    // Surplus records are only a warning, and the returned count leaves them out of the later
    // checks.
    if (whole > needed) {
      Warn(file.name() + " holds " + Plural(static_cast<long>(whole), "record") +
           "; the game reads only the first " + N(needed));
    }
    return needed;
  }

  // Reads records 1 to count, or gives an empty vector with a fault when the read fails; a partial
  // result is never returned. A count of 0 or less adds no finding.
  template <class R>
  std::vector<R> ReadAll(const RecordFile& file, int count) {
    if (count <= 0) return {};
    try {
      return file.ReadRecords<R>(1, count);
    } catch (const RunError& e) {
      Fault(file.name() + " cannot be read: " + e.what());
      return {};
    }
  }

  void CheckInfo() {
    const auto info = Open(store::kInfoFile, store::ConfigRecord::kLength,
                           "; without its counts the other files cannot be checked against them");
    if (!info) return;
    // Two records are wanted, but one is enough to go on: the configuration is still checked and
    // only the maintenance day is passed over.
    const int count = UsableRecords(*info, 2, "record",
                                    "it needs two: the configuration and the last maintenance day");
    if (count < 1) {
      Fault(std::string(store::kInfoFile) +
            ": without a configuration record the other files cannot be checked against its counts");
      return;
    }
    const auto config = ReadAll<store::ConfigRecord>(*info, 1);
    if (config.empty()) return;
    const store::ConfigRecord& c = config.front();
    // The counts are accepted only as a pair. If either is below 1 both members stay 0, which the
    // later checks take as unknown.
    if (c.max_players < 1 || c.sector_count < 1) {
      Fault(std::string(store::kInfoFile) + ": the configuration gives " + Plural(c.max_players, "player slot") +
            " and " + Plural(c.sector_count, "sector") +
            "; both must be at least 1, so the other files cannot be checked against them");
    } else {
      sectors_ = c.sector_count;
      players_ = c.max_players;
    }
    // Unlike the fault above, this one leaves the counts in use, so the other files are still
    // checked against them.
    if (c.max_players > store::kMostPlayers) {
      Fault(std::string(store::kInfoFile) + ": the configuration gives " + Plural(c.max_players, "player slot") +
            "; at most " + N(store::kMostPlayers) + " work, since a ship lost other than to a player is marked -(" +
            N(c.max_players) + " + 20001) and marks beyond 20000 read as lost today");
    }
    if (count >= 2) CheckMaintenanceDay(*info);
    const bool known = std::any_of(std::begin(store::kBbsTypes), std::end(store::kBbsTypes),
                                   [&](const char* t) { return c.bbs_type == t; });
    if (!known) {
      Warn(std::string(store::kInfoFile) + ": BBS type \"" + ShownName(c.bbs_type) +
           "\" is not one the game knows; it is read as PCB12");
    }
  }

  // Reads record 2 directly, since ReadAll starts at record 1.
  void CheckMaintenanceDay(const RecordFile& info) {
    store::MaintenanceRecord m;
    try {
      m = info.Read<store::MaintenanceRecord>(2);
    } catch (const RunError& e) {
      Fault(std::string(store::kInfoFile) + ": the last maintenance day cannot be read: " + e.what());
      return;
    }
    // The same day as today is accepted. With a last day of 120 and today 117, the fault speaks of
    // 3 days.
    if (m.last_maintenance_day > today_) {
      Fault(std::string(store::kInfoFile) + ": the last maintenance day " + N(m.last_maintenance_day) + " is " +
            Plural(m.last_maintenance_day - today_, "day") + " after today (" + N(today_) +
            "), so the daily maintenance waits until then");
    }
  }

  // Built at the time of the call, so it must follow CheckInfo. While sectors_ is 0 the text is
  // never shown, because UsableRecords returns before using it.
  std::string NeedText() const { return "the configuration needs " + N(sectors_); }

  void CheckSectors() {
    const auto galmap = Open(store::kSectorFile, store::SectorRecord::kLength);
    if (!galmap) return;
    // Kept for CheckPlayers. It may hold fewer than sectors_ records, or none, after a short or
    // unreadable file.
    sector_records_ = ReadAll<store::SectorRecord>(
        *galmap, UsableRecords(*galmap, sectors_, "sector record", NeedText()));
    for (std::size_t i = 0; i < sector_records_.size(); ++i) {
      const int s = static_cast<int>(i) + 1;
      const store::SectorRecord& r = sector_records_[i];
      if (r.port_class < 0 || r.port_class > 5) {
        Fault("galmap.fil: sector " + N(s) + " has port class " + N(r.port_class) +
              "; port classes run from 0 (no port) to 5");
      }
      for (int g = 1; g <= 4; ++g) {
        CheckHeadroom(s, "planet", g, r.planet_goods(g), r.planet_production(g));
        CheckHeadroom(s, "port", g, r.port_goods(g), r.port_restock(g));
      }
    }
    if (!sector_records_.empty()) {
      const auto& one = sector_records_.front().occupants.items;
      // A 0 among the occupants is a free place. Only sector 1 is tested, because a full list
      // matters there for new players.
      if (std::none_of(one.begin(), one.end(), [](int16_t v) { return v == 0; })) {
        Fault("galmap.fil: sector 1 has no free place among its twelve; new players start there");
      }
    }
  }

  // Warns when ten days at the stored rate would take the amount past the largest 16-bit value.
  // The sum is made in int, so it cannot itself wrap: an amount of 30000 with rate 276 gives 32760
  // and passes, with rate 277 it gives 32770 and is reported.
  void CheckHeadroom(int s, const char* where, int g, int amount, int rate) {
    if (amount + 10 * rate > 32767) {
      Warn("galmap.fil: sector " + N(s) + ", " + where + " " + kGoodsNames[g] + ": amount " + N(amount) +
           " + 10 x rate " + N(rate) + " passes 32767, so ten days of growth overflow");
    }
  }

  void CheckConnections() {
    const auto galcon = Open(store::kConnectionFile, store::ConnectionRecord::kLength);
    if (!galcon) return;
    const auto table = ReadAll<store::ConnectionRecord>(
        *galcon, UsableRecords(*galcon, sectors_, "sector record", NeedText()));
    // With the sector count unknown no entry can be judged, but the file has by now been tested
    // for its size and for being readable.
    if (sectors_ <= 0) return;
    for (std::size_t i = 0; i < table.size(); ++i) {
      for (int j = 1; j <= 6; ++j) {
        const int v = table[i].connections(j);
        // A sector's own number passes here, since it lies within the range; CheckReach leaves it
        // out as a link.
        if (v < 1 || v > sectors_) {
          Fault("galcon.fil: sector " + N(static_cast<long>(i) + 1) + ", position " + N(j) + " holds " + N(v) +
                ", which is no sector (sectors run 1.." + N(sectors_) + ")");
        }
      }
    }
    // CheckReach indexes the table by sector up to sectors_, so a short table must not get there;
    // its absent rows would also make sectors look cut off.
    if (static_cast<int>(table.size()) == sectors_) CheckReach(table);
  }

  // Sectors a ship cannot get to from sector 1, and sectors it cannot get
  // back to sector 1 from, along the valid connection entries.
  void CheckReach(const std::vector<store::ConnectionRecord>& table) {
    const auto n = static_cast<std::size_t>(sectors_);
    // Both lists are indexed by sector number, with entry 0 unused. backward holds each link
    // turned round, so a walk from sector 1 along it finds the sectors that can get to sector 1.
    std::vector<std::vector<int>> forward(n + 1), backward(n + 1);
    for (std::size_t i = 0; i < n; ++i) {
      const int a = static_cast<int>(i) + 1;
      for (int16_t b : table[i].connections.items) {
        // Entries already reported as faults are skipped, which also keeps the indexes below
        // within the lists.
        if (b == a || b < 1 || b > sectors_) continue;
        forward[static_cast<std::size_t>(a)].push_back(b);
        backward[static_cast<std::size_t>(b)].push_back(a);
      }
    }
    // A breadth-first walk from sector 1 that returns the sectors it did not meet, in rising
    // order. If sector 3 leads to 1 but no sector leads to 3, the walk over forward misses 3 and
    // the walk over backward meets it.
    auto unreached = [&](const std::vector<std::vector<int>>& links) {
      std::vector<bool> seen(n + 1, false);
      std::vector<int> queue{1};
      seen[1] = true;
      // The queue grows while it is walked, so it is read by index: push_back may move its
      // storage. Marking a sector when it is queued means it enters once, even if several entries
      // name it.
      for (std::size_t head = 0; head < queue.size(); ++head) {
        for (int t : links[static_cast<std::size_t>(queue[head])]) {
          if (!seen[static_cast<std::size_t>(t)]) {
            seen[static_cast<std::size_t>(t)] = true;
            queue.push_back(t);
          }
        }
      }
      std::vector<int> missed;
      for (std::size_t s = 1; s <= n; ++s) {
        if (!seen[s]) missed.push_back(static_cast<int>(s));
      }
      return missed;
    };
    if (const auto missed = unreached(forward); !missed.empty()) {
      Warn("galcon.fil: " + Plural(static_cast<long>(missed.size()), "sector") +
           " cannot be reached from sector 1: " + SectorList(missed));
    }
    if (const auto missed = unreached(backward); !missed.empty()) {
      Warn("galcon.fil: sector 1 cannot be reached from " + Plural(static_cast<long>(missed.size()), "sector") +
           ": " + SectorList(missed));
    }
  }

  void CheckPlayers() {
    const auto players = Open(store::kPlayerFile, store::PlayerRecord::kLength);
    std::vector<store::PlayerRecord> slots;
    if (players) {
      slots = ReadAll<store::PlayerRecord>(
          *players, UsableRecords(*players, players_, "player record", "the configuration needs " + N(players_)));
    }
    // Placed after the reading, so damage to the player file is reported even when the counts are
    // unknown; the comparisons below need both.
    if (sectors_ <= 0 || players_ <= 0) return;
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const store::PlayerRecord& p = slots[i];
      // A negative sector number hides the ship there; sign-on makes it positive.
      if (!p.IsFree() && (std::abs(p.sector) < 1 || std::abs(p.sector) > sectors_)) {
        Fault("players.fil: player slot " + N(static_cast<long>(i) + 1) + " (" + Trimmed(p.player_name) +
              ") is in sector " + N(p.sector) + ", which is no sector (sectors run 1.." + N(sectors_) + ")");
      }
    }
    // The ship lists of the sectors against the player slots.
    std::vector<bool> listed(slots.size() + 1, false);
    for (std::size_t i = 0; i < sector_records_.size(); ++i) {
      const int s = static_cast<int>(i) + 1;
      for (int k = 1; k <= 12; ++k) {
        const int v = sector_records_[i].occupants(k);
        if (v == 0) continue;
        const std::string place = "galmap.fil: sector " + N(s) + ", place " + N(k) + " names player slot " + N(v);
        if (v < 1 || v > players_) {
          Fault(place + ", but the player slots run 1.." + N(players_));
          continue;
        }
        // A later place is compared with those before it and stops at the first match. If places
        // 2, 5 and 9 hold the same slot, 5 and 9 each give one fault, both naming place 2.
        for (int earlier = 1; earlier < k; ++earlier) {
          if (sector_records_[i].occupants(earlier) == v) {
            Fault(place + ", which place " + N(earlier) + " names already: one ship listed twice");
            break;
          }
        }
        if (static_cast<std::size_t>(v) > slots.size()) continue;  // that record could not be read
        const store::PlayerRecord& p = slots[static_cast<std::size_t>(v - 1)];
        // Set before the sector is compared, so a ship listed in the wrong sector gets the warning
        // below and not also the one for ships no list holds.
        listed[static_cast<std::size_t>(v)] = true;
        if (p.IsFree()) {
          Fault(place + ", which is a free slot");
        } else if (p.sector != s) {
          Warn("players.fil: player slot " + N(v) + " (" + Trimmed(p.player_name) + ") is listed in sector " +
               N(s) + " but its record names sector " + N(p.sector));
        }
      }
    }
    // Live ships no list holds; only known once every sector was read.
    if (static_cast<int>(sector_records_.size()) != sectors_) return;
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const store::PlayerRecord& p = slots[i];
      // Left out are free slots, destroyed ships (negative fighters), ships hidden by a negative
      // sector number, sectors out of range, which were reported above, and ships already met in a
      // list.
      if (p.IsFree() || p.fighters < 0 || p.sector < 1 || p.sector > sectors_ || listed[i + 1]) continue;
      // A negative cloak state means the cloak is on; it only chooses the explanation, since the
      // ship is reported either way.
      const bool cloaked = p.equipment(store::cloak_state) < 0;
      Warn("players.fil: player slot " + N(static_cast<long>(i) + 1) + " (" + Trimmed(p.player_name) +
           ") is in sector " + N(p.sector) + " but no sector lists it" +
           (cloaked ? "; its cloak is on, which keeps it off the lists"
                    : "; a ship its cloak or its Clear hull hid at the end of its last game stays off the lists until it next moves"));
    }
  }

  // Needs nothing from the configuration, so it gives a full result even when the counts are
  // unknown.
  void CheckLottery() {
    const auto lottery = Open(store::kLotteryFile, store::LotteryRecord::kLength);
    if (!lottery) return;
    const auto record = ReadAll<store::LotteryRecord>(
        *lottery, UsableRecords(*lottery, 1, "record", "it needs one"));
    if (!record.empty() && (record[0].winning_number < 0 || record[0].winning_number > 999)) {
      Warn("lottery.fil: the winning number " + N(record[0].winning_number) +
           " lies outside 0..999, so no ticket can win");
    }
  }

  std::string dir_;
  int16_t today_;  // day number the last maintenance day must not pass
  // Set by Run before the first file is opened; Open relies on it.
  store::Folder folder_;
  CheckReport report_;
  int sectors_ = 0;  // from the configuration; 0 while unknown
  // Set together with sectors_, and 0 while unknown.
  int players_ = 0;
  std::vector<store::SectorRecord> sector_records_;
};

}  // namespace

// Each call makes its own Checker, so nothing carries over from one folder to the next.
CheckReport CheckGameFolder(const std::string& dir, int16_t today) { return Checker(dir, today).Run(); }

CheckReport CheckGameFolder(const std::string& dir) { return CheckGameFolder(dir, Today()); }

}  // namespace kx::setup
