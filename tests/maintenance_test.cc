// The daily maintenance run on the test galaxy's files, opened as the game
// opens them and handed over through GRIDS.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kxlib/maintenance.h"
#include "store/codec.h"
#include "store/random.h"
#include "store/record_file.h"
#include "store/records.h"
#include "store/shared_blocks.h"
#include "tests/game_folder.h"

namespace kx::kxlib {
namespace {

using store::Access;
using store::PlayerRecord;
using store::RecordFile;
using store::SectorRecord;
using testing::GameFolder;
using SectorBytes = std::array<uint8_t, SectorRecord::kLength>;
using PlayerBytes = std::array<uint8_t, PlayerRecord::kLength>;

// The day number picks the work. The tests below expect the ship lists to be cleaned and the
// energy vampire to strike on 13510, and expect the lists to be left alone on 13507.
constexpr int16_t kPlainDay = 13507;  // not a multiple of 10
constexpr int16_t kTenthDay = 13510;
// The run seeds its generator from this value in milliseconds, here 45296750, so a fixed time
// makes its random sectors predictable through Draws.
constexpr double kTimeOfDay = 45296.75;  // 12:34:56.75

// Each test edits records in a private copy of the galaxy, sets the day's inputs in DORPCH, calls
// RunMaintenance and reads the records back through the same open files. The raw accessors serve
// checks on single bytes, the typed ones checks on fields.
class Maintenance : public ::testing::Test {
 protected:
  Maintenance()
      : galmap_(RecordFile::Open("galmap.fil", SectorRecord::kLength, Access::kReadWrite, game_.folder())),
        players_(RecordFile::Open("players.fil", PlayerRecord::kLength, Access::kReadWrite, game_.folder())) {
    // The shared blocks are globals and outlive a test, so they are reset first. Doing it after
    // the assignments below would wipe the inputs just set.
    ResetSharedBlocks();
    GRIDS.galmap_fd = galmap_.fd();
    GRIDS.players_fd = players_.fd();
    // Both counts must match the files on disk. A sector_count above the ten records makes the run
    // fail, as the file failure test shows.
    DORPCH.sector_count = GameFolder::kSectors;
    DORPCH.max_players = GameFolder::kPlayers;
    DORPCH.today = kPlainDay;
    DORPCH.days_passed = 1;
    DORPCH.time_of_day = kTimeOfDay;
  }

  // Gives the record undecoded, so that a comparison also covers bytes that no field check looks
  // at.
  SectorBytes SectorRaw(int s) const {
    SectorBytes r;
    galmap_.Read(s, r);
    return r;
  }
  void SetSectorRaw(int s, const SectorBytes& r) { galmap_.Write(s, r); }
  PlayerBytes PlayerRaw(int p) const {
    PlayerBytes r;
    players_.Read(p, r);
    return r;
  }
  void SetPlayerRaw(int p, const PlayerBytes& r) { players_.Write(p, r); }
  SectorRecord Sector(int s) const { return galmap_.Read<SectorRecord>(s); }
  void SetSector(int s, const SectorRecord& r) { galmap_.Write(s, r); }
  PlayerRecord Player(int p) const { return players_.Read<PlayerRecord>(p); }
  void SetPlayer(int p, const PlayerRecord& r) { players_.Write(p, r); }

  // A live ship of class 1 in sector, with the new player's values.
  static PlayerRecord Ship(const std::string& name, int16_t sector) {
    // The new player's fuel is 50000 grams. A class 1 ship gains 50000 a day, which is why an
    // untouched ship shows 100000 after one run.
    PlayerRecord p = store::NewPlayerRecord(name, "Ship of " + name, store::FreePlayerRecord().reserved_49, 0);
    p.laser_shield = 0;
    p.sector = sector;
    return p;
  }
  // A ship in sector whose cloak is on, with the new player's fuel unless
  // fuel is given.
  static PlayerRecord Cloaked(int16_t sector, std::optional<float> fuel = std::nullopt) {
    PlayerRecord p = Ship("Cloaked", sector);
    if (fuel) p.fuel = *fuel;
    // -1 means the cloak is on. When the run switches it off, the field holds 1.
    p.equipment(store::cloak_state) = -1;
    return p;
  }
  // A sector whose twelve places are all taken (by player slots that are not 1).
  void FillSector(int s) {
    SectorRecord r = Sector(s);
    // With five player slots this writes 2, 3, 4, 5 three times over. Each entry names a real
    // slot, so no place counts as free, and slot 1 is left out so that the ship under test is not
    // listed already.
    for (int k = 1; k <= 12; ++k) r.occupants(k) = static_cast<int16_t>(2 + (k - 1) % (GameFolder::kPlayers - 1));
    SetSector(s, r);
  }
  // The sectors the run's random draws pick, in order.
  static std::vector<int> Draws(int count) {
    // The seed must be formed just as the run forms it, or the predicted sectors would not match.
    // Each call starts the sequence again, so Draws(1)[0] gives the same sector every time.
    Random rnd(static_cast<uint64_t>(std::llround(kTimeOfDay * 1000)));
    std::vector<int> draws;
    // Scales a draw to 1..10: 0.37 gives 3.7, cut to 3, plus 1 is sector 4.
    for (int i = 0; i < count; ++i) draws.push_back(static_cast<int>(rnd.Rnd() * GameFolder::kSectors) + 1);
    return draws;
  }

  // Must stay declared before the two files: members are built in this order, and opening the
  // files needs the folder. They are also destroyed in reverse, so the files go before the folder.
  GameFolder game_;
  RecordFile galmap_;
  RecordFile players_;
};

TEST_F(Maintenance, ConsoleLineAndTheGamesFilesStayOpen) {
  RunMaintenance();
  EXPECT_EQ(STRINGS.console_line.view(), " 10  Sectors indicated");
  // F_GETFD fails with -1 on a closed descriptor, so this shows that the run did not close the
  // files it was lent.
  EXPECT_NE(::fcntl(galmap_.fd(), F_GETFD), -1);
  EXPECT_NE(::fcntl(players_.fd(), F_GETFD), -1);
}

// Four goods with their daily rates, the amounts before the run, the days passed and the amounts
// expected after it. One expected row serves planet and port, since both get the same numbers.
struct GoodsCase {
  const char* name;
  std::array<int16_t, 4> rates;
  std::array<int16_t, 4> amounts;
  int16_t days;
  std::array<int16_t, 4> expected;
};

// Each case is put into the planet and the port of one sector whose other
// bytes are all odd values; only the amounts may change.
TEST_F(Maintenance, GoodsRegrowOnPlanetsAndPortsAndNothingElseChanges) {
  // The rule traced here is amount + days x rate, cut to 7 x rate and then held within 16 bits; a
  // first rate of 0 skips the whole group. Rate 5000 from 30000 over ten days gives 80000, the cap
  // is 35000, and the stored result is 32767. Rate -1 from 0 gives -10, which is already below its
  // cap of -7 and so stays.
  const GoodsCase cases[] = {
      {"a food rate of 0 keeps every amount", {0, 5, 6, 7}, {3, 100, -7, 0}, 1, {3, 100, -7, 0}},
      {"growth below the cap", {10, 8, 6, 4}, {50, 40, 30, 20}, 1, {60, 48, 36, 24}},
      {"an amount above the cap is cut to 7 x rate", {10, 1, 1, 1}, {500, 0, 9, 7}, 1, {70, 1, 7, 7}},
      {"ten days at rate 5 from 0 give 35, not 50", {5, 5, 5, 5}, {0, 0, 0, 0}, 10, {35, 35, 35, 35}},
      {"a kind of rate 0 ends at 0 (a negative amount stays)", {3, 0, 0, 0}, {0, 12, -5, 0}, 1, {3, 0, -5, 0}},
      {"a sum that passes the 16-bit range on the way still ends at the cap", {100, 100, 100, 100},
       {32000, 32767, 0, 100}, 10, {700, 700, 700, 700}},
      {"results beyond the 16-bit range stop at its top", {5000, 32767, 4682, 1}, {30000, 32767, 32000, 0}, 10,
       {32767, 32767, 32767, 7}},
      {"and at its bottom", {-32768, -1, 2, 3}, {-32768, 0, 0, 0}, 10, {-32768, -10, 14, 21}},
  };
  for (const GoodsCase& c : cases) {
    SCOPED_TRACE(c.name);
    SectorBytes before;
    // Steps of 7 repeat only after 256 bytes, so neighbouring bytes differ and a shifted or
    // rewritten byte shows up in the comparison below.
    for (std::size_t i = 0; i < before.size(); ++i) before[i] = static_cast<uint8_t>(0x91 + 7 * i);
    before[107] = 0;  // the last place of the ship list is free
    for (int g = 0; g < 4; ++g) {
      store::EncodeInt(c.rates[g], &before[2 + 2 * g]);    // planet_production
      store::EncodeInt(c.amounts[g], &before[10 + 2 * g]);  // planet_goods
      store::EncodeInt(c.rates[g], &before[24 + 2 * g]);   // port_restock
      store::EncodeInt(c.amounts[g], &before[32 + 2 * g]);  // port_goods
    }
    // Sector 8 is rewritten for each case, so the growth of the case before does not carry over.
    SetSectorRaw(8, before);
    DORPCH.days_passed = c.days;
    RunMaintenance();
    const SectorBytes after = SectorRaw(8);
    const SectorRecord r = store::Decode<SectorRecord>(after);
    EXPECT_EQ(r.planet_goods.items, c.expected);
    EXPECT_EQ(r.port_goods.items, c.expected);
    for (std::size_t i = 0; i < after.size(); ++i) {
      // The two ranges are the four 16-bit amounts of the planet and those of the port. The rates
      // lie outside them and must come back unchanged.
      const bool goods = (i >= 10 && i < 18) || (i >= 32 && i < 40);
      if (!goods) {
        EXPECT_EQ(after[i], before[i]) << "byte " << i + 1;
      }
    }
  }
}

// The first rate decides for its own group alone. The planet starts with 5 and grows, while the
// port starts with 0 and stays at 0 although its other rates are 5.
TEST_F(Maintenance, PlanetAndPortFollowTheirOwnFirstRate) {
  SectorRecord r = Sector(8);
  r.planet_production.items = {5, 1, 1, 1};
  r.planet_goods.items = {0, 0, 0, 0};
  r.port_restock.items = {0, 5, 5, 5};
  r.port_goods.items = {0, 0, 0, 0};
  SetSector(8, r);
  RunMaintenance();
  EXPECT_EQ(Sector(8).planet_goods.items, (std::array<int16_t, 4>{5, 1, 1, 1}));
  EXPECT_EQ(Sector(8).port_goods.items, (std::array<int16_t, 4>{0, 0, 0, 0}));
  // The test galaxy's own port and planet grew as well.
  EXPECT_EQ(Sector(6).planet_goods.items, (std::array<int16_t, 4>{60, 48, 36, 24}));
  EXPECT_EQ(Sector(2).port_goods.items, (std::array<int16_t, 4>{70, 140, 210, 280}));
}

// Flooring goes down, not toward zero, so armor -0.5 becomes -1 and not 0. The fields that are not
// singles must survive the rebuild as they were.
TEST_F(Maintenance, ShipRecordIsDecodedWithEverySingleFlooredAndRebuilt) {
  PlayerRecord p = Ship("Ann", 3);
  for (std::size_t i = 0; i < 12; ++i) p.reserved_49[i] = static_cast<uint8_t>(0xE0 + i);
  p.ship_class = 2;
  p.fuel = 100.75f;
  p.gold = 10.9f;
  p.fighters = 12.5f;
  p.armor = -0.5f;
  p.laser_shield = 2.5f;
  p.rebel_strength = 1.5f;
  p.imperial_berserkers = 7.99f;
  p.cargo.items = {1, 2, 3, 4};
  p.equipment.items = {1, 2, 3, -1, 2, 0, 4};
  p.unused_113 = 1234;
  p.previous_sector = 4;
  p.kills = 9;
  p.cruiser_sector = 6;
  SetPlayer(1, p);
  const PlayerBytes before = PlayerRaw(1);
  DORPCH.days_passed = 3;
  RunMaintenance();
  const PlayerBytes after = PlayerRaw(1);
  PlayerRecord want = p;
  // 100.75 comes out as 100 plus 225000, so the fraction is gone from the total of 225100.
  want.fuel = 100 + 3 * 75000;  // (class 2 + 1) x 25000 a day
  want.gold = 10;
  want.fighters = 12;
  want.armor = -1;
  want.laser_shield = 2;
  want.rebel_strength = 1;
  want.imperial_berserkers = 7;
  EXPECT_EQ(store::Decode<PlayerRecord>(after), want);
  // The raw comparison covers bytes 1 to 60, including the filler set in reserved_49, and then
  // bytes 113 to 118, which the decoded comparison might not tell apart.
  for (int i = 0; i < 60; ++i) EXPECT_EQ(after[i], before[i]) << "byte " << i + 1;
  for (int i = 112; i < 118; ++i) EXPECT_EQ(after[i], before[i]) << "byte " << i + 1;
}

TEST_F(Maintenance, DestroyedTodayMarkAgesAndNewPlayersBlankShieldBecomesZero) {
  struct Mark {
    float fighters;
    float after;
  };
  // -(max_players + 20001) is a ship lost today; it becomes -(max_players + 1).
  const Mark marks[] = {{-20006, -6}, {-20000, -20000}, {-20000.5f, -1}, {-19999.5f, -20000}};
  for (int slot = 1; slot <= 4; ++slot) {
    PlayerRecord p = Ship("Player " + std::to_string(slot), 1);
    p.fighters = marks[slot - 1].fighters;
    SetPlayer(slot, p);
  }
  game_.AddPlayer(5, "Newcomer", "Fresh");  // bytes 97-98 are two blanks
  // Makes sure the blanks are there before the run; without them the check for zero bytes below
  // would prove nothing.
  ASSERT_EQ(PlayerRaw(5)[96], 0x20);
  RunMaintenance();
  for (int slot = 1; slot <= 4; ++slot) {
    EXPECT_EQ(Player(slot).fighters, marks[slot - 1].after) << "from " << marks[slot - 1].fighters;
  }
  const PlayerBytes fresh = PlayerRaw(5);
  // Two blanks in the upper bytes of the single make a tiny positive number, which floors to 0 and
  // is written back as four zero bytes.
  EXPECT_EQ((std::array<uint8_t, 4>{fresh[94], fresh[95], fresh[96], fresh[97]}), (std::array<uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(Player(5).fuel, 100000);
}

TEST_F(Maintenance, FreeSlotIsLeftByteForByte) {
  PlayerBytes odd;
  for (std::size_t i = 0; i < odd.size(); ++i) odd[i] = static_cast<uint8_t>(0x80 + 3 * i);
  // A name starting with '*' marks the slot as free. The cloak and sector set below would draw the
  // run into charging or listing this ship if it overlooked the mark.
  odd[0] = '*';
  odd[108] = 0xFF;  // cloak_state -1 ...
  odd[109] = 0xFF;
  odd[62] = 3;      // ... in sector 3
  odd[63] = 0;
  SetPlayerRaw(2, odd);
  const SectorBytes three = SectorRaw(3);
  DORPCH.today = kTenthDay;
  RunMaintenance();
  EXPECT_EQ(PlayerRaw(2), odd);
  EXPECT_EQ(SectorRaw(3), three);
}

TEST_F(Maintenance, CloakIsPaidForWhileTheFuelLasts) {
  // Class 1 with 150000 grams: 150000 + 50000 = 200000, exactly the cost.
  SetPlayer(1, Cloaked(4, 150000));
  const SectorBytes four = SectorRaw(4);
  RunMaintenance();
  // The day's fuel is added before the cost is checked, since 150000 alone would not cover 200000.
  // Having exactly the cost is enough, and the ship stays hidden and unlisted.
  EXPECT_EQ(Player(1).fuel, 0);
  EXPECT_EQ(Player(1).equipment(store::cloak_state), -1);
  EXPECT_EQ(Player(1).sector, 4);
  EXPECT_EQ(SectorRaw(4), four);
}

TEST_F(Maintenance, CloakThatCannotBePaidListsTheShipInItsOwnSector) {
  SetPlayer(1, Cloaked(4, 100));
  SectorRecord four = Sector(4);
  four.occupants.items = {3, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  SetSector(4, four);
  DORPCH.days_passed = 2;  // cost 400000, fuel 100100
  RunMaintenance();
  // Two days add 100000 to the 100 grams, and the unpaid cost takes nothing away: the cloak goes
  // off instead of the fuel going below 0.
  EXPECT_EQ(Player(1).fuel, 100100);
  EXPECT_EQ(Player(1).equipment(store::cloak_state), 1);
  EXPECT_EQ(Player(1).sector, 4);
  // The ship takes the first free place, the second here, and the entries around it do not move.
  EXPECT_EQ(Sector(4).occupants.items, (std::array<int16_t, 12>{3, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// An entry naming no player slot is a free place, whether or not other
// sectors have room.
TEST_F(Maintenance, CloakSwitchingOffTakesAPlaceHoldingADamagedEntry) {
  // With five slots, the valid entries are 1 to 5. Each number here lies outside that range,
  // including 6 and 7 from the two sums.
  const std::array<int16_t, 12> damaged = {99, -5, GameFolder::kPlayers + 1, -1, 32767, -32768,
                                           GameFolder::kPlayers + 2, 1000, -2, 6, 7, 8};
  for (const bool whole_galaxy : {false, true}) {
    SCOPED_TRACE(whole_galaxy ? "every sector damaged" : "only the ship's sector damaged");
    for (int s = 1; s <= GameFolder::kSectors; ++s) {
      SectorRecord r = Sector(s);
      if (s == 4 || whole_galaxy) r.occupants.items = damaged;
      SetSector(s, r);
    }
    // The pass before left the cloak off and changed the fuel, so the ship has to be put back.
    SetPlayer(1, Cloaked(4, 100));
    RunMaintenance();
    EXPECT_EQ(Player(1).sector, 4);
    EXPECT_EQ(Player(1).equipment(store::cloak_state), 1);
    std::array<int16_t, 12> expected = damaged;
    expected[0] = 1;
    EXPECT_EQ(Sector(4).occupants.items, expected) << "the first damaged entry taken, the rest left";
  }
}

TEST_F(Maintenance, CloakSwitchingOffInAFullSectorMovesTheShipToTheFirstRandomSectorWithRoom) {
  // Sector 4 and the first sector drawn are full, so the ship goes on drawing.
  const std::vector<int> draws = Draws(40);
  // If the first draw happens to be sector 4, the set holds one sector, and the search below still
  // finds the right answer.
  std::set<int> full = {4, draws[0]};
  for (int s : full) FillSector(s);
  int expected = 0;
  for (int d : draws) {
    if (!full.count(d)) {
      expected = d;
      break;
    }
  }
  // Stops the test if all 40 draws hit full sectors, as there would then be no sector to expect.
  ASSERT_NE(expected, 0);
  SetPlayer(1, Cloaked(4));
  RunMaintenance();
  EXPECT_EQ(Player(1).sector, expected);
  EXPECT_EQ(Player(1).equipment(store::cloak_state), 1);
  EXPECT_EQ(Player(1).fuel, 100000);  // kept: nothing is charged
  EXPECT_EQ(Sector(expected).occupants(1), 1);
  // An empty second place shows that the ship was listed there once.
  EXPECT_EQ(Sector(expected).occupants(2), 0);
}

// With no place to list the ship, switching the cloak off would leave it visible but in no list.
// The run therefore keeps cloak and sector as they are.
TEST_F(Maintenance, CloakStaysOnWhenTheWholeGalaxyIsFull) {
  for (int s = 1; s <= GameFolder::kSectors; ++s) FillSector(s);
  std::vector<Table<int16_t, 12>> before;
  for (int s = 1; s <= GameFolder::kSectors; ++s) before.push_back(Sector(s).occupants);
  SetPlayer(1, Cloaked(4, 100));
  RunMaintenance();
  EXPECT_EQ(Player(1).sector, 4);
  EXPECT_EQ(Player(1).equipment(store::cloak_state), -1);
  EXPECT_EQ(Player(1).fuel, 50100);  // the day's fuel, nothing charged
  for (int s = 1; s <= GameFolder::kSectors; ++s) EXPECT_EQ(Sector(s).occupants, before[static_cast<std::size_t>(s - 1)]);
}

// A cloak switched on whose ship is still listed (its sector's write failed
// at Quit): switching it off counts that listing as the ship's place, in a
// full sector too, and lists the ship nowhere else.
TEST_F(Maintenance, CloakSwitchingOffKeepsAListingTheShipHasAlready) {
  struct Case {
    const char* what;
    int listed_in;                       // the sector listing slot 1 at place 7
    bool full;                           // that sector's other places all taken
  };
  for (const Case& c : {Case{"its own sector", 4, false}, Case{"its own full sector", 4, true},
                        Case{"another sector", 6, false}, Case{"another full sector", 6, true}}) {
    SCOPED_TRACE(c.what);
    // Each case starts from the original galaxy, because the run before it has changed the goods
    // and this test the lists.
    for (int s = 1; s <= GameFolder::kSectors; ++s) SetSector(s, GameFolder::Sector(s));
    if (c.full) FillSector(c.listed_in);
    SectorRecord r = Sector(c.listed_in);
    // Has to follow FillSector, which would overwrite place 7. In the cases that are not full the
    // earlier places are open, so a second listing would show up as a change.
    r.occupants(7) = 1;
    SetSector(c.listed_in, r);
    std::vector<Table<int16_t, 12>> before;
    for (int s = 1; s <= GameFolder::kSectors; ++s) before.push_back(Sector(s).occupants);
    SetPlayer(1, Cloaked(4, 100));
    RunMaintenance();
    EXPECT_EQ(Player(1).equipment(store::cloak_state), 1);
    // With the listing in sector 6, the ship's record moves from 4 to 6. The record follows the
    // list, and the lists themselves stay as they were.
    EXPECT_EQ(Player(1).sector, c.listed_in) << "the record names the sector listing the ship";
    EXPECT_EQ(Player(1).fuel, 50100);
    for (int s = 1; s <= GameFolder::kSectors; ++s) {
      EXPECT_EQ(Sector(s).occupants, before[static_cast<std::size_t>(s - 1)]) << "sector " << s;
    }
  }
}

// Sector 0 lies outside 1..10, so there is no own sector to try and the first draw decides.
TEST_F(Maintenance, CloakedShipWithASectorOutsideTheGalaxyIsListedInARandomSector) {
  SetPlayer(1, Cloaked(0));
  RunMaintenance();
  const int expected = Draws(1)[0];
  EXPECT_EQ(Player(1).sector, expected);
  EXPECT_EQ(Sector(expected).occupants(1), 1);
}

// Ship lists on the tenth day: sector 3 lists every kind of entry.
class TenthDay : public Maintenance {
 protected:
  // The list in sector 3 mixes a live ship, one that has moved, one lost, a free slot, a ship
  // about to be floored to -1, two numbers that name no slot, and a repeat of slot 1. The day
  // stays the plain one until a test changes it.
  TenthDay() {
    PlayerRecord here = Ship("Here", 3);
    SetPlayer(1, here);
    SetPlayer(2, Ship("Moved on", 5));
    PlayerRecord lost = Ship("Lost", 3);
    lost.fighters = -1;
    SetPlayer(3, lost);
    // Slot 4 is free; what else the record holds (here a ship in sector 3) does not count.
    PlayerRecord left = Ship("*Left", 3);
    SetPlayer(4, left);
    PlayerRecord half = Ship("Half", 3);
    half.fighters = -0.5f;
    SetPlayer(5, half);
    SectorRecord three = Sector(3);
    three.occupants.items = {1, 2, 3, 4, 5, 99, -2, 0, 1, 0, 0, 0};
    SetSector(3, three);
    SectorRecord five = Sector(5);
    five.occupants(1) = 2;
    SetSector(5, five);
  }
};

TEST_F(TenthDay, ListsKeepOnlyLiveShipsThatAreThere) {
  DORPCH.today = kTenthDay;
  RunMaintenance();
  // The ship pass, which comes first, floors fighters -0.5 to -1, and a ship
  // with -1 is taken off the list.
  EXPECT_EQ(Player(5).fighters, -1);
  // Slot 1 is listed at places 1 and 9: the first is kept, the second goes.
  EXPECT_EQ(Sector(3).occupants.items, (std::array<int16_t, 12>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Sector(5).occupants(1), 2);
}

TEST_F(TenthDay, OtherDaysLeaveTheListsAlone) {
  const auto before = Sector(3).occupants;
  DORPCH.today = kPlainDay;
  RunMaintenance();
  EXPECT_EQ(Sector(3).occupants, before);
}

// The strike turns the field's fuel negative: 500 becomes -500, and -300 stays. No ship is cloaked
// here, so the run's first draw is the one that picks the sector.
TEST_F(Maintenance, EnergyVampireGetsIntoTheFieldOfOneRandomSector) {
  const int drawn = Draws(1)[0];
  const float fuels[] = {500, 0, -300};
  for (float fuel : fuels) {
    SCOPED_TRACE(::testing::Message() << "stasis_fuel " << fuel);
    for (int s = 1; s <= GameFolder::kSectors; ++s) {
      SectorRecord r = GameFolder::Sector(s);
      r.stasis_owner = 2;
      r.stasis_fuel = fuel;
      // A first rate of 0 stops the goods from growing, so that whole records can be compared byte
      // for byte.
      r.port_restock.items = {0, 0, 0, 0};  // nothing else changes
      r.planet_production.items = {0, 0, 0, 0};
      SetSector(s, r);
    }
    std::vector<SectorBytes> before;
    for (int s = 1; s <= GameFolder::kSectors; ++s) before.push_back(SectorRaw(s));
    DORPCH.today = kTenthDay;
    RunMaintenance();
    for (int s = 1; s <= GameFolder::kSectors; ++s) {
      if (s == drawn) {
        EXPECT_EQ(Sector(s).stasis_fuel, -std::fabs(fuel));
      } else {
        EXPECT_EQ(SectorRaw(s), before[static_cast<std::size_t>(s - 1)]) << "sector " << s;
      }
    }
    if (fuel <= 0) {
      // The comparison by value above would accept -0 for 0; comparing the bytes also shows that a
      // field with nothing to lose is stored as before.
      EXPECT_EQ(SectorRaw(drawn), before[static_cast<std::size_t>(drawn - 1)]) << "a field holding 0 or less stays";
    }
  }
}

TEST_F(Maintenance, EnergyVampireFindsNoFieldInASectorWithoutOne) {
  SectorRecord r = Sector(Draws(1)[0]);
  // An owner of 0 means there is no field, so the 500 left in stasis_fuel must not be turned
  // negative even in the sector drawn.
  r.stasis_owner = 0;
  r.stasis_fuel = 500;
  SetSector(Draws(1)[0], r);
  DORPCH.today = kTenthDay;
  RunMaintenance();
  EXPECT_EQ(Sector(Draws(1)[0]).stasis_fuel, 500);
}

TEST_F(Maintenance, FileFailuresAreRunErrorsAndWhatWasWrittenStays) {
  // Sectors 1 to 10 can be read and the next one cannot, so the run fails partway through the
  // galaxy file.
  DORPCH.sector_count = 12;  // the file holds 10 sectors
  try {
    RunMaintenance();
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), kBadRecordNumber);
    EXPECT_NE(std::string(e.what()).find("galmap.fil"), std::string::npos) << e.what();
  }
  // Nothing is rolled back: sector 6 was handled before the failure and keeps its day of growth.
  // This has to be checked before the second run below, which would let it grow again.
  EXPECT_EQ(Sector(6).planet_goods.items, (std::array<int16_t, 4>{60, 48, 36, 24}));

  DORPCH.sector_count = GameFolder::kSectors;
  // -1 is not a valid descriptor, so the first access to the players fails with another code and
  // an error text that names that file.
  GRIDS.players_fd = -1;
  try {
    RunMaintenance();
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), kFileAccess);
    EXPECT_NE(std::string(e.what()).find("players.fil"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace kx::kxlib
