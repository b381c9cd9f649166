// The special options: Rebel (the strength, the cruiser's escort), the
// Crystal Vortex from the sector description, the RamScoop and its pause,
// the path finder through kxlib (checked against the plain enumeration),
// mail-order fighters and the list of the other players with its pages.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "door/door.h"
#include "game/arrival.h"
#include "game/crystal_vortex.h"
#include "game/game_state.h"
#include "game/kxlib_binding.h"
#include "game/menus.h"
#include "game/player_list.h"
#include "game/rebellion.h"
#include "game/ship_services.h"
#include "game/start_up.h"
#include "store/codec.h"
#include "store/game_files.h"
#include "store/numbers.h"
#include "store/random.h"
#include "tests/game_fixture.h"
#include "tests/move_warp_helpers.h"
#include "tests/path_finder_oracle.h"

namespace kx::testing {
namespace {

using Lines = std::vector<std::string>;

const std::string kMainPrompt = "Option (H=help)? ";
const std::string kAdvancedPrompt = "Option:? ";
const std::string kHitReturn = "Hit <RETURN> to continue...";
constexpr int kWhite = 7;
constexpr int kCyan = 6;

class SpecialsTest : public GameTest {
 protected:
  // Plays from first with the generator seeded; the window lines of the play.
  Lines PlayFrom(game::Step first, uint64_t seed = 1) { return PlayLines(first, seed); }
  // Makes the galaxy's files hold sectors sectors and players slots (new
  // sectors empty, new slots free), reopened as a call has them.
  void Resize(int sectors, int players) {
    game::CloseGalaxyFiles();
    {
      store::RecordFile galmap = store::RecordFile::Open(store::kSectorFile, store::SectorRecord::kLength,
                                                         store::Access::kReadWrite, game.folder());
      for (int s = galmap.RecordCount() + 1; s <= sectors; ++s) galmap.Write(s, store::SectorRecord{});
      store::RecordFile slots = store::RecordFile::Open(store::kPlayerFile, store::PlayerRecord::kLength,
                                                        store::Access::kReadWrite, game.folder());
      for (int p = slots.RecordCount() + 1; p <= players; ++p) slots.Write(p, store::FreePlayerRecord());
    }
    sector_count = static_cast<int16_t>(sectors);
    max_players = static_cast<int16_t>(players);
    game::OpenGalaxyFiles(game.folder());
    Reload();
  }
};

// ===================== Rebel =====================

const std::string kRebelSure = "You have selected the Rebel option... are you sure you wish to rebel (y/N)? ";
const std::string kRebelPositive = "Are you positive?  This is irreversible... It's 'To The Death' (y/N)? ";
const Lines kWarning = {
    "****  WARNING      WARNING     WARNING  ****",
    "The Imperial Fleet has been alerted to the presence of a Rebel in the",
    "Galaxy...  The Empire will not lend itself to an easy death... The Imperial",
    "Star Cruiser 'Armageddon' has been launched, and will seek out and destroy",
    "this pathetic attempt to undermine our benevolent rule..  Prepare to die,",
    store::FixedText("Test Caller", 24),
};

using RebelTest = SpecialsTest;

struct RefusalCase {
  const char* name;
  float rebel_strength;
  std::string answers;
  Lines lines;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RebelRefusedTest : public RebelTest, public ::testing::WithParamInterface<RefusalCase> {};

// A rebel is refused; a no to either question (the empty answer too) goes
// back; the player's record stays as it was.
TEST_P(RebelRefusedTest, ChangesNothing) {
  const RefusalCase& c = GetParam();
  game::rebel_strength = c.rebel_strength;
  Save();
  const store::PlayerRecord before = game.ReadPlayer(kSlot);
  for (const char ch : c.answers) w.caller.input.push_back(static_cast<uint8_t>(ch));
  EXPECT_EQ(PlayFrom({game::RebelCommand}), c.lines);
  EXPECT_EQ(game.ReadPlayer(kSlot), before);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RebelRefusedTest,
    ::testing::Values(
        RefusalCase{"AlreadyRebelled", 5, "", {"You have already rebelled..  You cannot 'un-rebel'..", kAdvancedPrompt}},
        RefusalCase{"EmptyFirst", 0, "\r", {kRebelSure, kAdvancedPrompt}},
        RefusalCase{"EmptySecond", 0, "y\r\r", {kRebelSure + "y", kRebelPositive, kAdvancedPrompt}},
        RefusalCase{"NoSecond", 0, "Yes\rno\r", {kRebelSure + "Yes", kRebelPositive + "no", kAdvancedPrompt}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The strength counts the gold, 300 a fighter on board, the player's stasis
// gold of this sector only, and 300 a fighter of the player's own groups and
// of every Chameleon group, whoever owns it; the escort is the strength per
// sector x 200, at least 2000; the cruiser starts in a random sector. All on
// file, then the six White lines, the pause and the main menu.
TEST_F(RebelTest, StrengthEscortAndWarning) {
  game.AddPlayer(2, "Other Owner", "Other Ship");
  EditSector(1, [](store::SectorRecord& r) {
    r.stasis_owner = kSlot;
    r.stasis_gold = 600;
  });
  EditSector(2, [](store::SectorRecord& r) {  // the own stasis field elsewhere: not counted
    r.stasis_owner = kSlot;
    r.stasis_gold = 90000;
  });
  const auto group = [&](int s, int16_t owner, float count, int16_t pattern) {
    EditSector(s, [&](store::SectorRecord& r) {
      r.fighter_owner = owner;
      r.fighter_count = count;
      r.attack_pattern = pattern;
    });
  };
  group(3, kSlot, 10, game::kNormalFighters);   // counted
  group(4, 2, 20, game::kChameleon);            // another owner's Chameleons: counted
  group(5, 2, 40, game::kNormalFighters);       // not counted
  group(6, 2, 80, game::kBerserker);            // not counted
  group(7, kSlot, 1, game::kBerserker);         // the own Berserkers: counted
  Reload();
  w.Type("y\r").Type("y\r").Type("\r").Type("\r");
  const Lines lines = PlayFrom({game::RebelCommand}, 3);
  // 5100 + 100 x 300 + 600 + (10 + 20 + 1) x 300 = 45000
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.rebel_strength, 150);
  EXPECT_EQ(p.imperial_berserkers, 3000) << "150 / 10 x 200";
  Random draws(3);
  EXPECT_EQ(p.cruiser_sector, static_cast<int16_t>(draws.Rnd() * 10) + 1);
  Lines expected = {kRebelSure + "y", kRebelPositive + "y",
                    "OK.. You asked for it... standby while Imperial forces are located.."};
  expected.push_back(kWarning[0]);
  expected.push_back(kHitReturn);
  expected.insert(expected.end(), kWarning.begin() + 1, kWarning.end());
  expected.insert(expected.end(), {kHitReturn, kMainPrompt});
  EXPECT_EQ(lines, expected);
  const int name_row = CallerRowOf("Test Caller");
  ASSERT_NE(name_row, 0);
  EXPECT_EQ(w.caller.ColourAt(name_row, 1), kWhite);
  EXPECT_EQ(w.caller.ColourAt(name_row - 1, 1), kWhite);
  EXPECT_EQ(w.caller.Row(11), "<H>elp    <M>ove    <I>nfo  <F>ighters") << "the main menu box";
}

// The warning's lines are on the screen at their pauses: the heading at the
// first, the five lines after it at the second.
class RebelPauseTest : public RebelTest, public ::testing::WithParamInterface<int> {};

TEST_P(RebelPauseTest, EveryWarningLineIsOnScreenAtItsPause) {
  const int pause = GetParam();
  w.Type("y\r").Type("y\r");
  if (pause == 2) w.Type("\r");
  PlayFrom({game::RebelCommand}, 3);
  EXPECT_EQ(Count(w.caller.bytes, kHitReturn), pause);
  const std::size_t first = pause == 1 ? 0 : 1;
  const std::size_t last = pause == 1 ? 0 : kWarning.size() - 1;
  for (std::size_t k = first; k <= last; ++k) EXPECT_NE(CallerRowOf(TrimRight(kWarning[k])), 0) << "line " << k + 1;
}

INSTANTIATE_TEST_SUITE_P(Pauses, RebelPauseTest, ::testing::Values(1, 2));

struct EscortCase {
  int sectors;
  float escort;
};
void PrintTo(const EscortCase& c, std::ostream* os) { *os << c.sectors << " sectors"; }

class EscortTest : public RebelTest, public ::testing::WithParamInterface<EscortCase> {};

// A strength of 1000: 10000 Berserkers in 20 sectors; in 1000 sectors the
// 200 are raised to 2000.
TEST_P(EscortTest, EscortBySectorCount) {
  const EscortCase& c = GetParam();
  Resize(c.sectors, GameFolder::kPlayers);
  game::gold = 270000;  // + 100 fighters x 300 = 300000
  Save();
  w.Type("y\r").Type("y\r").Type("\r");
  PlayFrom({game::RebelCommand}, 11);
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.rebel_strength, 1000);
  EXPECT_EQ(p.imperial_berserkers, c.escort);
  Random draws(11);
  EXPECT_EQ(p.cruiser_sector, static_cast<int16_t>(draws.Rnd() * c.sectors) + 1);
}

INSTANTIATE_TEST_SUITE_P(Galaxies, EscortTest, ::testing::Values(EscortCase{20, 10000}, EscortCase{1000, 2000}));

// ===================== The Crystal Vortex =====================

const std::string kVortexAsk = "You have discovered the Crystal Vortex!!  Enter it (Y/n)? ";
const std::string kEntering = "Stand by....  Entering vortex....";
const std::string kSurvive = "You survive the gravitational forces of the vortex..";
const std::string kRipped = "The vortex has ripped your hull apart...  your ship is destroyed.";

// Where a fresh generator of seed puts the vortex next.
int16_t NextVortex(Random& r) { return static_cast<int16_t>(r.Rnd() * GameFolder::kSectors) + 1; }
int HullDraw(Random& r) { return static_cast<int>(r.Rnd() * 15); }

class VortexTest : public SpecialsTest {
 protected:
  // The ship finds the vortex in sector 1 with the given hull.
  void Discover(int16_t hull) {
    game::hull_colour = hull;
    Save();
    Reload();
    game::vortex_sector = 1;
  }
};

class VortexDeclinedTest : public VortexTest, public ::testing::WithParamInterface<std::string> {};

// Not entered (an empty answer too, despite the capital Y): the vortex moves
// all the same, the hull stays, the sector is described.
TEST_P(VortexDeclinedTest, MovesTheVortexAndDescribesTheSector) {
  const std::string answer = GetParam();
  Discover(game::kSilverHull);
  const uint64_t seed = SeedWhere([](Random& r) { return NextVortex(r) != 1; });
  Random draws(seed);
  const int16_t moved = NextVortex(draws);
  w.Type(answer + "\r");
  EXPECT_EQ(PlayFrom({game::DescribeSector}, seed), (Lines{kVortexAsk + answer, kMainPrompt}));
  EXPECT_EQ(game::vortex_sector, moved);
  EXPECT_EQ(game.ReadPlayer(kSlot).hull_colour, game::kSilverHull);
  EXPECT_EQ(w.caller.Row(1).substr(7, 2), " 1") << "the sector is described";
  EXPECT_EQ(w.caller.ColourAt(17, 1), kCyan) << "the question is Cyan";
}

INSTANTIATE_TEST_SUITE_P(Answers, VortexDeclinedTest, ::testing::Values("", "n", "x"));

struct HullCase {
  const char* name;
  int draw;
  Lines tail;     // after the survival line
  float armor, fuel, gold;
};
void PrintTo(const HullCase& c, std::ostream* os) { *os << c.name; }

class VortexHullTest : public VortexTest, public ::testing::WithParamInterface<HullCase> {};

// An entered vortex replaces the hull by the draw; the Gold hull adds 500
// armor, the Orange doubles the fuel, the Shining the gold; saved; a normal
// hull goes on without a pause.
TEST_P(VortexHullTest, EnteredGivesTheDrawnHull) {
  const HullCase& c = GetParam();
  Discover(game::kBlackHull);
  const uint64_t seed = SeedWhere([&](Random& r) { return NextVortex(r) != 1 && HullDraw(r) == c.draw; });
  w.Type("y\r");
  if (c.tail.back() == kHitReturn) w.Type("\r");
  const Lines lines = PlayFrom({game::DescribeSector}, seed);
  Lines expected = {kVortexAsk + "y", kEntering, kSurvive};
  expected.insert(expected.end(), c.tail.begin(), c.tail.end());
  expected.push_back(kMainPrompt);
  EXPECT_EQ(lines, expected);
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.hull_colour, c.draw);
  EXPECT_EQ(p.armor, c.armor);
  EXPECT_EQ(p.fuel, c.fuel);
  EXPECT_EQ(p.gold, c.gold);
}

std::string Crystal(const char* name) {
  return std::string("Your hull has been crystallized... You now have a ") + name + " crystal hull...";
}

INSTANTIATE_TEST_SUITE_P(
    Draws, VortexHullTest,
    ::testing::Values(HullCase{"Normal", 0, {"You have a normal hull."}, 0, 50000, 5100},
                      HullCase{"Black", 1, {Crystal("Black"), kHitReturn}, 0, 50000, 5100},
                      HullCase{"Gold", 5, {Crystal("Gold"), kHitReturn}, 500, 50000, 5100},
                      HullCase{"Smoky", 7, {Crystal("Smoky"), kHitReturn}, 0, 50000, 5100},
                      HullCase{"Orange", 11, {Crystal("Orange"), kHitReturn}, 0, 100000, 5100},
                      HullCase{"Shining", 12, {Crystal("Shining"), kHitReturn}, 0, 50000, 10200}),
    [](const ::testing::TestParamInfo<HullCase>& info) { return std::string(info.param.name); });

class VortexLossTest : public VortexTest, public ::testing::WithParamInterface<int> {};

// Draws of 13 and 14 destroy the ship: the loss is on file and the game ends.
TEST_P(VortexLossTest, DestroysTheShip) {
  const int draw = GetParam();
  Discover(0);
  const uint64_t seed = SeedWhere([&](Random& r) { return NextVortex(r) != 1 && HullDraw(r) == draw; });
  w.Type("y\r").Type("\r");
  const Lines lines = PlayFrom({game::DescribeSector}, seed);
  EXPECT_EQ(lines, (Lines{kVortexAsk + "y", kEntering, kRipped, "    B  O  O  M   !!!", kHitReturn,
                          "Thanks for playing Kestrava 5.0", "", "Now Exiting Kestrava..."}));
  EXPECT_LT(game.ReadPlayer(kSlot).fighters, 0) << "destroyed on file";
  EXPECT_FALSE(Lists(game.ReadSector(1), kSlot));
}

INSTANTIATE_TEST_SUITE_P(Draws, VortexLossTest, ::testing::Values(13, 14));

// Orange twice doubles the fuel twice: the vortex may move back into the
// same sector and be found again at once.
TEST_F(VortexTest, OrangeTwiceDoublesTheFuelTwice) {
  Discover(0);
  const uint64_t seed = SeedWhere([](Random& r) {
    return NextVortex(r) == 1 && HullDraw(r) == 11 && NextVortex(r) != 1 && HullDraw(r) == 11;
  });
  w.Type("y\r").Type("\r").Type("y\r").Type("\r");
  const Lines lines = PlayFrom({game::DescribeSector}, seed);
  EXPECT_EQ(Count(w.caller.bytes, Crystal("Orange")), 2);
  EXPECT_EQ(game.ReadPlayer(kSlot).fuel, 200000);
  EXPECT_EQ(lines.back(), kMainPrompt);
}

// ===================== The RamScoop =====================

using RamScoopTest = SpecialsTest;

std::string ScoopAsk(double fuel) { return "Fuel: " + NumText(fuel) + "  Energize scoop (y/N)? "; }
std::string Recovered(double y) { return NumText(y) + " grams of fuel recovered..."; }

struct ScoopRefusal {
  const char* name;
  int16_t gear;
  float fuel;
  std::string message;
};
void PrintTo(const ScoopRefusal& c, std::ostream* os) { *os << c.name; }

class ScoopRefusedTest : public RamScoopTest, public ::testing::WithParamInterface<ScoopRefusal> {};

// Without the RamScoop, or with less than 1000 grams, nothing happens.
TEST_P(ScoopRefusedTest, BackToTheAdvancedPrompt) {
  const ScoopRefusal& c = GetParam();
  game::equipment(game::kStasisGear) = c.gear;
  game::fuel = c.fuel;
  EXPECT_EQ(PlayFrom({game::RamScoopCommand}), (Lines{c.message, kAdvancedPrompt}));
  EXPECT_EQ(game::fuel, c.fuel);
  EXPECT_TRUE(w.clock.sleeps.empty());
}

INSTANTIATE_TEST_SUITE_P(Ships, ScoopRefusedTest,
                         ::testing::Values(ScoopRefusal{"StasisFieldOnly", 1, 50000, "You have no RamScoop.."},
                                           ScoopRefusal{"NoGear", 0, 50000, "You have no RamScoop.."},
                                           ScoopRefusal{"LowFuel", 2, 999, "Not enough fuel to power field.."}),
                         [](const ::testing::TestParamInfo<ScoopRefusal>& info) { return std::string(info.param.name); });

struct ScoopCase {
  const char* name;
  bool rare;  // the first draw gives the limit of 3300
};
void PrintTo(const ScoopCase& c, std::ostream* os) { *os << c.name; }

class ScoopTest : public RamScoopTest, public ::testing::WithParamInterface<ScoopCase> {};

// Each scoop uses 1000 grams for INT(RND x limit), after a short pause of the
// clock; the limit, 2300 or rarely 3300, holds for every scoop of the use.
// Each scoop's fuel is on file at once, so a Redo (which reads the saved
// record) cannot take back a scoop that recovered little.
TEST_P(ScoopTest, ScoopsUntilNo) {
  const ScoopCase& c = GetParam();
  game::equipment(game::kStasisGear) = 2;
  Save();
  // Seeds whose second draw recovers more than 2300 grams could with 3300.
  const uint64_t seed = SeedWhere([&](Random& r) { return (r.Rnd() < 0.02) == c.rare && r.Rnd() * 3300 >= 2300; });
  Random draws(seed);
  const float limit = draws.Rnd() < 0.02 ? 3300 : 2300;
  const float y1 = std::floor(static_cast<float>(draws.Rnd()) * limit);
  const float y2 = std::floor(static_cast<float>(draws.Rnd()) * limit);
  w.Type("y\r").Type("Y\r").Type("n\r");
  const double start = w.clock.seconds;
  const Lines lines = PlayFrom({game::RamScoopCommand}, seed);
  const float after1 = 50000 + y1 - 1000;
  EXPECT_EQ(lines, (Lines{ScoopAsk(50000) + "y", Recovered(y1), ScoopAsk(after1) + "Y", Recovered(y2),
                          ScoopAsk(after1 + y2 - 1000) + "n", kAdvancedPrompt}));
  EXPECT_EQ(game::fuel, after1 + y2 - 1000);
  EXPECT_EQ(game.ReadPlayer(kSlot).fuel, after1 + y2 - 1000) << "saved at each scoop";
  ASSERT_EQ(w.clock.sleeps.size(), 2u);
  for (const double s : w.clock.sleeps) {
    EXPECT_GT(s, 0);
    EXPECT_LT(s, 1);
  }
  EXPECT_GE(w.clock.seconds - start, w.clock.sleeps[0] + w.clock.sleeps[1]);
}

INSTANTIATE_TEST_SUITE_P(Limits, ScoopTest,
                         ::testing::Values(ScoopCase{"Usual", false}, ScoopCase{"Rare", true}),
                         [](const ::testing::TestParamInfo<ScoopCase>& info) { return std::string(info.param.name); });

// The scoops stop by themselves once less than 1000 grams are left.
TEST_F(RamScoopTest, StopsBelowAThousandGrams) {
  game::equipment(game::kStasisGear) = 2;
  game::fuel = 1500;
  const uint64_t seed = SeedWhere([](Random& r) { return r.Rnd() >= 0.02 && r.Rnd() * 2300 < 400; });
  Random draws(seed);
  draws.Rnd();
  const float y = std::floor(static_cast<float>(draws.Rnd()) * 2300);
  w.Type("y\r");
  const Lines lines = PlayFrom({game::RamScoopCommand}, seed);
  EXPECT_EQ(lines, (Lines{ScoopAsk(1500) + "y", Recovered(y), "Not enough fuel to power field..", kAdvancedPrompt}));
}

// ===================== The path finder =====================

class PathFinderTest : public SpecialsTest {
 protected:
  void SetUp() override {
    SpecialsTest::SetUp();
    static const game::KxlibBinding kxlib = game::KxlibBinding::LoadFrom(KXLIB_PATH);
    game::PrepareStartUp("COM1", kxlib);
  }
  // The connection table in memory as the oracle takes it.
  static std::vector<std::array<int16_t, 6>> Links() {
    std::vector<std::array<int16_t, 6>> links;
    for (int s = 1; s <= sector_count; ++s) {
      std::array<int16_t, 6> row{};
      for (int j = 1; j <= 6; ++j) row[static_cast<std::size_t>(j - 1)] = connections(s)(j);
      links.push_back(row);
    }
    return links;
  }
  // The line the path finder shows for route from s.
  static std::string RouteText(int s, const std::vector<int>& route) {
    if (route.empty()) return "Beyond current range..";
    std::string text = "Path found: " + NumText(s);
    for (const int x : route) text += "-" + NumText(x);
    return text;
  }
};

const std::string kWhere = "Where do you want to go? ";

struct TargetCase {
  const char* name;
  std::string answers;  // typed, each ended by a return
  Lines lines;
  bool searched;
};
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class PathTargetTest : public PathFinderTest, public ::testing::WithParamInterface<TargetCase> {};

// The target is rounded half to even and asked for again until it is a
// sector of the galaxy; the own sector and a neighbour are answered without
// a search; any other target is searched, its line shown before the pause.
TEST_P(PathTargetTest, AnswersTheTarget) {
  const TargetCase& c = GetParam();
  GAME.path(1) = 77;  // a search rewrites the route
  for (const char ch : c.answers) w.caller.input.push_back(static_cast<uint8_t>(ch));
  const Lines lines = PlayFrom({game::PathFinderCommand});
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(GAME.path(1) != 77, c.searched);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, PathTargetTest,
    ::testing::Values(
        TargetCase{"OwnSector", "1\r", {kWhere + "1", "You are there...", kAdvancedPrompt}, false},
        TargetCase{"Connection", "3\r", {kWhere + "3", "Check the connection list...", kAdvancedPrompt}, false},
        TargetCase{"HalfRoundsToEvenConnection", "3.5\r",
                   {kWhere + "3.5", "Check the connection list...", kAdvancedPrompt}, false},
        TargetCase{"HalfRoundsDown", "8.5\r\r", {kWhere + "8.5", "Path found:  1- 4- 8", kHitReturn, kAdvancedPrompt},
                   true},
        TargetCase{"ThreeJumps", "9\r\r", {kWhere + "9", "Path found:  1- 2- 5- 9", kHitReturn, kAdvancedPrompt},
                   true},
        TargetCase{"OutOfRangeAskedAgain", "0\r\r11\rabc\r-3\r.4\r10.6\r6\r\r",
                   {kWhere + "0", kWhere, kWhere + "11", kWhere + "abc", kWhere + "-3", kWhere + ".4",
                    kWhere + "10.6", kWhere + "6", "Path found:  1- 3- 6", kHitReturn, kAdvancedPrompt},
                   true}),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

// A line of ten sectors: sector 9 is eight jumps from sector 1, sector 10
// nine, beyond the range; both answers as the plain enumeration finds them.
TEST_F(PathFinderTest, EightJumpsAwayAndBeyond) {
  for (int s = 1; s <= sector_count; ++s) {
    for (int j = 1; j <= 6; ++j) connections(s)(j) = static_cast<int16_t>(s);
    if (s > 1) connections(s)(1) = static_cast<int16_t>(s - 1);
    if (s < sector_count) connections(s)(2) = static_cast<int16_t>(s + 1);
  }
  const std::vector<int> route9 = EnumeratedRoute(Links(), 1, 9);
  ASSERT_EQ(route9, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9}));
  ASSERT_TRUE(EnumeratedRoute(Links(), 1, 10).empty());
  w.Type("P\r").Type("9\r").Type("\r").Type("P\r").Type("10\r").Type("\r");
  const Lines lines = PlayFrom({game::AdvancedPrompt});
  EXPECT_EQ(lines, (Lines{kAdvancedPrompt + "P", kWhere + "9", RouteText(1, route9), kHitReturn, kAdvancedPrompt + "P",
                          kWhere + "10", "Beyond current range..", kHitReturn, kAdvancedPrompt}));
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(GAME.path(k), 0) << "no route: all 0";
}

class EveryRouteTest : public PathFinderTest, public ::testing::WithParamInterface<int> {};

// From each sector of the test galaxy to every target the search is asked
// for, the route shown is the plain enumeration's.
TEST_P(EveryRouteTest, IsTheEnumeratedOne) {
  const int from = GetParam();
  sector = static_cast<int16_t>(from);
  Lines expected;
  for (int t = 1; t <= sector_count; ++t) {
    bool next_door = t == from;
    for (int j = 1; j <= 6; ++j) next_door = next_door || connections(from)(j) == t;
    if (next_door) continue;
    w.Type("P\r").Type(std::to_string(t) + "\r").Type("\r");
    expected.push_back(RouteText(from, EnumeratedRoute(Links(), from, t)));
  }
  Lines shown;
  for (const std::string& line : PlayFrom({game::AdvancedPrompt})) {
    if (line.starts_with("Path found") || line.starts_with("Beyond")) shown.push_back(line);
  }
  EXPECT_EQ(shown, expected);
}

INSTANTIATE_TEST_SUITE_P(Sectors, EveryRouteTest, ::testing::Range(1, GameFolder::kSectors + 1));

// ===================== Mail order =====================

using MailOrderTest = SpecialsTest;

const std::string kOrderAsk = "Mail-order how many fighters? ";
const std::string kCharge = "There is a shipping charge of 2500 gAu with each order, and fighters";
std::string Most(double m) { return "cost 500 gAu each.... the most you could buy is " + NumText(m); }

// Below 2650 gAu nothing is offered.
TEST_F(MailOrderTest, NothingBelowTheThreshold) {
  game::gold = 2649;
  Save();
  EXPECT_EQ(PlayFrom({game::MailOrderCommand}),
            (Lines{"You don't have enough gold to mail-order any fighters", kAdvancedPrompt}));
}

// At 2650 the most is 0, so any order is too many and the offer comes again,
// and 0 (or no number) places none.
TEST_F(MailOrderTest, AtTheThresholdTheMostIsZero) {
  game::gold = 2650;
  Save();
  w.Type("1\r").Type("abc\r");
  EXPECT_EQ(PlayFrom({game::MailOrderCommand}),
            (Lines{kCharge, Most(0), kOrderAsk + "1", "You can't buy that many..", kCharge, Most(0), kOrderAsk + "abc",
                   "No order placed.", kAdvancedPrompt}));
  EXPECT_EQ(game.ReadPlayer(kSlot).gold, 2650);
  EXPECT_EQ(game.ReadPlayer(kSlot).fighters, 100);
}

struct OrderCase {
  const char* name;
  bool loss_draw;  // the first draw is below 0.2
  bool one_lost;   // the second draw gives INT(RND x 10 / 5) = 1
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class OrderTest : public MailOrderTest, public ::testing::WithParamInterface<OrderCase> {};

// 10 fighters with 10000 gAu leave 2500 gAu; a loss draw loses INT(RND x 2)
// of them, 0 or 1, without saying how many; saved.
TEST_P(OrderTest, TenFightersWithTenThousandGold) {
  const OrderCase& c = GetParam();
  game::gold = 10000;
  Save();
  const uint64_t seed = SeedWhere([&](Random& r) {
    if ((r.Rnd() < 0.2) != c.loss_draw) return false;
    return !c.loss_draw || (r.Rnd() >= 0.5) == c.one_lost;
  });
  w.Type("10\r");
  const Lines lines = PlayFrom({game::MailOrderCommand}, seed);
  EXPECT_EQ(lines, (Lines{kCharge, Most(15), kOrderAsk + "10", "Order placed...  shipping fighters...",
                          c.one_lost ? "Some fighters may have been destroyed in shipment.." : "All fighters reported...",
                          kAdvancedPrompt}));
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.gold, 2500);
  EXPECT_EQ(p.fighters, c.one_lost ? 109 : 110);
}

INSTANTIATE_TEST_SUITE_P(Shipments, OrderTest,
                         ::testing::Values(OrderCase{"NoLossDraw", false, false}, OrderCase{"LossDrawNone", true, false},
                                           OrderCase{"LossDrawOne", true, true}),
                         [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// ===================== The player list =====================

const std::string kLiveOnlyAsk = "Press 'Y' to list live players only  (y/n)? ";

class PlayerListTest : public SpecialsTest {
 protected:
  static constexpr int kSlots = 16;

  void SetUp() override {
    SpecialsTest::SetUp();
    Resize(GameFolder::kSectors, kSlots);
  }
  // Writes a player of slot into players.fil and returns its line.
  std::string Put(int slot, float gold, float fighters, float armor, int16_t kills) {
    store::PlayerRecord p = store::NewPlayerRecord("Player " + std::to_string(slot), "Ship " + std::to_string(slot),
                                                   store::FreePlayerRecord().reserved_49, kills);
    p.gold = gold;
    p.fighters = fighters;
    p.armor = armor;
    game.WritePlayer(slot, p);
    std::string line = p.player_name + p.ship_name;
    if (fighters < 0) return line + "Dead";
    return line + "Live " + NumText(kills) + " kills  Strength= " + NumText(ShipStrength(gold, fighters, armor));
  }
};

class PlayerListModeTest : public PlayerListTest, public ::testing::WithParamInterface<bool> {};

// Every other slot in use, in slot order, the caller's own and free ones
// left out: the 48 name bytes, then "Dead", or "Live", the kills and the
// strength in thousands; live only leaves the dead out. One pause at the end.
TEST_P(PlayerListModeTest, ListsTheOtherPlayers) {
  const bool live_only = GetParam();
  const std::string p2 = Put(2, 2000, 30, 10, 3);     // strength 12
  const std::string p4 = Put(4, 0, -25017, 0, 7);     // destroyed
  const std::string p5 = Put(5, 999, 0, -5, 0);       // damage lowers it: 0
  EXPECT_EQ(p2, store::FixedText("Player 2", 24) + store::FixedText("Ship 2", 24) + "Live  3 kills  Strength=  12");
  w.Type(live_only ? "y\r" : "n\r").Type("\r");
  Lines expected = {kLiveOnlyAsk + (live_only ? "y" : "n"), " ", "Other players:", p2};
  if (!live_only) expected.push_back(p4);
  expected.insert(expected.end(), {p5, kHitReturn, kAdvancedPrompt});
  EXPECT_EQ(PlayFrom({game::PlayerListCommand}), expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, PlayerListModeTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "LiveOnly" : "All"; });

struct PageCase {
  const char* name;
  int pause;  // the pause the call is at: 1, 2 or the last (3)
  int first, last;  // the entries (1 = the first listed) that page shows
};
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class PlayerPageTest : public PlayerListTest, public ::testing::WithParamInterface<PageCase> {};

// Thirteen players: the first page holds the heading and three entries, every
// later one five, and a pause ends the list. At each pause every entry of the
// page is on the caller's screen, and at the first the heading too.
TEST_P(PlayerPageTest, EveryEntryOfThePageIsOnScreenAtItsPause) {
  const PageCase& c = GetParam();
  std::vector<std::string> entries;
  for (int slot = 2; slot <= 14; ++slot) entries.push_back(Put(slot, 1000.0f * static_cast<float>(slot), 1, 0, 1));
  w.Type("\r");
  for (int k = 1; k < c.pause; ++k) w.Type("\r");
  const Lines lines = PlayFrom({game::PlayerListCommand});
  EXPECT_EQ(lines.back(), kHitReturn);
  EXPECT_EQ(Count(w.caller.bytes, kHitReturn), c.pause);
  for (int e = c.first; e <= c.last; ++e) {
    EXPECT_NE(CallerRowOf(TrimRight(entries[static_cast<std::size_t>(e - 1)])), 0) << "entry " << e;
  }
  if (c.pause == 1) {
    EXPECT_NE(CallerRowOf("Other players:"), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, PlayerPageTest,
                         ::testing::Values(PageCase{"First", 1, 1, 3}, PageCase{"Second", 2, 4, 8},
                                           PageCase{"Third", 3, 9, 13}),
                         [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// An entry wider than a row (a strength of seven digits and five-digit kills)
// takes two rows of the window: the page ends before it would push its first
// entry out, so at each pause every entry is whole on the screen.
class TwoRowEntryTest : public PlayerListTest, public ::testing::WithParamInterface<int> {};

TEST_P(TwoRowEntryTest, EndsThePageEarly) {
  const int pause = GetParam();
  std::vector<std::string> entries;
  for (int slot = 2; slot <= 8; ++slot) entries.push_back(Put(slot, 1000.0f * static_cast<float>(slot), 1, 0, 1));
  entries.push_back(Put(9, 1e9f, 1, 0, 12345));
  ASSERT_EQ(door::MessageRows(entries.back()), 2);
  w.Type("\r");
  for (int k = 1; k < pause; ++k) w.Type("\r");
  PlayFrom({game::PlayerListCommand});
  EXPECT_EQ(Count(w.caller.bytes, kHitReturn), pause);
  // The heading and entries 1-3 make the first page; entries 4-7 the second,
  // where the wide entry would be a sixth and seventh row; the wide entry
  // the third.
  const std::size_t first = pause == 2 ? 3 : 7;
  const std::size_t last = pause == 2 ? 6 : 7;
  // The wide entry breaks at its last blank before column 80.
  const std::string wide = entries.back();
  const std::size_t cut = wide.rfind(' ', 79);
  entries.back() = wide.substr(0, cut);
  for (std::size_t e = first; e <= last; ++e) {
    EXPECT_NE(CallerRowOf(TrimRight(entries[e])), 0) << "entry " << e + 1;
  }
  if (pause == 3) {
    EXPECT_NE(CallerRowOf(wide.substr(cut + 1)), 0) << "the entry's second row";
  }
}

INSTANTIATE_TEST_SUITE_P(Pauses, TwoRowEntryTest, ::testing::Values(2, 3));

}  // namespace
}  // namespace kx::testing
