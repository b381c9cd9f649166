// The save path of shared records: the three-way merge rules of player and
// sector records, the occupant list, and the record lock between two open
// files (two nodes).
#include "store/save_path.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "store/random.h"
#include "store/records.h"
#include "tests/game_folder.h"

namespace kx::store {
namespace {

using testing::GameFolder;

// Slot numbers run from 1 to this, which makes 99 and -5 in the list cases entries that name no
// slot.
constexpr int kMaxPlayers = 20;

// Edits are made on fields but MergeRecord works on bytes, so the three sides are encoded, merged
// and decoded again. base is the record both nodes started from, file what the file holds at the
// save, mine what this node wants to write. A caller that needs to know whether a ship was left
// out passes outcome.
template <class R>
R Merged(const MergeRules& rules, const R& base, const R& file, const R& mine, MergeOutcome* outcome = nullptr) {
  const auto b = Encode(base);
  const auto f = Encode(file);
  const auto m = Encode(mine);
  std::array<uint8_t, R::kLength> out{};
  const MergeOutcome o = MergeRecord<R>(rules, b, f, m, out);
  if (outcome != nullptr) *outcome = o;
  return Decode<R>(std::span<const uint8_t>(out));
}

// A sector with a port, a planet colony, sector fighters and a stasis field.
SectorRecord BusySector() {
  SectorRecord r = GameFolder::Sector(2);
  r.planet_owner = 4;
  r.planet_production.items = {10, 8, 6, 4};
  r.planet_goods.items = {50, 40, 30, 20};
  r.colony_defence = 500;
  r.fighter_owner = 2;
  // The owner decides how the group merges. With owner 2 on both sides the counts add up: 30 in
  // the file and 75 in mine give 30 + (75 - 50) = 55. If one side changed the owner, the group
  // comes whole from that side, and from mine if both did.
  r.fighter_count = 50;
  r.fighter_password = FixedText("alpha", 12);
  r.attack_pattern = 0;
  r.sector_mines = 6;
  r.stasis_owner = 3;
  // The sign of the fuel is merged apart from its size. From 1000, -1000 in the file and 200 in
  // mine give 1000 + (200 - 1000) = 200 with the file's sign, so -200. With 1500 in the file and
  // -900 in mine the sign set here holds: 1500 + (900 - 1000) = 1400, so -1400.
  r.stasis_fuel = 1000;
  r.stasis_gold = 400;
  r.stasis_password = FixedText("beta", 12);
  return r;
}

// One field of a sector record set on a side.
using SectorEdit = std::function<void(SectorRecord&)>;

struct SectorCase {
  const char* what;
  SectorEdit file;      // what another node changed since the base
  SectorEdit mine;      // what this node changed since the base
  SectorEdit written;   // the base changed into what the save writes
};

TEST(MergeRules, SectorFieldsTable) {
  const SectorEdit none = [](SectorRecord&) {};
  // Plain fields take this node's value if it changed them, else the file's. Counts take the
  // file's value plus this node's difference: planet goods 57 + (20 - 50) = 27, mines 0 + (9 - 6)
  // = 3. A count below 0 becomes 0, and for fighters that ends the group: 20 + (5 - 50) = -25 also
  // clears owner, password and pattern, while 20 + (31 - 50) = 1 keeps them.
  const std::vector<SectorCase> cases = {
      {"a field changed by the other node only keeps the file's value",
       [](SectorRecord& r) { r.port_restock(2) = 99; }, none, [](SectorRecord& r) { r.port_restock(2) = 99; }},
      {"a field changed by this node only takes this node's value", none,
       [](SectorRecord& r) { r.port_class = 5; }, [](SectorRecord& r) { r.port_class = 5; }},
      {"other fields changed on both sides take this node's value", [](SectorRecord& r) { r.port_class = 3; },
       [](SectorRecord& r) { r.port_class = 5; }, [](SectorRecord& r) { r.port_class = 5; }},
      {"port goods both sold: the file's value plus this node's difference",
       [](SectorRecord& r) { r.port_goods(1) = 60; }, [](SectorRecord& r) { r.port_goods(1) = 65; },
       [](SectorRecord& r) { r.port_goods(1) = 55; }},
      {"two callers took the same goods: 0, not below",
       [](SectorRecord& r) { r.port_goods(2) = 100; }, [](SectorRecord& r) { r.port_goods(2) = 10; },
       [](SectorRecord& r) { r.port_goods(2) = 0; }},
      {"planet goods loaded here and regrown there add up",
       [](SectorRecord& r) { r.planet_goods(1) = 57; }, [](SectorRecord& r) { r.planet_goods(1) = 20; },
       [](SectorRecord& r) { r.planet_goods(1) = 27; }},
      {"mines laid here and struck there", [](SectorRecord& r) { r.sector_mines = 0; },
       [](SectorRecord& r) { r.sector_mines = 9; }, [](SectorRecord& r) { r.sector_mines = 3; }},
      {"a fighter group of one owner: the counts add, the password is this node's",
       [](SectorRecord& r) { r.fighter_count = 30; r.fighter_password = FixedText("gamma", 12); },
       [](SectorRecord& r) { r.fighter_count = 75; r.fighter_password = FixedText("delta", 12); },
       [](SectorRecord& r) { r.fighter_count = 55; r.fighter_password = FixedText("delta", 12); }},
      {"stasis fuel and gold and colony defence are counts",
       [](SectorRecord& r) { r.stasis_fuel = 1500; r.stasis_gold = 300; r.colony_defence = 450; },
       [](SectorRecord& r) { r.stasis_fuel = 800; r.stasis_gold = 700; r.colony_defence = 600; },
       [](SectorRecord& r) { r.stasis_fuel = 1300; r.stasis_gold = 600; r.colony_defence = 550; }},
      {"a vampire trapped there (the sign set there), fuel taken here: the file's sign, the amounts counted",
       [](SectorRecord& r) { r.stasis_fuel = -1000; }, [](SectorRecord& r) { r.stasis_fuel = 200; },
       [](SectorRecord& r) { r.stasis_fuel = -200; }},
      {"a vampire trapped there, fuel added here", [](SectorRecord& r) { r.stasis_fuel = -1000; },
       [](SectorRecord& r) { r.stasis_fuel = 1300; }, [](SectorRecord& r) { r.stasis_fuel = -1300; }},
      {"the sign set here, fuel added there: this node's sign, the amounts counted",
       [](SectorRecord& r) { r.stasis_fuel = 1500; }, [](SectorRecord& r) { r.stasis_fuel = -900; },
       [](SectorRecord& r) { r.stasis_fuel = -1400; }},
      {"stasis fuel used on both sides down past nothing: 0",
       [](SectorRecord& r) { r.stasis_fuel = -400; }, [](SectorRecord& r) { r.stasis_fuel = 300; },
       [](SectorRecord& r) { r.stasis_fuel = 0; }},
      {"two fights that together kill the whole group leave no group",
       [](SectorRecord& r) { r.fighter_count = 20; r.attack_pattern = 2; }, [](SectorRecord& r) { r.fighter_count = 5; },
       [](SectorRecord& r) { r.fighter_owner = 0; r.fighter_count = 0; r.fighter_password = FixedText("none", 12); r.attack_pattern = 0; }},
      {"two fights that leave one fighter leave the group",
       [](SectorRecord& r) { r.fighter_count = 20; r.attack_pattern = 1; }, [](SectorRecord& r) { r.fighter_count = 31; },
       [](SectorRecord& r) { r.fighter_count = 1; r.attack_pattern = 1; }},
      {"the other node took the fighter group: its whole group, this node's count change lost",
       [](SectorRecord& r) { r.fighter_owner = 5; r.fighter_count = 12; r.fighter_password = FixedText("five", 12); r.attack_pattern = 1; },
       [](SectorRecord& r) { r.fighter_count = 40; r.attack_pattern = 2; },
       [](SectorRecord& r) { r.fighter_owner = 5; r.fighter_count = 12; r.fighter_password = FixedText("five", 12); r.attack_pattern = 1; }},
      {"this node destroyed the group (owner 0): its empty group, though fighters were added there",
       [](SectorRecord& r) { r.fighter_count = 80; },
       [](SectorRecord& r) { r.fighter_owner = 0; r.fighter_count = 0; r.fighter_password = FixedText("none", 12); },
       [](SectorRecord& r) { r.fighter_owner = 0; r.fighter_count = 0; r.fighter_password = FixedText("none", 12); }},
      {"both changed the group's owner: this node's group",
       [](SectorRecord& r) { r.fighter_owner = 5; r.fighter_count = 12; },
       [](SectorRecord& r) { r.fighter_owner = 1; r.fighter_count = 70; },
       [](SectorRecord& r) { r.fighter_owner = 1; r.fighter_count = 70; }},
      {"a stasis field taken over elsewhere comes whole from the file",
       [](SectorRecord& r) { r.stasis_owner = 6; r.stasis_fuel = 5; r.stasis_gold = 0; r.stasis_password = FixedText("six", 12); },
       [](SectorRecord& r) { r.stasis_fuel = 2000; r.stasis_password = FixedText("mine", 12); },
       [](SectorRecord& r) { r.stasis_owner = 6; r.stasis_fuel = 5; r.stasis_gold = 0; r.stasis_password = FixedText("six", 12); }},
      {"a colony founded here comes whole from this node though goods were loaded there",
       [](SectorRecord& r) { r.planet_goods(2) = 10; },
       [](SectorRecord& r) { r.planet_owner = 1; r.planet_production(1) = 12; r.colony_defence = 1000; },
       [](SectorRecord& r) { r.planet_owner = 1; r.planet_production(1) = 12; r.colony_defence = 1000; }},
  };
  const MergeRules rules = SectorMergeRules(kMaxPlayers);
  for (const SectorCase& c : cases) {
    const SectorRecord base = BusySector();
    SectorRecord file = base, mine = base, expected = base;
    c.file(file);
    c.mine(mine);
    c.written(expected);
    // The whole record is compared, so a field that no edit names must come out as in the base.
    EXPECT_EQ(Merged(rules, base, file, mine), expected) << c.what;
  }
}

struct PlayerCase {
  const char* what;
  std::function<void(PlayerRecord&)> file, mine, written;
};

TEST(MergeRules, PlayerFieldsTable) {
  const auto none = [](PlayerRecord&) {};
  // Amounts merge as the file's value plus this node's difference from the base. Fuel: 51000 +
  // (490 - 1000) = 50490. Gold: 100 + (50 - 200) = -50, held at 0. Armor may go below 0: 150 +
  // (-300 - 100) = -250. The fighters value -20006 must be written as it is; counted as an amount
  // it would give 60 + (-20006 - 100) = -20046 before any floor, and the marker would be lost.
  const std::vector<PlayerCase> cases = {
      {"the day's fuel added by the maintenance and a move's cost here both count",
       [](PlayerRecord& r) { r.fuel = 51000; }, [](PlayerRecord& r) { r.fuel = 490; },
       [](PlayerRecord& r) { r.fuel = 50490; }},
      {"gold taken twice stops at 0", [](PlayerRecord& r) { r.gold = 100; },
       [](PlayerRecord& r) { r.gold = 50; }, [](PlayerRecord& r) { r.gold = 0; }},
      {"fighters and laser shielding lost in two fights add up",
       [](PlayerRecord& r) { r.fighters = 60; r.laser_shield = 5; },
       [](PlayerRecord& r) { r.fighters = 90; r.laser_shield = 8; },
       [](PlayerRecord& r) { r.fighters = 50; r.laser_shield = 3; }},
      {"armor bought there and hull damage taken here both count: no floor at 0",
       [](PlayerRecord& r) { r.armor = 150; }, [](PlayerRecord& r) { r.armor = -300; },
       [](PlayerRecord& r) { r.armor = -250; }},
      {"this node's destroyed marker in fighters is a marker, not an amount",
       [](PlayerRecord& r) { r.fighters = 60; }, [](PlayerRecord& r) { r.fighters = -20006; },
       [](PlayerRecord& r) { r.fighters = -20006; }},
      {"the names and reserved bytes changed nowhere here keep the file's bytes",
       [](PlayerRecord& r) { r.ship_name = FixedText("Renamed", 24); r.reserved_49.fill(0xAB); }, none,
       [](PlayerRecord& r) { r.ship_name = FixedText("Renamed", 24); r.reserved_49.fill(0xAB); }},
      {"the sector and the cargo are plain fields: this node's", [](PlayerRecord& r) { r.sector = 9; r.cargo(1) = 4; },
       [](PlayerRecord& r) { r.sector = 5; r.cargo(1) = 7; }, [](PlayerRecord& r) { r.sector = 5; r.cargo(1) = 7; }},
  };
  for (const PlayerCase& c : cases) {
    // The reserved bytes come from a free record, and 3 is the kill count. The amounts set below
    // are the ones the differences in the cases are taken from.
    PlayerRecord base = NewPlayerRecord("Ann", "Starling", FreePlayerRecord().reserved_49, 3);
    base.fuel = 1000;
    base.gold = 200;
    base.fighters = 100;
    base.armor = 100;
    base.laser_shield = 10;
    PlayerRecord file = base, mine = base, expected = base;
    c.file(file);
    c.mine(mine);
    c.written(expected);
    EXPECT_EQ(Merged(PlayerMergeRules(), base, file, mine), expected) << c.what;
  }
}

using Places = std::array<int16_t, 12>;

// Lists shorter than 12 in the cases are filled up with 0, an empty place.
struct ListCase {
  const char* what;
  Places base, file, mine, written;
  bool unplaced = false;
};

TEST(MergeRules, OccupantListTable) {
  // Comparing mine with the base shows who left and who came here. Removals go first: in the last
  // case 14 wants place 2, finds ship 2 there and takes place 1, just freed by ship 1. A new ship
  // keeps its own place if that is free in the file, else it takes the first free one. A ship with
  // two entries loses only the place freed here: {1, 4, 1} becomes {1, 4, 0}. With {99, -5, 7} in
  // the file, ship 1 takes the place of 99 and -5 becomes 0.
  const std::vector<ListCase> cases = {
      {"A left while B arrived: B stays, A goes", {1}, {1, 2}, {0}, {0, 2}},
      {"this node lists A where the file took its place: the next free one", {0}, {2}, {1}, {2, 1}},
      {"this node's place is free in the file: the same place", {3, 0, 0}, {0, 0, 0}, {3, 1, 0}, {0, 1, 0}},
      {"a ship the file lists already is never listed twice", {0}, {0, 0, 1}, {1}, {0, 0, 1}},
      {"a removed ship is removed wherever it stands", {1, 2}, {2, 0, 1}, {0, 2}, {2, 0, 0}},
      {"one of two entries freed here: that place only", {1, 0, 1}, {1, 4, 1}, {1, 0, 0}, {1, 4, 0}},
      {"entries naming no slot are empty places, and the new ship takes one",
       {0}, {99, -5, 7}, {1}, {1, 0, 7}},
      {"a full file list leaves this node's new ship out",
       {0}, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, {1}, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, true},
      {"the last place is the only free one: the new ship takes it", {0},
       {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0}, {1}, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1}},
      {"removals make room for additions", {1, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       {0, 14}, {14, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
  };
  const MergeRules rules = SectorMergeRules(kMaxPlayers);
  for (const ListCase& c : cases) {
    SectorRecord base = BusySector(), file = base, mine = base, expected = base;
    base.occupants.items = c.base;
    file.occupants.items = c.file;
    mine.occupants.items = c.mine;
    expected.occupants.items = c.written;
    MergeOutcome outcome;
    EXPECT_EQ(Merged(rules, base, file, mine, &outcome).occupants.items, expected.occupants.items) << c.what;
    EXPECT_EQ(outcome.unplaced, c.unplaced) << c.what;
  }
}

// With one node the file always equals the base, and every save writes this
// node's record byte for byte, whatever it changed.
TEST(MergeRules, WithTheFileAsTheBaseTheSaveWritesThisNodesBytes) {
  Random rnd(7);
  auto random_bytes = [&](auto& bytes) {
    for (auto& b : bytes) b = static_cast<uint8_t>(rnd.Between(0, 255));
  };
  const MergeRules sector_rules = SectorMergeRules(100);
  for (int round = 0; round < 500; ++round) {
    std::array<uint8_t, SectorRecord::kLength> base, mine;
    random_bytes(base);
    // A list as the game keeps one: slots or empty places, no ship twice.
    SectorRecord b = Decode<SectorRecord>(base);
    // Place k holds ship k or nothing, so no ship stands in two places. Random entries could
    // repeat a ship or name no slot, and the merge may rewrite such a list, which would break the
    // byte comparison.
    for (int k = 1; k <= 12; ++k) b.occupants(k) = static_cast<int16_t>(rnd.Between(0, 1) * k);
    base = Encode(b);
    // The loop below flips bytes at indexes 0 to 83. The occupant list starts at index 84 and is
    // changed by whole entries instead, so that it stays free of repeats.
    mine = base;
    // Some fields changed here, at random: any byte outside the list, and
    // ships leaving or taking free places.
    for (int n = rnd.Between(0, 6); n > 0; --n) mine[static_cast<std::size_t>(rnd.Between(0, 83))] ^= 0x5A;
    SectorRecord m = Decode<SectorRecord>(mine);
    for (int k = 1; k <= 12; ++k) {
      // An empty place k takes ship 12 + k, from 13 to 24: not yet in the list, since the base
      // uses 1 to 12, and within the 100 slots.
      if (rnd.Between(0, 3) == 0) m.occupants(k) = static_cast<int16_t>(m.occupants(k) == 0 ? 12 + k : 0);
    }
    mine = Encode(m);
    std::array<uint8_t, SectorRecord::kLength> out{};
    // base stands for the file too. A changed count must come out as this node's bytes: adding a
    // difference to the file's value could round, and a floor at 0 could replace a negative
    // amount.
    MergeRecord<SectorRecord>(sector_rules, base, base, mine, out);
    ASSERT_EQ(out, mine) << "round " << round;

    std::array<uint8_t, PlayerRecord::kLength> pbase, pmine, pout{};
    random_bytes(pbase);
    pmine = pbase;
    for (int n = rnd.Between(0, 8); n > 0; --n) pmine[static_cast<std::size_t>(rnd.Between(0, 127))] ^= 0xA5;
    MergeRecord<PlayerRecord>(PlayerMergeRules(), pbase, pbase, pmine, pout);
    ASSERT_EQ(pout, pmine) << "round " << round;
  }
}

// Two opens of one file are two nodes: a record locked through one cannot be
// changed through the other until the lock is gone; other records can.
TEST(RecordLock, TwoOpenFilesSerializeOnARecordAndNotOnItsNeighbours) {
  GameFolder g;
  RecordFile a = RecordFile::Open("galmap.fil", 108, Access::kReadWrite, g.folder());
  RecordFile b = RecordFile::Open("galmap.fil", 108, Access::kReadWrite, g.folder());
  std::atomic<bool> seventh_done{false};
  std::atomic<bool> eighth_done{false};
  // Declared outside the block so that join can come after the lock is gone; joined inside it, the
  // thread would wait for record 7 forever.
  std::thread other;
  {
    const RecordLock lock(a, 7);
    other = std::thread([&] {
      UpdateRecord(b, 8, [&](std::span<uint8_t>) { return false; });
      eighth_done = true;
      UpdateRecord(b, 7, [&](std::span<uint8_t> r) {
        // Index 60 is byte 61, the low byte of sector_mines; 0x33 gives 51 as long as the high
        // byte is 0.
        r[60] = 0x33;  // sector_mines 51
        return true;
      });
      seventh_done = true;
    });
    // The deadline turns a wait without end into a failed check.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!eighth_done && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    EXPECT_TRUE(eighth_done) << "the next record is not locked";
    // Gives the thread time to reach record 7; without the pause seventh_done could still be false
    // with no lock at all.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(seventh_done) << "the locked record waits for the lock";
  }
  other.join();
  EXPECT_TRUE(seventh_done);
  EXPECT_EQ(a.Read<SectorRecord>(7).sector_mines, 51);
}

// A locked read waits while another open file writes the record, and gets
// the record as written; the lock that must not wait says so instead.
TEST(RecordLock, LockedReadsWaitForAWriterOfTheirRecordOnly) {
  GameFolder g;
  RecordFile a = RecordFile::Open("galmap.fil", 108, Access::kReadWrite, g.folder());
  RecordFile b = RecordFile::Open("galmap.fil", 108, Access::kReadWrite, g.folder());
  // Shared with the reader thread without a mutex: this thread touches it only before that thread
  // starts and after the join.
  std::array<uint8_t, 108> read{};
  std::atomic<bool> done{false};
  std::thread reader;
  {
    const RecordLock lock(a, 7);
    // Each SharedLockNow here is a temporary, gone at the end of its statement, so none lasts into
    // the steps below. The lock counts between open files even within one thread of one process.
    EXPECT_FALSE(SharedLockNow(b, 7, 1).held()) << "record 7 is being written";
    EXPECT_FALSE(SharedLockNow(b, 6, 3).held()) << "nor any range holding it";
    EXPECT_TRUE(SharedLockNow(b, 8, 1).held()) << "its neighbour is not";
    ReadLocked(b, 8, read);
    reader = std::thread([&] {
      ReadLocked(b, 7, read);
      done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done) << "the read waits for the write";
    SectorRecord r = a.Read<SectorRecord>(7);
    r.sector_mines = 77;
    a.Write(7, r);
  }
  reader.join();
  // 77 shows that the waiting read took place after the write and did not return bytes from before
  // it.
  EXPECT_EQ(Decode<SectorRecord>(std::span<const uint8_t>(read)).sector_mines, 77);
  EXPECT_TRUE(SharedLockNow(b, 7, 1).held()) << "and the lock is gone";
}

TEST(RecordLock, ReadModifyWritesThroughTwoOpenFilesLoseNoUpdate) {
  GameFolder g;
  constexpr int kEach = 400;
  auto add_one = [&] {
    RecordFile f = RecordFile::Open("galmap.fil", 108, Access::kReadWrite, g.folder());
    for (int i = 0; i < kEach; ++i) {
      // The value is read and written inside the callback, under the record's lock. Read outside
      // it, both threads could see 10 and both write 11, and one update would be lost.
      UpdateRecord(f, 3, [](std::span<uint8_t> r) {
        EncodeInt(static_cast<int16_t>(DecodeInt(r.data() + 60) + 1), r.data() + 60);
        return true;
      });
    }
  };
  std::thread one(add_one), two(add_one);
  one.join();
  two.join();
  RecordFile f = RecordFile::Open("galmap.fil", 108, Access::kReadOnly, g.folder());
  EXPECT_EQ(f.Read<SectorRecord>(3).sector_mines, GameFolder::Sector(3).sector_mines + 2 * kEach);
}

TEST(RecordLock, ALockOfAClosedFileOrOfNoRecordIsARunError) {
  GameFolder g;
  RecordFile f = RecordFile::Open("galmap.fil", 108, Access::kReadWrite, g.folder());
  // Records count from 1, so there is no record 0 to lock.
  EXPECT_THROW(RecordLock(f, 0), RunError);
  f.Close();
  // Record 1 is a valid number, so the error comes from the closed file.
  EXPECT_THROW(RecordLock(f, 1), RunError);
}

}  // namespace
}  // namespace kx::store
