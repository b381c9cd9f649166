// The shipyard of the Class 5 port in sector 7: one whole visit answer by
// answer, then each offer's bounds, refusals and conditions, and the files
// after each visit.
#include "game/shipyard.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "game/port_trading.h"
#include "tests/economy_fixture.h"

namespace kx::testing {
namespace {

using game::armor;
using game::equipment;
using game::gold;
using game::holds;
using game::kCloakState;
using game::kLaserClass;
using game::kMineGear;
using game::kScannerLevel;
using game::kStasisGear;
using game::kTrapGear;
using game::kWarpLevel;
using game::mines;
using game::ship_class;
using Lines = std::vector<std::string>;

constexpr int kShipyard = 7;
const std::string kCantBuy = "You can't buy that many..";
const std::string kInstalled = "Installed.";

class ShipyardTest : public EconomyTest {
 protected:
  void SetUp() override {
    EconomyTest::SetUp();
    PutShipIn(kShipyard);
  }
  // Every single item and upgrade fitted at its last level but the warp
  // generator's (warp_level), so that only the quantity offers are made.
  void FitEverything(int16_t warp_level = 3) { equipment = {3, 2, 3, warp_level, 2, 1, 0}; }
  // Types each answer in turn.
  void Answers(const std::vector<std::string>& typed) {
    for (const std::string& t : typed) w.Type(t + "\r");
  }
  std::vector<std::string> WindowFrom(std::size_t first) const {
    const Lines all = Window();
    return first < all.size() ? Lines(all.begin() + static_cast<long>(first), all.end()) : Lines{};
  }
};

// A damaged class 1 ship with 400000 gAu, every answer in turn: the repair is
// bounded by the damage, the class upgrade is bought and saved, and a mine
// disruptor bought in the visit brings the minesweeper's offer.
TEST_F(ShipyardTest, AWholeVisitAnswerByAnswer) {
  armor = -35;
  gold = 400000;
  Save();
  Answers({"40", "35", "y", "10", "5", "931", "0", "", "1000", "y", "n", "y", "n", "y", "n", "n", "y", "5"});
  Play({game::PortCommand});
  EXPECT_EQ(Window(),
            (Lines{"Repair how many .1% units of Damage at 100 gAu each (max  35)? 40", kCantBuy,
                   "Repair how many .1% units of Damage at 100 gAu each (max  35)? 35",
                   "Upgrading to Class  2 will cost  200000 gau.", "Do you wish to upgrade your ship? y",
                   "Upgrading in progress... stand by..", "Ship stats:  Class  2 ship: Light Cruiser  Max Holds:  80",
                   "Daily Fuel Generation:  75000 grams.", "Buy how many holds at 1000 gAu each (max  50)? 10",
                   "Buy how many units of Armor at 100 gAu each (max  1865)? 5",
                   "Buy how many units of Laser Shielding at 200 gAu each (max  930)? 931",
                   "You don't have enough gold for that many...",
                   "Buy how many units of Laser Shielding at 200 gAu each (max  930)? 0",
                   "Buy how many fighters at 300 gAu each (max  620)? ",
                   "Buy how much fuel at 1 gAu per gram (max  186000)? 1000",
                   "Buy a scanner for 5000 gAu (y/n)? y", kInstalled,
                   "Buy a stasis field generator for 5000 gAu (y/n)? n",
                   "Buy a stasis field disruptor for 50000 gAu (y/n)? y", kInstalled,
                   "Buy a warp field generator for 50000 gAu (y/n)? n",
                   "Buy a gravitic mine disruptor for 10000 gAu (y/n)? y", kInstalled,
                   "Buy a Cloaking Device for 50000 gAu (y/n)? n", "Buy a minesweeper for 90000 gAu (y/n)? n",
                   "Upgrade to a Class  1 Laser Cannon for 100000 gAu (y/n)? y", kInstalled,
                   "Buy how many mines at 1000 gAu each (max  20)? 5", kMainPromptLine}));
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.ship_class, 2);
  EXPECT_EQ(p.armor, 5);
  EXPECT_EQ(p.holds, 40);
  EXPECT_EQ(p.fuel, 50000 - 260 + 1000);
  EXPECT_EQ(p.mines, 5);
  EXPECT_EQ(p.equipment, (Table<int16_t, 7>{1, 0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(p.gold, 15000);
  EXPECT_EQ(p.fighters, 100);
  // The panels show the visit's end: gold, holds, the armor line, the laser
  // cannon lit.
  EXPECT_EQ(Padded(w.caller, 1).substr(64, 7), " 15000 ");
  EXPECT_EQ(Padded(w.caller, 8).substr(63, 4), " 40 ");
  EXPECT_EQ(Padded(w.caller, 14).substr(40, 16), "Armor:  5       ");
}

struct RepairCase {
  float armor, gold;
  std::string first_line;
};
void PrintTo(const RepairCase& c, std::ostream* os) { *os << "armor " << c.armor << ", gold " << c.gold; }

class RepairTest : public ShipyardTest, public ::testing::WithParamInterface<RepairCase> {};

// The repair's maximum is the damage or the gold / 100, whichever is less;
// an undamaged ship or one short of 100 gAu is not asked.
TEST_P(RepairTest, TheFirstOffer) {
  const RepairCase& c = GetParam();
  armor = c.armor;
  gold = c.gold;
  Save();
  Play({game::PortCommand});
  ASSERT_FALSE(Window().empty());
  EXPECT_EQ(Window().front(), c.first_line);
}

const std::string kNeedClass2 = "You will need  200000 gAu to upgrade the class of your ship..";
INSTANTIATE_TEST_SUITE_P(
    Damage, RepairTest,
    ::testing::Values(RepairCase{-35, 2000, "Repair how many .1% units of Damage at 100 gAu each (max  20)? "},
                      RepairCase{-35, 10000, "Repair how many .1% units of Damage at 100 gAu each (max  35)? "},
                      RepairCase{0, 10000, kNeedClass2}, RepairCase{-35, 99, kNeedClass2}));

// A class 1 ship with 150000 gAu is told the price and, though its trap is
// full, not offered the cleaning on this visit.
TEST_F(ShipyardTest, TheTrapCleaningOnlyWhenTheUpgradeWasAffordable) {
  FitEverything();
  equipment(kTrapGear) = 2;
  gold = 150000;
  Save();
  Play({game::PortCommand});
  EXPECT_EQ(WindowFrom(0), (Lines{kNeedClass2, "Buy how many holds at 1000 gAu each (max  30)? "}));
}

// With the price in hand and the upgrade declined, the cleaning follows.
TEST_F(ShipyardTest, ACleanedTrapIsEmptyAgain) {
  FitEverything();
  equipment(kTrapGear) = 2;
  gold = 250000;
  Save();
  Answers({"n", "y"});
  Play({game::PortCommand});
  EXPECT_EQ(WindowFrom(0), (Lines{"Upgrading to Class  2 will cost  200000 gau.", "Do you wish to upgrade your ship? n",
                                  "Clean out your Vampire trap for 20,000 gAu (y/n)? y", "Trap cleaned.",
                                  "Buy how many holds at 1000 gAu each (max  30)? "}));
  // The hang-up at the holds question: nothing of the visit is on file yet.
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.equipment(kTrapGear), 2);
  EXPECT_EQ(p.gold, 250000);
  EXPECT_EQ(p.fuel, 50000 - 260) << "the docking charge is paid";
}

TEST_F(ShipyardTest, FromClass7TheCostIsWrittenInExponentForm) {
  ship_class = 7;
  gold = 0;
  Save();
  Play({game::PortCommand});
  EXPECT_EQ(Window(), (Lines{"You will need  1.28E+07 gAu to upgrade the class of your ship..", kMainPromptLine}));
}

// Holds at the class maximum (60 for class 1) are not offered; above it the
// maximum shown is negative and only a count below 1 leaves the question.
TEST_F(ShipyardTest, HoldsAtTheClassMaximumAreNotOffered) {
  holds = 60;
  gold = 5100;
  Save();
  Answers({"0"});
  Play({game::PortCommand});
  ASSERT_GE(Window().size(), 2u);
  EXPECT_EQ(Window()[1], "Buy how many units of Armor at 100 gAu each (max  51)? 0");
}

TEST_F(ShipyardTest, HoldsAboveTheClassMaximumShowANegativeMaximum) {
  holds = 70;
  gold = 5100;
  Save();
  Answers({"5", ""});
  Play({game::PortCommand});
  const Lines window = Window();
  ASSERT_GE(window.size(), 5u);
  EXPECT_EQ(Lines(window.begin() + 1, window.begin() + 5),
            (Lines{"Buy how many holds at 1000 gAu each (max -10)? 5", kCantBuy,
                   "Buy how many holds at 1000 gAu each (max -10)? ",
                   "Buy how many units of Armor at 100 gAu each (max  51)? "}));
}

// 10 mines short of 32000 with 50000 gAu: at most 10.
TEST_F(ShipyardTest, MinesStopAt32000Carried) {
  FitEverything();
  holds = 60;
  mines = 31990;
  gold = 50000;
  Save();
  Answers({"0", "0", "0", "0", "11", "10"});
  Play({game::PortCommand});
  EXPECT_EQ(WindowFrom(5), (Lines{"Buy how many mines at 1000 gAu each (max  10)? 11", kCantBuy,
                                  "Buy how many mines at 1000 gAu each (max  10)? 10", kMainPromptLine}));
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.mines, 32000);
  EXPECT_EQ(p.gold, 40000);
}

// Yes to every laser cannon offer with 350000 gAu buys three classes; below
// 100000 the offer stops.
TEST_F(ShipyardTest, ThreeLaserClassesFor3Point5TimesThePrice) {
  FitEverything();
  holds = 60;
  gold = 350000;
  Save();
  Answers({"n", "0", "0", "0", "0", "y", "y", "y", "0"});
  Play({game::PortCommand});
  EXPECT_EQ(WindowFrom(6), (Lines{"Upgrade to a Class  1 Laser Cannon for 100000 gAu (y/n)? y", kInstalled,
                                  "Upgrade to a Class  2 Laser Cannon for 100000 gAu (y/n)? y", kInstalled,
                                  "Upgrade to a Class  3 Laser Cannon for 100000 gAu (y/n)? y", kInstalled,
                                  "Buy how many mines at 1000 gAu each (max  50)? 0", kMainPromptLine}));
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.equipment(kLaserClass), 3);
  EXPECT_EQ(p.gold, 50000);
}

// Bought in order, each piece qualifies the ship for its upgrade later in
// the same visit: scanner, Searcher, ManHunter; generator, RamScoop;
// disruptor, vampire trap; warp generator, Mega-Warp, Ultra-Warp; mine
// disruptor, minesweeper.
TEST_F(ShipyardTest, EquipmentBoughtEarlyQualifiesForLaterOffers) {
  holds = 60;
  gold = 1500000;
  Save();
  Answers({"n", "0", "0", "0", "0", "y", "y", "y", "y", "y", "n", "y", "y", "n", "0", "y", "y", "y", "y", "y"});
  Play({game::PortCommand});
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.equipment, (Table<int16_t, 7>{3, 2, 3, 3, 2, 0, 0}));
  EXPECT_EQ(p.gold, 1500000 - 1405000);
  EXPECT_EQ(Window().back(), kMainPromptLine);
  EXPECT_EQ(game::ship_class, 1);
}

struct WarpCase {
  const char* what;
  int16_t warp_level;
  std::vector<std::string> typed;  // from the laser cannon's offer on
  Lines window;                    // from the mines' question on
  int16_t warp_after;
};
void PrintTo(const WarpCase& c, std::ostream* os) { *os << c.what; }

class WarpUpgradeTest : public ShipyardTest, public ::testing::WithParamInterface<WarpCase> {};

TEST_P(WarpUpgradeTest, TheLastOffers) {
  const WarpCase& c = GetParam();
  FitEverything(c.warp_level);
  holds = 60;
  gold = 450000;
  Save();
  Answers({"n", "0", "0", "0", "0"});
  Answers(c.typed);
  Play({game::PortCommand});
  EXPECT_EQ(WindowFrom(7), c.window);
  EXPECT_EQ(game.ReadPlayer(kSlot).equipment(kWarpLevel), c.warp_after);
}

const std::string kMines = "Buy how many mines at 1000 gAu each (max  450)? 0";
const std::string kMega = "Upgrade your warp generator to 'Mega-Warp' for 150000 gAu (y/n)? ";
const std::string kUltra = "Upgrade your 'Mega-Warp' to 'Ultra-Warp' for 300000 gAu (y/n)? ";
INSTANTIATE_TEST_SUITE_P(
    Warp, WarpUpgradeTest,
    ::testing::Values(
        WarpCase{"both bought", 1, {"n", "0", "y", "y"}, {kMines, kMega + "y", kInstalled, kUltra + "y", kInstalled, kMainPromptLine}, 3},
        WarpCase{"Mega- refused ends the visit", 1, {"n", "0", "n"}, {kMines, kMega + "n", kMainPromptLine}, 1},
        WarpCase{"Mega- fitted", 2, {"n", "0", "n"}, {kMines, kUltra + "n", kMainPromptLine}, 2},
        WarpCase{"emergency warp armed", -1, {"n", "0"}, {kMines, kMainPromptLine}, -1},
        WarpCase{"emergency Mega- warp armed", -2, {"n", "0"}, {kMines, kMainPromptLine}, -2}));

// Gold spent to 0 before the fuel ends the visit there: no fuel question, no
// item; the records are saved.
TEST_F(ShipyardTest, GoldSpentBeforeTheFuelEndsTheVisit) {
  gold = 300;
  Save();
  Answers({"0", "0", "1"});
  Play({game::PortCommand});
  EXPECT_EQ(Window(), (Lines{kNeedClass2, "Buy how many units of Armor at 100 gAu each (max  3)? 0",
                             "Buy how many units of Laser Shielding at 200 gAu each (max  1)? 0",
                             "Buy how many fighters at 300 gAu each (max  1)? 1", kMainPromptLine}));
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.gold, 0);
  EXPECT_EQ(p.fighters, 101);
}

}  // namespace
}  // namespace kx::testing
