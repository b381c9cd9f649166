// Planet goods and port trading: loading goods on a planet, docking, selling
// to a goods port and the one buying question, with the files checked after
// every call (each trade is on file at once, the sector's stock and the
// ship's cargo and gold together).
#include "game/port_trading.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "game/menus.h"
#include "game/planet_goods.h"
#include "tests/economy_fixture.h"

namespace kx::testing {
namespace {

using game::cargo;
using game::fuel;
using game::gold;
using game::holds;
using Lines = std::vector<std::string>;

const std::string kTryAgain = "Try that again..";
const std::string kCantDo = "I can't do that..";

// --- Loading goods on a planet ---

// Sector 6's planet holds 50 40 30 20; the ship has 30 free holds. An empty
// answer moves on, counts below 0 or above the maximum are asked again, and
// the last free hold ends the loading without a word.
TEST_F(EconomyTest, PlanetLoadingTakesEachGoodUpToTheMaximum) {
  PutShipIn(6);
  w.Type("10\r").Type("\r").Type("-1\r").Type("5\r").Type("99999\r").Type("15\r");
  Play({game::TakePlanetGoods});
  EXPECT_EQ(Window(), (Lines{"There are  50 holds of Food, take how many (max  30)? 10",
                             "There are  40 holds of Minerals, take how many (max  20)? ",
                             "There are  30 holds of Electronics, take how many (max  20)? -1", kTryAgain,
                             "There are  30 holds of Electronics, take how many (max  20)? 5",
                             "There are  20 holds of Computers, take how many (max  15)? 99999", kTryAgain,
                             "There are  20 holds of Computers, take how many (max  15)? 15", kMainPromptLine}));
  const store::SectorRecord six = game.ReadSector(6);
  EXPECT_EQ(six.planet_goods, (Table<int16_t, 4>{40, 40, 25, 5}));
  EXPECT_EQ(game.ReadPlayer(kSlot).cargo, (Table<int16_t, 4>{10, 0, 5, 15}));
  // The planet panel and the holds panel show what is left and what is loaded.
  EXPECT_EQ(Padded(w.caller, 1).substr(41, 11), "Port Planet");
  EXPECT_EQ(Padded(w.caller, 4).substr(40, 13), "          25 ");
  EXPECT_EQ(Padded(w.caller, 12).substr(63, 4), " 15 ");
}

// Sector 9's planet has Food only: the other goods are never mentioned.
TEST_F(EconomyTest, PlanetGoodsOfStockZeroAreSkippedSilently) {
  PutShipIn(9);
  w.Type("7\r");
  Play({game::TakePlanetGoods});
  EXPECT_EQ(Window(), (Lines{"There are  35 holds of Food, take how many (max  30)? 7", kMainPromptLine}));
  EXPECT_EQ(game.ReadSector(9).planet_goods(1), 28);
  EXPECT_EQ(game.ReadPlayer(kSlot).cargo(1), 7);
}

struct FullHoldsCase {
  const char* what;
  Table<int16_t, 4> cargo;
  std::vector<std::string> typed;
  Lines window;
};
void PrintTo(const FullHoldsCase& c, std::ostream* os) { *os << c.what; }

class PlanetFullHoldsTest : public EconomyTest, public ::testing::WithParamInterface<FullHoldsCase> {};

TEST_P(PlanetFullHoldsTest, FullHoldsEndTheLanding) {
  const FullHoldsCase& c = GetParam();
  PutShipIn(6);
  cargo = c.cargo;
  Save();
  for (const std::string& t : c.typed) w.Type(t + "\r");
  Play({game::TakePlanetGoods});
  EXPECT_EQ(Window(), c.window);
  Table<int16_t, 4> loaded = c.cargo;
  loaded(1) = static_cast<int16_t>(loaded(1) + (c.typed.empty() ? 0 : 30));
  EXPECT_EQ(game.ReadPlayer(kSlot).cargo, loaded);
  EXPECT_EQ(game.ReadSector(6).planet_goods(1), c.typed.empty() ? 50 : 20);
}

INSTANTIATE_TEST_SUITE_P(
    Holds, PlanetFullHoldsTest,
    ::testing::Values(FullHoldsCase{"full at landing", {0, 30, 0, 0}, {}, {"All of your holds are full...", kMainPromptLine}},
                      FullHoldsCase{"filled by the food",
                                    {0, 0, 0, 0},
                                    {"30"},
                                    {"There are  50 holds of Food, take how many (max  30)? 30",
                                     "All of your holds are full...", kMainPromptLine}}));

// Another node loaded 45 holds of Food since this node read the planet: the
// take is refused, the question comes again with what is left, and the
// planet never goes below 0.
TEST_F(EconomyTest, PlanetLoadingNeverTakesWhatAnotherNodeTookFirst) {
  PutShipIn(6);
  store::SectorRecord six = game.ReadSector(6);
  six.planet_goods(1) = 5;
  game.WriteSector(6, six);
  w.Type("20\r").Type("5\r").Type("\r");
  Play({game::TakePlanetGoods});
  const Lines window = Window();
  ASSERT_GE(window.size(), 3u);
  EXPECT_EQ(Lines(window.begin(), window.begin() + 3),
            (Lines{"There are  50 holds of Food, take how many (max  30)? 20", kTryAgain,
                   "There are  5 holds of Food, take how many (max  5)? 5"}));
  EXPECT_EQ(game.ReadSector(6).planet_goods(1), 0);
  EXPECT_EQ(game.ReadPlayer(kSlot).cargo(1), 5);
}

// --- Docking ---

TEST_F(EconomyTest, PAtTheMainPromptWhereThereIsNoPort) {
  const store::PlayerRecord player = game.ReadPlayer(kSlot);
  w.Type("p\r");
  Play({game::MainPrompt});
  EXPECT_EQ(Window(), (Lines{kMainPromptLine + "p", "There is no port here..", kMainPromptLine}));
  EXPECT_EQ(game.ReadPlayer(kSlot), player);
}

struct FuelCase {
  float fuel;
  Lines window;
  float fuel_after;
};
void PrintTo(const FuelCase& c, std::ostream* os) { *os << c.fuel << " grams"; }

class DockingFuelTest : public EconomyTest, public ::testing::WithParamInterface<FuelCase> {};

// A ship without holds pays 200 grams to dock: one gram short refuses the
// docking and changes nothing; the exact amount docks and leaves 0 (nothing
// to sell, no hold to buy into, the records saved).
TEST_P(DockingFuelTest, DockingNeedsTheFuelOfTheCharge) {
  const FuelCase& c = GetParam();
  PutShipIn(2);
  holds = 0;
  fuel = c.fuel;
  Save();
  const store::SectorRecord port = game.ReadSector(2);
  Play({game::PortCommand});
  EXPECT_EQ(Window(), c.window);
  EXPECT_EQ(game.ReadPlayer(kSlot).fuel, c.fuel_after);
  EXPECT_EQ(game.ReadSector(2), port);
}

INSTANTIATE_TEST_SUITE_P(
    Fuel, DockingFuelTest,
    ::testing::Values(FuelCase{199, {"You don't have enough fuel to port", kMainPromptLine}, 199},
                      FuelCase{200, {"You can't buy anything...", kMainPromptLine}, 0}));

// The charge counts the cargo and two grams a hold: 200 + 60 + 10 = 270, the
// figure Info gives as the cost to port.
TEST_F(EconomyTest, TheDockingChargeIsInfosCostToPortAndIsTakenBeforeTrading) {
  PutShipIn(3);
  cargo(4) = 10;
  Save();
  w.Type("i\r").Type("p\r").Type("0\r").Type("0\r");
  Play({game::MainPrompt});
  EXPECT_TRUE(WindowHas(" 270 to port"));
  EXPECT_EQ(game.ReadPlayer(kSlot).fuel, 50000 - 270);
}

// --- Selling and buying ---

// At the class 2 port of sector 3 (it sells Minerals at 13 and pays 16 for
// Food): 5 Food sell for 80; the port's own Minerals are never offered for
// sale; Computers above the maximum are refused and asked again.
TEST_F(EconomyTest, SellingFoodAtAClass2Port) {
  PutShipIn(3);
  cargo = {5, 3, 0, 2};
  Save();
  w.Type("5\r").Type("3\r").Type("0\r").Type("\r");
  Play({game::PortCommand});
  EXPECT_EQ(Window(), (Lines{"Sell how many holds of Food at  16/hold (max  5)? 5",
                             "Sell how many holds of Computers at  46/hold (max  2)? 3", kCantDo,
                             "Sell how many holds of Computers at  46/hold (max  2)? 0",
                             "Buy how many holds of Minerals at  13/hold (max  25)? ", kMainPromptLine}));
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.gold, 5100 + 80);
  EXPECT_EQ(p.cargo, (Table<int16_t, 4>{0, 3, 0, 2}));
  EXPECT_EQ(p.fuel, 50000 - (200 + 60 + 10));
  EXPECT_EQ(game.ReadSector(3).port_goods, (Table<int16_t, 4>{65, 140, 210, 280}));
  // The port panel and the gold follow the sale.
  EXPECT_EQ(Padded(w.caller, 2).substr(40, 12), "Buying 65   ");
  EXPECT_EQ(Padded(w.caller, 1).substr(64, 6), " 5180 ");
}

struct BoundCase {
  const char* what;
  int16_t holds;
  float gold;
  int16_t stock;
  int max;
};
void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.what; }

class BuyingBoundTest : public EconomyTest, public ::testing::WithParamInterface<BoundCase> {};

// Sector 2's class 1 port sells Food at 8: the maximum is the least of the
// free holds, the gold / 8 rounded down and the port's stock; one above it
// is refused, the maximum itself is bought.
TEST_P(BuyingBoundTest, TheLeastOfTheThreeBounds) {
  const BoundCase& c = GetParam();
  PutShipIn(2);
  SetPortGoods(2, 1, c.stock);
  holds = c.holds;
  gold = c.gold;
  Save();
  const std::string ask = "Buy how many holds of Food at  8/hold (max  " + std::to_string(c.max) + ")? ";
  w.Type(std::to_string(c.max + 1) + "\r").Type(std::to_string(c.max) + "\r");
  Play({game::PortCommand});
  EXPECT_EQ(Window(), (Lines{ask + std::to_string(c.max + 1), kCantDo, ask + std::to_string(c.max), kMainPromptLine}));
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.cargo(1), c.max);
  EXPECT_EQ(p.gold, c.gold - 8.0f * static_cast<float>(c.max));
  EXPECT_EQ(game.ReadSector(2).port_goods(1), c.stock - c.max);
}

INSTANTIATE_TEST_SUITE_P(Bounds, BuyingBoundTest,
                         ::testing::Values(BoundCase{"free holds", 30, 5100, 70, 30},
                                           BoundCase{"gold", 100, 103, 70, 12},
                                           BoundCase{"stock", 100, 5100, 20, 20}));

// Too little gold for one hold: the maximum is 0 and only 0 is taken.
TEST_F(EconomyTest, NoGoldForOneHoldOffersAMaximumOfZero) {
  PutShipIn(2);
  gold = 7;
  Save();
  w.Type("1\r").Type("0\r");
  Play({game::PortCommand});
  EXPECT_EQ(Window(), (Lines{"Buy how many holds of Food at  8/hold (max  0)? 1", kCantDo,
                             "Buy how many holds of Food at  8/hold (max  0)? 0", kMainPromptLine}));
  EXPECT_EQ(game.ReadPlayer(kSlot).gold, 7);
}

// A port whose counts have gone below 0 (a file written before such counts
// were guarded): selling there leaves at 0, and buying is not offered.
TEST_F(EconomyTest, APortCountBelowZeroIsLeftWithZero) {
  PutShipIn(3);
  SetPortGoods(3, 1, -3);
  SetPortGoods(3, 2, -1);
  cargo(1) = 4;
  Save();
  w.Type("0\r");
  Play({game::PortCommand});
  EXPECT_EQ(Window(), (Lines{"Sell how many holds of Food at  16/hold (max -3)? 0", kMainPromptLine}));
  EXPECT_EQ(game.ReadPlayer(kSlot).cargo(1), 4);
}

// A caller who hangs up at the buying question after selling: the sale is on
// file in both records, the docking charge is paid, nothing else changed.
TEST_F(EconomyTest, AHangUpAtAPortQuestionLeavesBothRecordsConsistent) {
  PutShipIn(3);
  cargo = {5, 0, 7, 0};
  Save();
  w.Type("5\r").Type("2\r");  // 5 Food, 2 Electronics; then the line drops
  Play({game::PortCommand});
  const Lines window = Window();
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(window.back(), "Buy how many holds of Minerals at  13/hold (max  25)? ");
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.cargo, (Table<int16_t, 4>{0, 0, 5, 0}));
  EXPECT_EQ(p.gold, 5100 + 5 * 16 + 2 * 36);
  EXPECT_EQ(p.fuel, 50000 - (200 + 60 + 12));
  EXPECT_EQ(game.ReadSector(3).port_goods, (Table<int16_t, 4>{65, 140, 208, 280}));
}

}  // namespace
}  // namespace kx::testing
