// Colonies: founding one (beside a port, refused where a planet is or the
// gold is short), the production investment (its shares, draws and caps),
// defensive units taken as typed, and the records on file after every kind
// of write: a hang-up or a Redo right after it never gives anything back.
#include "game/colonies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "game/menus.h"
#include "store/numbers.h"
#include "store/random.h"
#include "tests/game_fixture.h"
#include "tests/move_warp_helpers.h"

namespace kx::testing {
namespace {

using game::gold;

const std::string kMain = "Option (H=help)?";
const std::string kFoundAsk = "For 20,000 gAu, do you wish to create a colony (y/n)? ";
const std::string kOwnerAsk = "Upgrade your production or defensive units (p/D)? ";
const std::string kColonyHere = "There is already a colony here..";
const std::string kLevelsTitle = "Daily production levels for this colony:";
const std::string kUpgrading = "Upgrading production levels--  stand by for new levels...";
const std::string kInvestTitle = "How much gold do you wish to invest in upgrading of production";
const std::string kInvestAsk = "(min. 2500)? ";

class ColonyTest : public GameTest {
 protected:
  // The message window's lines, trailing blanks removed.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines = WindowLines(w.caller.bytes);
    for (std::string& line : lines) line = TrimRight(line);
    return lines;
  }
  // Moves the ship into sector s (listed there alone) with grams of gold.
  void Into(int s, float grams) {
    List(game, 1, {});
    List(game, s, {kSlot});
    sector = static_cast<int16_t>(s);
    gold = grams;
    game::SavePlayer();
    game::LoadSector();
  }
  // Makes sector s the colony of slot owner with the given levels, then moves
  // the ship there.
  void Colony(int s, int16_t owner, std::vector<int16_t> levels, float grams) {
    store::SectorRecord r = game.ReadSector(s);
    r.planet_owner = owner;
    for (int k = 1; k <= 4; ++k) r.planet_production(k) = levels[k - 1];
    game.WriteSector(s, r);
    Into(s, grams);
  }
  std::vector<int16_t> Levels(int s) const {
    const store::SectorRecord r = game.ReadSector(s);
    return {r.planet_production(1), r.planet_production(2), r.planet_production(3), r.planet_production(4)};
  }
};

// --- Founding ---

// Beside a port: the port stays as it was; the goods and the defence the
// record holds stay too.
TEST_F(ColonyTest, FoundingBesideAPortKeepsThePortAndTheRecordsGoods) {
  store::SectorRecord r = game.ReadSector(2);
  r.planet_goods(1) = 7;
  r.colony_defence = 3;
  game.WriteSector(2, r);
  Into(2, 30000);
  w.Type("y\r");
  Play({game::ColonizeCommand});
  EXPECT_EQ(Lines(), (std::vector<std::string>{kFoundAsk + "y", "Creating colony-- stand by for production levels..",
                                               kLevelsTitle, "Food:  25Minerals:  15Electronics:  11Computers:  8",
                                               kMain}));
  const store::SectorRecord after = game.ReadSector(2);
  EXPECT_EQ(after.planet_owner, kSlot);
  EXPECT_EQ(Levels(2), (std::vector<int16_t>{25, 15, 11, 8}));
  EXPECT_EQ(after.planet_goods(1), 7);
  EXPECT_EQ(after.colony_defence, 3);
  EXPECT_EQ(after.port_class, r.port_class);
  EXPECT_EQ(after.port_goods, r.port_goods);
  EXPECT_EQ(after.port_restock, r.port_restock);
  EXPECT_EQ(game.ReadPlayer(kSlot).gold, 10000);
}

TEST_F(ColonyTest, CAtTheMainPromptStartsColonize) {
  Into(8, 5100);
  w.Type("c\r").Type("n\r");
  Play({game::MainPrompt});
  EXPECT_EQ(Lines(), (std::vector<std::string>{kMain + " c", kFoundAsk + "n", kMain}));
}

struct RefusalCase {
  const char* what;
  int sector;
  int16_t owner;  // of a colony made there first; -1: none made
  float gold;
  std::string script;
  std::vector<std::string> lines;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.what; }

class ColonyRefusedTest : public ColonyTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ColonyRefusedTest, NothingChanges) {
  const RefusalCase c = GetParam();
  if (c.owner >= 0) {
    Colony(c.sector, c.owner, {3, 2, 2, 1}, c.gold);
  } else {
    Into(c.sector, c.gold);
  }
  const store::PlayerRecord player = game.ReadPlayer(kSlot);
  const store::SectorRecord here = game.ReadSector(c.sector);
  w.Type(c.script);
  Play({game::ColonizeCommand});
  EXPECT_EQ(Lines(), c.lines);
  EXPECT_EQ(game.ReadPlayer(kSlot), player);
  EXPECT_EQ(game.ReadSector(c.sector), here);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColonyRefusedTest,
    ::testing::Values(
        RefusalCase{"a government planet", 6, -1, 50000, "", {kColonyHere, kMain}},
        RefusalCase{"another player's colony", 8, 2, 50000, "", {kColonyHere, kMain}},
        RefusalCase{"founding declined", 8, -1, 50000, "\r", {TrimRight(kFoundAsk), kMain}},
        RefusalCase{"one gram short", 8, -1, 19999, "Y\r",
                    {kFoundAsk + "Y", "Not enough gAu to create a colony...", kMain}},
        RefusalCase{"the owner under 2500 choosing production", 8, 1, 2499, "p\r",
                    {kOwnerAsk + "p", kColonyHere, kMain}},
        RefusalCase{"the owner investing under the minimum", 8, 1, 5000, "\r2499.9\r",
                    {TrimRight(kOwnerAsk), kInvestTitle, kInvestAsk + "2499.9", "Not enough to pay for materials..",
                     kMain}},
        RefusalCase{"the owner buying no units", 8, 1, 5000, "D\r0\r",
                    {kOwnerAsk + "D", "Add how many defensive units at 150 gAu each (max  33)? 0", kMain}}));

// --- Production ---

// Sector 8 as the caller's colony at levels, investing v with the generator
// seeded at seed; the levels on file after.
struct InvestCase {
  const char* what;
  std::vector<int16_t> levels;
  float invest;
  // Which draws the seed gives: every draw below `below` (or, when below is 0,
  // at least `above`).
  double below, above;
  std::vector<int16_t> after;
};
void PrintTo(const InvestCase& c, std::ostream* os) { *os << c.what; }

class InvestTest : public ColonyTest, public ::testing::WithParamInterface<InvestCase> {};

// a = INT(v / 500): the shares a, 4a/5, 3a/5, 2a/5 rounded down; each good
// rises by 1 up to its share, one draw per good, and stops at its cap.
TEST_P(InvestTest, SharesDrawsAndCaps) {
  const InvestCase c = GetParam();
  GAME.rnd.Seed(SeedWhere([&c](Random& r) {
    for (int k = 0; k < 4; ++k) {
      const double x = r.Rnd();
      if (c.below > 0 ? x >= c.below : x < c.above) return false;
    }
    return true;
  }));
  Colony(8, kSlot, c.levels, 100000);
  w.Type("p\r").Type(NumText(c.invest) + "\r");
  Play({game::ColonizeCommand});
  EXPECT_EQ(Levels(8), c.after);
  EXPECT_EQ(game.ReadPlayer(kSlot).gold, 100000 - c.invest);
  std::string line;
  const char* labels[] = {"Food: ", "Minerals: ", "Electronics: ", "Computers: "};
  for (int k = 0; k < 4; ++k) line += labels[k] + NumText(c.after[k]);
  const std::vector<std::string> lines = Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
            (std::vector<std::string>{kUpgrading, kLevelsTitle, line, kMain}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InvestTest,
    ::testing::Values(
        // 2500: a = 5, shares 5 4 3 2.
        InvestCase{"2500, low draws: one each", {4, 3, 2, 1}, 2500, 0.2, 0, {5, 4, 3, 2}},
        InvestCase{"2500, high draws: the whole shares", {4, 3, 2, 1}, 2500, 0, 0.8, {9, 7, 5, 3}},
        // 2999: still a = 5.
        InvestCase{"2999 is still a = 5", {4, 3, 2, 1}, 2999, 0, 0.8, {9, 7, 5, 3}},
        // 62500: a = 125, shares 125 100 75 50; draws of at least 0.5 raise
        // them by 63 51 38 26 at least, past every cap.
        InvestCase{"62500 stops at the caps", {100, 70, 50, 30}, 62500, 0, 0.5, {125, 75, 55, 40}}));

// More than the gold aboard: the command starts over from the owner's question.
TEST_F(ColonyTest, InvestingMoreThanTheGoldAsksAgain) {
  Colony(8, kSlot, {3, 2, 2, 1}, 5100);
  const store::SectorRecord here = game.ReadSector(8);
  w.Type("p\r").Type("5101\r").Type("d\r").Type("\r");
  Play({game::ColonizeCommand});
  EXPECT_EQ(Lines(), (std::vector<std::string>{kOwnerAsk + "p", kInvestTitle, kInvestAsk + "5101",
                                               "But you only have  5100 grams!!", kOwnerAsk + "d",
                                               "Add how many defensive units at 150 gAu each (max  34)?", kMain}));
  EXPECT_EQ(game.ReadSector(8), here);
  EXPECT_EQ(game.ReadPlayer(kSlot).gold, 5100);
}

// --- Defensive units ---

// Units are taken as typed: 2.5 units cost 375. A count below 0 or above the
// maximum is asked again with the same maximum.
TEST_F(ColonyTest, DefensiveUnitsAreTakenAsTyped) {
  store::SectorRecord r = game.ReadSector(8);
  r.colony_defence = 10;
  game.WriteSector(8, r);
  Colony(8, kSlot, {3, 2, 2, 1}, 5100);
  w.Type("d\r").Type("-1\r").Type("34.01\r").Type("2.5\r");
  Play({game::ColonizeCommand});
  const std::string ask = "Add how many defensive units at 150 gAu each (max  34)? ";
  EXPECT_EQ(Lines(), (std::vector<std::string>{kOwnerAsk + "d", ask + "-1", "Not enough gold for that..", ask + "34.01",
                                               "Not enough gold for that..", ask + "2.5",
                                               " 2.5 units added... total defensive units:  12.5", kMain}));
  EXPECT_EQ(game.ReadPlayer(kSlot).gold, 5100 - 375);
  EXPECT_EQ(game.ReadSector(8).colony_defence, 12.5f);
}

// --- What is on file after each kind of write ---

struct WriteCase {
  const char* what;
  bool colony;          // the ship is at its own colony (levels 3 2 2 1), else in empty sector 8
  std::string script;   // the keys
  std::string hang_up;  // the caller hangs up once this text has arrived
  float gold_after;     // on file, of 100000
  float defence_after;
  int16_t food_after;   // planet_production(1) on file; the draws below 0.2 give +1
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.what; }

class ColonyWriteTest : public ColonyTest, public ::testing::WithParamInterface<WriteCase> {
 protected:
  void Prepare(const WriteCase& c) {
    GAME.rnd.Seed(SeedWhere([](Random& r) {
      for (int k = 0; k < 4; ++k) {
        if (r.Rnd() >= 0.2) return false;
      }
      return true;
    }));
    if (c.colony) {
      Colony(8, kSlot, {3, 2, 2, 1}, 100000);
    } else {
      Into(8, 100000);
    }
  }
  void ExpectOnFile(const WriteCase& c) {
    EXPECT_EQ(game.ReadPlayer(kSlot).gold, c.gold_after);
    const store::SectorRecord r = game.ReadSector(8);
    EXPECT_EQ(r.colony_defence, c.defence_after);
    EXPECT_EQ(r.planet_production(1), c.food_after);
    EXPECT_EQ(r.planet_owner, kSlot);
  }
};

// The caller hangs up while the step still sends: the step finishes its
// writes and the call ends at the next question with gold and colony on file.
TEST_P(ColonyWriteTest, AHangUpRightAfterTheWriteLeavesBothRecordsWritten) {
  const WriteCase c = GetParam();
  Prepare(c);
  w.caller.hang_up_on = c.hang_up;
  w.Type(c.script);
  Play({game::ColonizeCommand});
  ExpectOnFile(c);
}

// Redo right after the write redraws from the player's record: the gold paid
// stays paid.
TEST_P(ColonyWriteTest, RedoRightAfterTheWriteKeepsTheGoldPaid) {
  const WriteCase c = GetParam();
  Prepare(c);
  w.Type(c.script).Type("D\r");
  Play({game::ColonizeCommand});
  EXPECT_EQ(gold, c.gold_after);
  ExpectOnFile(c);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, ColonyWriteTest,
    ::testing::Values(WriteCase{"founding", false, "y\r", "Creating colony", 80000, 0, 25},
                      WriteCase{"investing", true, "p\r2500\r", "Upgrading production", 97500, 0, 4},
                      WriteCase{"defensive units", true, "d\r4\r", "units added", 99400, 4, 3}));

// --- Another node's change since the ship arrived ---

// A colony founded by another ship meanwhile: nobody pays for a colony that
// is not theirs, and the other's stays.
TEST_F(ColonyTest, ASectorColonisedMeanwhileIsRefusedAndTheGoldStays) {
  Into(8, 30000);
  store::SectorRecord r = game.ReadSector(8);
  r.planet_owner = 2;
  r.planet_production(1) = 25;
  game.WriteSector(8, r);
  w.Type("y\r");
  Play({game::ColonizeCommand});
  const std::vector<std::string> lines = Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], kColonyHere);
  EXPECT_EQ(game.ReadPlayer(kSlot).gold, 30000);
  EXPECT_EQ(game.ReadSector(8).planet_owner, 2);
}

// Units bought for a colony destroyed meanwhile are not paid for.
TEST_F(ColonyTest, UnitsForAColonyDestroyedMeanwhileAreNotPaidFor) {
  Colony(8, kSlot, {3, 2, 2, 1}, 5100);
  game.WriteSector(8, GameFolder::Sector(8));
  w.Type("d\r").Type("10\r");
  Play({game::ColonizeCommand});
  EXPECT_EQ(game.ReadPlayer(kSlot).gold, 5100);
  EXPECT_EQ(game.ReadSector(8).colony_defence, 0);
  EXPECT_EQ(game.ReadSector(8).planet_owner, 0);
}

}  // namespace
}  // namespace kx::testing
