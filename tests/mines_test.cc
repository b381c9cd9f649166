// The Mines option: launching mines into a sector the ship's own paths lead
// to (and what they do to the next ship that arrives there), the disrupt
// signal, and the minesweeper's switch.
#include "game/mines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "door/door.h"
#include "game/game_state.h"
#include "game/menus.h"
#include "store/numbers.h"
#include "store/random.h"
#include "tests/game_fixture.h"

namespace kx::testing {
namespace {

using Lines = std::vector<std::string>;
using game::equipment;
using game::fuel;
using game::kMineGear;
using game::mines;
using game::sweep_on;

const std::string kAdvancedPrompt = "Option:? ";
const std::string kMainPrompt = "Option (H=help)? ";
const std::string kMinesAsk = "Lay mines, disrupt mines, or toggle minesweeper (l/d/t)? ";
const std::string kWhichAsk = "Which sector do you wish to mine? ";
const std::string kLaunched = "Mine successfully launched..";
const std::string kNotConnected = "That sector does not connect to this one, choose another..";
const std::string kNonsense = "That doesn't make sense..";
const std::string kPathAsk = "Path to send disrupt signal along";
const std::string kSent = "Disrupt signal sent.";

std::string CountAsk(int most) { return "# of mines to launch (max " + NumText(most) + ")? "; }

class MinesTest : public GameTest {
 protected:
  // Loads the ship with mines and fits the mine gear, on file too.
  void Ship(int16_t carried, int16_t gear = 0, float grams = 50000) {
    mines = carried;
    equipment(kMineGear) = gear;
    fuel = grams;
    Save();
  }
  void MinesIn(int s, int16_t count) {
    store::SectorRecord r = game.ReadSector(s);
    r.sector_mines = count;
    game.WriteSector(s, r);
  }
  Lines Window() const { return WindowLines(w.caller.bytes); }
};

// --- Laying mines ---

// Through the menus: E, L, a connected sector and a count; the sector's
// record and the ship's are both written at once. The next ship to arrive
// there, the layer's own, loses fighters to them and uses them up.
TEST_F(MinesTest, LaunchedMinesStrikeTheNextArrival) {
  Ship(10);
  Random own = GAME.rnd;
  const double loss = 3 * (std::floor(own.Rnd() * 6) + 5);
  w.Type("e\r").Type("l\r").Type("2\r").Type("3\r").Type("m\r").Type("m\r").Type("2\r");
  Play({game::AdvancedPrompt});
  const Lines lines = Window();
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 9),
            (Lines{kAdvancedPrompt + "e", kMinesAsk + "l", kWhichAsk + "2", CountAsk(10) + "3", kLaunched,
                   kAdvancedPrompt + "m", kMainPrompt + "m", "Move to? 2",
                   "You lose " + NumText(loss) + " fighters to gravitic mines..."}));
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.mines, 7);
  EXPECT_EQ(p.sector, 2);
  EXPECT_EQ(p.fighters, 100 - loss);
  EXPECT_EQ(game.ReadSector(2).sector_mines, 0);
}

// Launching every mine aboard leaves none; the next launch is refused.
TEST_F(MinesTest, LaunchingAllMinesLeavesNone) {
  Ship(5);
  w.Type("4\r").Type("5\r").Type("e\r").Type("l\r");
  Play({game::LayMines});
  EXPECT_EQ(Window(), (Lines{kWhichAsk + "4", CountAsk(5) + "5", kLaunched, kAdvancedPrompt + "e", kMinesAsk + "l",
                             "You have no mines.", kAdvancedPrompt}));
  EXPECT_EQ(game.ReadSector(4).sector_mines, 5);
  EXPECT_EQ(game.ReadPlayer(kSlot).mines, 0);
}

// Each launch adds to what the sector's record holds on file.
TEST_F(MinesTest, TwoLaunchesAddUp) {
  Ship(10);
  MinesIn(3, 4);
  w.Type("3\r").Type("2\r").Type("e\r").Type("l\r").Type("3\r").Type("3\r");
  Play({game::LayMines});
  EXPECT_EQ(Count(w.caller.bytes, kLaunched), 2);
  EXPECT_EQ(game.ReadSector(3).sector_mines, 9);
  EXPECT_EQ(game.ReadPlayer(kSlot).mines, 5);
}

// A Redo takes the ship back to its saved record: the launched mines are no
// longer aboard there.
TEST_F(MinesTest, ARedoAfterALaunchShowsTheLowerCount) {
  Ship(10);
  w.Type("2\r").Type("3\r").Type("m\r").Type("d\r");
  Play({game::LayMines});
  EXPECT_EQ(Count(w.caller.bytes, kMainPrompt), 2) << "the Redo was played";
  EXPECT_EQ(mines, 7);
  EXPECT_EQ(game.ReadSector(2).sector_mines, 3);
}

struct TargetCase {
  std::string answer;
  const char* why;
};
void PrintTo(const TargetCase& c, std::ostream* os) { *os << '"' << c.answer << "\" " << c.why; }

class MineTargetTest : public MinesTest, public ::testing::WithParamInterface<TargetCase> {};

// Only the current sector's own paths count: the answer is refused, the
// mines question comes again and nothing is written.
TEST_P(MineTargetTest, ASectorNotConnectedIsRefused) {
  const TargetCase& c = GetParam();
  Ship(10);
  const store::PlayerRecord player = game.ReadPlayer(kSlot);
  std::vector<store::SectorRecord> sectors;
  for (int s = 1; s <= sector_count; ++s) sectors.push_back(game.ReadSector(s));
  w.Type(c.answer + "\r");
  Play({game::LayMines});
  EXPECT_EQ(Window(), (Lines{kWhichAsk + c.answer, kNotConnected, kMinesAsk}));
  EXPECT_EQ(game.ReadPlayer(kSlot), player);
  for (int s = 1; s <= sector_count; ++s) EXPECT_EQ(game.ReadSector(s), sectors[s - 1]) << "sector " << s;
  EXPECT_EQ(mines, 10);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, MineTargetTest,
    ::testing::Values(TargetCase{"0", "zero, with three places of the list unused"},
                      TargetCase{"", "no answer"}, TargetCase{"8", "no path either way"},
                      TargetCase{"10", "its path to this sector runs one way"},
                      TargetCase{"1", "the sector's own number, which fills its unused places"},
                      TargetCase{"11", "outside the galaxy"}, TargetCase{"-2", "negative"},
                      TargetCase{"1.9", "rounded down to the own sector"}));

// Counts below 0 or above the mines aboard are asked again; halves round to
// even; 2.9 of the sector answer is sector 2.
TEST_F(MinesTest, TheCountQuestion) {
  Ship(5);
  w.Type("2.9\r").Type("-1\r").Type("6\r").Type("2.5\r");
  Play({game::LayMines});
  EXPECT_EQ(Window(), (Lines{kWhichAsk + "2.9", CountAsk(5) + "-1", kNonsense, CountAsk(5) + "6", kNonsense,
                             CountAsk(5) + "2.5", kLaunched, kAdvancedPrompt}));
  EXPECT_EQ(game.ReadSector(2).sector_mines, 2);
  EXPECT_EQ(game.ReadPlayer(kSlot).mines, 3);
}

class NoCountTest : public MinesTest, public ::testing::WithParamInterface<std::string> {};

// 0, nothing or a fraction that rounds to 0: back to the advanced prompt
// without a launch.
TEST_P(NoCountTest, ACountOfNoneLaunchesNothing) {
  Ship(5);
  w.Type("2\r").Type(GetParam() + "\r");
  Play({game::LayMines});
  EXPECT_EQ(Window(), (Lines{kWhichAsk + "2", CountAsk(5) + GetParam(), kAdvancedPrompt}));
  EXPECT_EQ(game.ReadSector(2).sector_mines, 0);
  EXPECT_EQ(game.ReadPlayer(kSlot).mines, 5);
}

INSTANTIATE_TEST_SUITE_P(Counts, NoCountTest, ::testing::Values("0", "", ".4", "-.5"));

struct FillCase {
  int16_t on_file, carried, launched;
  int16_t sector_after, ship_after;
};
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.on_file << " + " << c.launched; }

class MineFillTest : public MinesTest, public ::testing::WithParamInterface<FillCase> {};

// A sector's count is 16 bits: it holds at most 32767 mines, and the mines
// that find no room there stay aboard. A count below 0 on file is no mines.
TEST_P(MineFillTest, ASectorsMinesStopAt32767) {
  const FillCase& c = GetParam();
  Ship(c.carried);
  MinesIn(2, c.on_file);
  w.Type("2\r").Type(std::to_string(c.launched) + "\r");
  Play({game::LayMines});
  EXPECT_EQ(Window().back(), kAdvancedPrompt);
  // A launch the sector has no room for says how many went.
  const int went = c.carried - c.ship_after;
  EXPECT_EQ(Window()[Window().size() - 2], went < c.launched
                                              ? NumText(went) + " mines launched; that sector holds no more.."
                                              : std::string("Mine successfully launched.."));
  EXPECT_EQ(game.ReadSector(2).sector_mines, c.sector_after);
  EXPECT_EQ(game.ReadPlayer(kSlot).mines, c.ship_after);
  EXPECT_EQ(mines, c.ship_after);
}

INSTANTIATE_TEST_SUITE_P(Counts, MineFillTest,
                         ::testing::Values(FillCase{32760, 30000, 10, 32767, 29993},
                                           FillCase{32767, 5, 5, 32767, 5},
                                           FillCase{2767, 30000, 30000, 32767, 0},
                                           FillCase{-3, 5, 5, 5, 0}));

// --- The question ---

// Only l, d and t in either case lead on; anything else asks again.
TEST_F(MinesTest, TheQuestionAsksUntilItGetsAnAnswer) {
  Ship(0, 0);
  w.Type("\r").Type("x\r").Type("L\r");
  Play({game::MinesCommand});
  EXPECT_EQ(Window(), (Lines{kMinesAsk, kMinesAsk + "x", kMinesAsk + "L", "You have no mines.", kAdvancedPrompt}));
}

// --- The disrupt signal ---

struct DisruptCase {
  int16_t gear, mines_there;
};
void PrintTo(const DisruptCase& c, std::ostream* os) { *os << "gear " << c.gear << ", " << c.mines_there << " mines"; }

class DisruptTest : public MinesTest, public ::testing::WithParamInterface<DisruptCase> {};

// A connected sector with mines is cleared of them all, whoever laid them;
// with none, the signal costs 1000 grams all the same, on file at once. A
// minesweeper works as a disruptor. The question has no question mark.
TEST_P(DisruptTest, ADisruptSignalClearsTheSectorForItsFuel) {
  const DisruptCase& c = GetParam();
  MinesIn(3, c.mines_there);
  Ship(0, c.gear, 1000);
  w.Type("3\r");
  Play({game::DisruptMines});
  EXPECT_EQ(Window(), (Lines{kPathAsk + "3", kSent, kAdvancedPrompt}));
  EXPECT_EQ(game.ReadSector(3).sector_mines, 0);
  EXPECT_EQ(game.ReadPlayer(kSlot).fuel, 0);
  EXPECT_EQ(fuel, 0);
}

INSTANTIATE_TEST_SUITE_P(Sectors, DisruptTest,
                         ::testing::Values(DisruptCase{1, 40}, DisruptCase{1, 0}, DisruptCase{2, 7}));

TEST_F(MinesTest, DAtTheMinesQuestionStartsTheDisruptSignal) {
  MinesIn(2, 9);
  Ship(0, 1);
  w.Type("d\r").Type("2.5\r");  // halves to even: sector 2
  Play({game::MinesCommand});
  EXPECT_EQ(Window(), (Lines{kMinesAsk + "d", kPathAsk + "2.5", kSent, kAdvancedPrompt}));
  EXPECT_EQ(game.ReadSector(2).sector_mines, 0);
  EXPECT_EQ(game.ReadPlayer(kSlot).fuel, 49000);
}

struct RefusedCase {
  const char* what;
  int16_t gear;
  float fuel;
  std::vector<std::string> keys;
  Lines lines;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.what; }

class DisruptRefusedTest : public MinesTest, public ::testing::WithParamInterface<RefusedCase> {};

// Refusals take no fuel and clear nothing.
TEST_P(DisruptRefusedTest, NothingChanges) {
  const RefusedCase& c = GetParam();
  MinesIn(8, 9);
  MinesIn(3, 9);
  Ship(0, c.gear, c.fuel);
  const store::PlayerRecord player = game.ReadPlayer(kSlot);
  for (const std::string& k : c.keys) w.Type(k);
  Play({game::DisruptMines});
  EXPECT_EQ(Window(), c.lines);
  EXPECT_EQ(game.ReadPlayer(kSlot), player);
  EXPECT_EQ(game.ReadSector(8).sector_mines, 9);
  EXPECT_EQ(game.ReadSector(3).sector_mines, 9);
}

const std::string kValid = "Valid sectors are 1 thru  10..";
const std::string kNoPath = "That sector does not connect to this one..";

INSTANTIATE_TEST_SUITE_P(
    Refusals, DisruptRefusedTest,
    ::testing::Values(
        RefusedCase{"no disruptor", 0, 50000, {}, {"You don't have a mine disruptor..", kAdvancedPrompt}},
        RefusedCase{"one gram short", 1, 999, {},
                    {"You don't have enough fuel to use your disruptor..", kAdvancedPrompt}},
        RefusedCase{"not connected", 1, 50000, {"8\r"}, {kPathAsk + "8", kNoPath, kAdvancedPrompt}},
        RefusedCase{"own sector", 1, 50000, {"1\r"}, {kPathAsk + "1", kNoPath, kAdvancedPrompt}},
        // Outside the galaxy: the valid range, then the signal from its start.
        RefusedCase{"outside", 1, 50000, {"11\r", "0\r", "8\r"},
                    {kPathAsk + "11", kValid, kPathAsk + "0", kValid, kPathAsk + "8", kNoPath, kAdvancedPrompt}}));

// --- The minesweeper ---

// Without a minesweeper (a disruptor is not one) the mines question comes
// again; with one, each toggle flips the switch.
TEST_F(MinesTest, TheMinesweeperSwitch) {
  Ship(0, 1);
  w.Type("t\r");
  Play({game::MinesCommand});
  EXPECT_EQ(Window(), (Lines{kMinesAsk + "t", "You have no MineSweeper", kMinesAsk}));
  EXPECT_EQ(sweep_on, 0);
}

TEST_F(MinesTest, TheMinesweeperOnAndOff) {
  Ship(0, 2);
  w.Type("e\r").Type("T\r").Type("e\r").Type("t\r").Type("e\r").Type("t\r");
  Play({game::AdvancedPrompt});
  EXPECT_EQ(Window(), (Lines{kAdvancedPrompt + "e", kMinesAsk + "T",
                             "Minesweeper is now ON... 250 grams of fuel will be used each move..",
                             kAdvancedPrompt + "e", kMinesAsk + "t", "Minesweeper is now OFF..", kAdvancedPrompt + "e",
                             kMinesAsk + "t", "Minesweeper is now ON... 250 grams of fuel will be used each move..",
                             kAdvancedPrompt}));
  EXPECT_EQ(sweep_on, 1);
  EXPECT_EQ(game.ReadPlayer(kSlot).fuel, 50000) << "the switch itself costs nothing";
}

// Switched on, the next description reports a neighbour's mines.
TEST_F(MinesTest, TheMinesweeperReportsMinesNextDoor) {
  Ship(0, 2);
  MinesIn(4, 3);
  MinesIn(8, 3);  // not next door
  w.Type("t\r").Type("m\r").Type("d\r").Type("\r");
  Play({game::MinesCommand});
  EXPECT_EQ(Count(w.caller.bytes, "Mines detected in sector  4"), 1);
  EXPECT_EQ(Count(w.caller.bytes, "Mines detected in sector"), 1);
}

}  // namespace
}  // namespace kx::testing
