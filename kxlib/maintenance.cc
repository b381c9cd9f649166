#include "kxlib/maintenance.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/codec.h"
#include "store/game_files.h"
#include "store/record_file.h"
#include "store/records.h"
#include "store/save_path.h"
#include "store/shared_blocks.h"

namespace kx::kxlib {
namespace {

using store::PlayerRecord;
using store::RecordFile;
using store::SectorRecord;
using PlayerBytes = std::array<uint8_t, PlayerRecord::kLength>;
using SectorBytes = std::array<uint8_t, SectorRecord::kLength>;

// Byte positions in a sector record, numbered from 1 as its layout numbers
// them. Sector records are changed in place, byte by byte, so every byte the
// run does not mean to change is written back exactly as read.
constexpr int kPlanetProduction = 3;  // 4 ints: daily rates of goods 1-4
constexpr int kPlanetGoods = 11;      // 4 ints: holds on the planet
constexpr int kPortRestock = 25;      // 4 ints: daily replenishment
constexpr int kPortGoods = 33;        // 4 ints: holds for sale or still bought
constexpr int kStasisOwner = 63;      // int: 0 = no stasis field
constexpr int kStasisFuel = 65;       // single: negative = a vampire is trapped
constexpr int kOccupants = 85;        // 12 ints: player slots, 0 = free place
// ... and in a player record.
constexpr int kShipSector = 63;       // int
constexpr int kShipFighters = 73;     // single
constexpr int kRebuiltFrom = 61;      // bytes 61-128 are rebuilt from the decoded values

constexpr int kPlaces = 12;           // ships a sector's list holds
constexpr float kDailyFuel = 25000;   // grams per day per (ship_class + 1)
constexpr int kFreeSlotMark = '*';    // first byte of a free player slot
// Records changed under one lock, read and written in one call each: a node
// saving one of them waits that long at most.
constexpr int kBatch = 256;

// Runs change(record bytes, record number) on each record of file under the
// record locks, kBatch records at a time; every record is written back. A
// change that returns false gives its batch up: nothing of the batch is
// written, settle() runs with no record of file locked, and the batch starts
// again from the file.
template <std::size_t kLength, class Change, class Settle, class AfterBatch>
void UpdateEach(RecordFile& file, int count, Change&& change, Settle&& settle, AfterBatch&& after_batch) {
  std::vector<uint8_t> bytes;
  std::array<uint8_t, kLength> one;
  int held = file.RecordCount();  // whole records in the file when last looked at
  for (int first = 1, n = 0; first <= count; first += n) {
    // A record beyond the file's end fails as its own read does, after every
    // record before it has been written.
    if (first > held) held = file.RecordCount();
    if (first > held) {
      file.Read(first, one);
      throw RunError(kBadRecordNumber, file.name() + ": record " + std::to_string(first) + " does not exist");
    }
    n = std::min({kBatch, count - first + 1, held - first + 1});
    const bool done = store::UpdateRecords(file, first, n, bytes, [&](std::span<uint8_t> all) {
      for (int i = 0; i < n; ++i) {
        uint8_t* at = all.data() + static_cast<std::size_t>(i) * kLength;
        std::copy(at, at + kLength, one.begin());
        if (!change(one, first + i)) return false;
        std::copy(one.begin(), one.end(), at);
      }
      return true;
    });
    after_batch();
    if (!done) {
      settle();
      n = 0;  // the same batch again
    }
  }
}

// The same for a change that never gives up.
template <std::size_t kLength, class Change>
void UpdateEach(RecordFile& file, int count, Change&& change) {
  UpdateEach<kLength>(
      file, count,
      [&](std::array<uint8_t, kLength>& one, int n) {
        change(one, n);
        return true;
      },
      [] {}, [] {});
}

int16_t IntAt(const uint8_t* record, int pos) { return store::DecodeInt(record + pos - 1); }
void SetIntAt(uint8_t* record, int pos, int16_t value) { store::EncodeInt(value, record + pos - 1); }

int16_t Occupant(const SectorBytes& r, int k) { return IntAt(r.data(), kOccupants + 2 * (k - 1)); }
void SetOccupant(SectorBytes& r, int k, int16_t slot) { SetIntAt(r.data(), kOccupants + 2 * (k - 1), slot); }

// The lowest-numbered free place of the sector's ship list (0, or an entry
// naming no player slot of 1..max_players); 0 when all twelve are taken.
int FirstFreePlace(const SectorBytes& r, int max_players) {
  return store::FreePlaceOf(r, store::SlotList{kOccupants, kPlaces, max_players});
}

// The first place of the sector's ship list naming player slot p; 0 when none does.
int PlaceOf(const SectorBytes& r, int max_players, int p) {
  return store::PlaceOf(r, store::SlotList{kOccupants, kPlaces, max_players}, p);
}

// amount + rate x days, cut to 7 x rate, worked out exactly. Where the game's
// 16-bit arithmetic does not overflow this is its result; where it would (a
// sum beyond the range on the way, or a cap beyond it from a rate above 4681)
// the exact result is held at the nearest 16-bit bound, so the run neither
// wraps round nor stops.
int16_t Regrow(int16_t amount, int16_t rate, int days) {
  int32_t grown = int32_t{amount} + int32_t{rate} * days;
  const int32_t cap = 7 * int32_t{rate};
  if (grown > cap) grown = cap;
  return static_cast<int16_t>(std::clamp<int32_t>(grown, INT16_MIN, INT16_MAX));
}

// Regrows the four amounts at amounts from the four rates at rates; a first
// (food) rate of 0 leaves all four amounts as they are.
void RegrowGoods(SectorBytes& r, int rates, int amounts, int days) {
  if (IntAt(r.data(), rates) == 0) return;
  for (int g = 0; g < 4; ++g) {
    const int16_t rate = IntAt(r.data(), rates + 2 * g);
    const int16_t amount = IntAt(r.data(), amounts + 2 * g);
    SetIntAt(r.data(), amounts + 2 * g, Regrow(amount, rate, days));
  }
}

// Every single of a player record taken as its integer part (toward minus infinity).
void FloorSingles(PlayerRecord& ship) {
  for (float* value : {&ship.fuel, &ship.gold, &ship.fighters, &ship.armor, &ship.laser_shield,
                       &ship.rebel_strength, &ship.imperial_berserkers}) {
    *value = std::floor(*value);
  }
}

// Which sectors were last seen with a free place in their ship list. The
// goods pass reads every sector anyway and fills it; the search for a free
// place keeps it up to date, so that it can tell when the galaxy is full.
class FreePlaces {
 public:
  explicit FreePlaces(int sector_count) : has_free_(static_cast<std::size_t>(sector_count) + 1, 0) {}

  void Note(int s, bool has_free) {
    uint8_t& known = has_free_[static_cast<std::size_t>(s)];
    if (known == has_free) return;
    known = has_free;
    count_ += has_free ? 1 : -1;
  }
  int count() const { return count_; }
  // The lowest sector last seen with a free place; 0 when there is none.
  int Lowest() const {
    const auto it = std::find(has_free_.begin() + 1, has_free_.end(), 1);
    return it == has_free_.end() ? 0 : static_cast<int>(it - has_free_.begin());
  }

 private:
  std::vector<uint8_t> has_free_;  // by sector number; entry 0 unused
  int count_ = 0;                  // sectors with a free place
};

class Run {
 public:
  Run()
      : sectors_(RecordFile::Borrow(GRIDS.galmap_fd, SectorRecord::kLength, store::kSectorFile)),
        players_(RecordFile::Borrow(GRIDS.players_fd, PlayerRecord::kLength, store::kPlayerFile)),
        sector_count_(std::max<int>(DORPCH.sector_count, 0)),
        max_players_(DORPCH.max_players),
        days_(DORPCH.days_passed),
        free_places_(sector_count_),
        listed_in_(static_cast<std::size_t>(std::max(max_players_, 0)) + 1, 0) {}

  // Planets and ports regrow their goods; every sector record is written back.
  void GoodsPass() {
    UpdateEach<SectorRecord::kLength>(sectors_, sector_count_, [&](SectorBytes& r, int s) {
      RegrowGoods(r, kPlanetProduction, kPlanetGoods, days_);
      RegrowGoods(r, kPortRestock, kPortGoods, days_);
      free_places_.Note(s, FirstFreePlace(r, max_players_) != 0);
      NoteListings(r, s);
    });
  }

  // Every live ship: the destroyed-today mark ages, the day's fuel is added,
  // an active cloak is paid for or switches off. Free slots are written back
  // as read.
  void ShipPass() {
    UpdateEach<PlayerRecord::kLength>(players_, max_players_, [&](PlayerBytes& bytes, int p) {
      if (bytes[0] == kFreeSlotMark) return;
      PlayerRecord ship = store::Decode<PlayerRecord>(bytes);
      FloorSingles(ship);
      // Destroyed today becomes destroyed: -(max_players + 20001) -> -(max_players + 1).
      if (ship.fighters < -20000) ship.fighters += 20000;
      // The day's generation, in single precision as the game counts fuel.
      const float d = (static_cast<float>(ship.ship_class) + 1) * kDailyFuel;
      ship.fuel = ship.fuel + static_cast<float>(days_) * d;
      if (ship.equipment(store::cloak_state) < 0) {
        const float cost = static_cast<float>(days_) * d * 4;  // (ship_class + 1) x 100000 a day
        if (ship.fuel >= cost) {
          ship.fuel = ship.fuel - cost;
        } else {
          SwitchCloakOff(p, ship);
        }
      }
      // Bytes 1-60 stay as read; 61-128 are rebuilt (113-118 come out as read).
      const auto rebuilt = store::Encode(ship);
      std::copy(rebuilt.begin() + (kRebuiltFrom - 1), rebuilt.end(), bytes.begin() + (kRebuiltFrom - 1));
    });
  }

  // Tenth day: each sector keeps only the entries of live ships that are
  // really there (not a free slot, in this sector, fighters above -1), and of
  // a slot it lists more than once only the first.
  // A node writes a player record before it lists the ship in a sector, and
  // takes a sector's lock only inside a player record's. So the player
  // records are read under a shared lock of them all, taken once a batch of
  // sectors needs it and never waited for while sector records are locked:
  // while any is being written the batch is given up, the run waits for the
  // writes with no sector locked and starts the batch again.
  void TidyShipLists() {
    PlayerBytes ship;
    std::optional<store::SharedLockNow> players_lock;
    UpdateEach<SectorRecord::kLength>(
        sectors_, sector_count_,
        [&](SectorBytes& r, int s) {
          for (int k = 1; k <= kPlaces; ++k) {
            const int16_t n = Occupant(r, k);
            if (n == 0) continue;
            bool keep = false;
            // An entry naming no player slot at all names no ship either; a
            // ship listed at an earlier place of this list is listed there.
            if (store::IsSlot(n, max_players_) && PlaceOf(r, max_players_, n) == k) {
              if (!players_lock) players_lock.emplace(players_, 1, max_players_);
              if (!players_lock->held()) return false;
              players_.Read(n, ship);
              keep = ship[0] != kFreeSlotMark && IntAt(ship.data(), kShipSector) == s &&
                     store::DecodeSingle(ship.data() + kShipFighters - 1) > -1.0f;
            }
            if (!keep) SetOccupant(r, k, 0);
          }
          return true;
        },
        [&] {
          std::vector<uint8_t> all(static_cast<std::size_t>(max_players_) * PlayerRecord::kLength);
          store::ReadLocked(players_, 1, max_players_, all);
        },
        [&] { players_lock.reset(); });
  }

  // Tenth day: an Energy Vampire gets into the stasis field of one random
  // sector; stasis_fuel becomes -|stasis_fuel|.
  void EnergyVampire() {
    if (sector_count_ < 1) return;
    const int s = RandomSector();
    store::UpdateRecord(sectors_, s, [](std::span<uint8_t> r) {
      if (IntAt(r.data(), kStasisOwner) == 0) return false;
      // The sign bit set; a stored 0 (exponent byte 0) stays 0, a negative value stays as it is.
      uint8_t* fuel = r.data() + (kStasisFuel - 1);
      if (fuel[3] != 0) fuel[2] |= 0x80;
      return true;
    });
  }

 private:
  int RandomSector() { return static_cast<int>(GAME.rnd.Rnd() * sector_count_) + 1; }

  // Remembers, for each player slot sector s lists, the first sector seen listing it.
  void NoteListings(const SectorBytes& r, int s) {
    for (int k = 1; k <= kPlaces; ++k) {
      const int16_t n = Occupant(r, k);
      if (!store::IsSlot(n, max_players_)) continue;
      int16_t& seen = listed_in_[static_cast<std::size_t>(n)];
      if (seen == 0) seen = static_cast<int16_t>(s);
    }
  }

  // The sector listing ship p, home or the one the goods pass saw listing it,
  // as its record holds now; 0 when neither does.
  int ListingOf(int p, int home) {
    SectorBytes r;
    for (const int s : {home, static_cast<int>(listed_in_[static_cast<std::size_t>(p)])}) {
      if (s < 1 || s > sector_count_) continue;
      store::ReadLocked(sectors_, s, r);
      if (PlaceOf(r, max_players_, p) != 0) return s;
    }
    return 0;
  }

  // The cloak of ship p switches off: the ship goes back into the ship list of
  // its sector or, when that one is full, of the first random sector drawn
  // that has a free place; the ship keeps its fuel. When no sector of the
  // galaxy has a free place the cloak stays on, the ship stays where it was
  // and nothing is charged. The draws are capped at eight per sector, after
  // which the lowest sector known to have a place is taken, so the search
  // always ends. A ship some sector lists already (its cloak went on but the
  // sector's write failed) keeps that place and is listed nowhere else.
  void SwitchCloakOff(int p, PlayerRecord& ship) {
    const int16_t home = ship.sector;
    if (const int at = ListingOf(p, home); at != 0) {
      ship.sector = static_cast<int16_t>(at);
      ship.equipment(store::cloak_state) = 1;
      return;
    }
    const int most_draws = 8 * sector_count_;
    int draws = 0;
    int s = home;
    SectorBytes r;
    for (;;) {
      // A sector number outside the galaxy has no list to go back into.
      if (s >= 1 && s <= sector_count_) {
        // Under the sector record's lock, inside the player records': the
        // order the game takes the two in too.
        bool placed = false;
        store::UpdateRecord(sectors_, s, [&](std::span<uint8_t> bytes) {
          std::copy(bytes.begin(), bytes.end(), r.begin());
          const int k = FirstFreePlace(r, max_players_);
          if (k == 0) return false;
          SetOccupant(r, k, static_cast<int16_t>(p));
          std::copy(r.begin(), r.end(), bytes.begin());
          placed = true;
          return true;
        });
        if (placed) {
          free_places_.Note(s, FirstFreePlace(r, max_players_) != 0);
          ship.sector = static_cast<int16_t>(s);
          ship.equipment(store::cloak_state) = 1;
          return;
        }
        free_places_.Note(s, false);
      }
      if (free_places_.count() == 0) {
        ship.sector = home;
        return;
      }
      s = draws < most_draws ? RandomSector() : free_places_.Lowest();
      ++draws;
    }
  }

  RecordFile sectors_;
  RecordFile players_;
  int sector_count_;
  int max_players_;
  int days_;
  FreePlaces free_places_;
  std::vector<int16_t> listed_in_;  // by player slot: first sector the goods pass saw listing it, 0 = none
};

}  // namespace

void RunMaintenance() {
  // The same seeding as the game's at start: milliseconds after midnight.
  GAME.rnd.SeedFromTimeOfDay(DORPCH.time_of_day);
  // For the local console only: " 32767  Sectors indicated".
  char count[8];
  const char* end = std::to_chars(count, count + sizeof count, DORPCH.sector_count).ptr;
  STRINGS.console_line = " ";
  STRINGS.console_line += std::string_view(count, static_cast<std::size_t>(end - count));
  STRINGS.console_line += "  Sectors indicated";
  Run run;
  run.GoodsPass();
  run.ShipPass();
  if (DORPCH.today % 10 != 0) return;
  run.TidyShipLists();
  run.EnergyVampire();
}

}  // namespace kx::kxlib
