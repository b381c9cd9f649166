// Warp drives and the cloak: the Warp command of the advanced menu (random
// and pinpoint jumps, refusals, full and own targets) and the offers at the
// end of a game (emergency warp, cloak, the Clear hull's concealment).
#include "game/warp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "door/door.h"
#include "game/menus.h"
#include "store/numbers.h"
#include "store/random.h"
#include "tests/game_fixture.h"
#include "tests/move_warp_helpers.h"

namespace kx::testing {
namespace {

using game::equipment;
using game::fuel;
using game::hull_colour;
using game::kCloakState;
using game::kWarpLevel;
using game::ship_class;

const std::string kMainPromptText = "Option (H=help)?";
const std::string kAdvancedPromptText = "Option:?";
const std::string kNoGenerator = "You have no warp field generator..";
const std::string kNoFuel = "You don't have enough fuel to power the warp generator..";
const std::string kWarping = "Warping space...";
const std::string kTryAgain = "Try that again..";
const std::string kThanks = "Thanks for playing Kestrava 5.0";
// The offers of a class 1 ship (k = 2), answer appended.
const std::string kPinpoint = "Activate 'pinpoint' warp field (uses  250000 grams fuel) (y/n)? ";
const std::string kRandom = "Activate warp field (uses  100000 grams fuel) (y/n)? ";
const std::string kEmergency = "Activate emergency warp (uses  150000 grams fuel) (y/n)? ";
const std::string kCloak = "Activate cloaking device (uses  200000 grams fuel daily) (y/n)? ";
const std::string kQuitAsk = "Are you sure you want to quit (y/n)? ";

constexpr int16_t kClearHull = 3;
constexpr int kYellow = 3;

class WarpTest : public GameTest {
 protected:
  bool Sent(const std::string& text) const { return w.caller.bytes.find(text) != std::string::npos; }
  // Sets the warp generator, the class and the fuel, on file too.
  void Ship(int16_t warp_level, float grams, int16_t cls = 1) {
    equipment(kWarpLevel) = warp_level;
    fuel = grams;
    ship_class = cls;
    Save();
  }
};

// --- The Warp command ---

struct RefusalCase {
  const char* what;
  int16_t warp_level, ship_class;
  float fuel;
  std::string message;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.what; }

class WarpRefusedTest : public WarpTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(WarpRefusedTest, BackToTheAdvancedPromptWithNothingChanged) {
  const RefusalCase c = GetParam();
  Ship(c.warp_level, c.fuel, c.ship_class);
  const store::PlayerRecord player = game.ReadPlayer(kSlot);
  const store::SectorRecord here = game.ReadSector(1);
  Play({game::WarpCommand});
  EXPECT_EQ(Rows(w.caller, 17, 2), (std::vector<std::string>{c.message, kAdvancedPromptText}));
  EXPECT_EQ(game.ReadPlayer(kSlot), player);
  EXPECT_EQ(game.ReadSector(1), here);
}

INSTANTIATE_TEST_SUITE_P(Ships, WarpRefusedTest,
                         ::testing::Values(RefusalCase{"no generator", 0, 1, 10000000, kNoGenerator},
                                           RefusalCase{"one gram short", 1, 1, 99999, kNoFuel},
                                           RefusalCase{"Ultra- one gram short", 3, 1, 99999, kNoFuel},
                                           RefusalCase{"class 2 pays 150000", 1, 2, 149999, kNoFuel}));

TEST_F(WarpTest, WAtTheAdvancedPromptStartsTheWarp) {
  Ship(0, 50000);
  w.Type("o\r").Type("W\r");
  Play({game::MainPrompt});
  EXPECT_EQ(Rows(w.caller, 17, 4), (std::vector<std::string>{kMainPromptText + " o", kAdvancedPromptText + " W",
                                                             kNoGenerator, kAdvancedPromptText}));
}

// A class 1 ship with a Mega- generator and 100000 grams: only the random
// warp field is offered; it takes all the fuel and lands on INT(RND x 10) + 1.
TEST_F(WarpTest, MegaGeneratorWithExactFuelJumpsAtRandom) {
  Ship(2, 100000);
  Random own = GAME.rnd;
  const int t = static_cast<int>(std::floor(own.Rnd() * sector_count)) + 1;
  w.Type("y\r");
  Play({game::WarpCommand});
  EXPECT_EQ(Rows(w.caller, 17, 3), (std::vector<std::string>{kRandom + "y", kWarping, kMainPromptText}));
  EXPECT_FALSE(Sent("pinpoint"));
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.fuel, 0);
  EXPECT_EQ(p.sector, t);
  EXPECT_EQ(p.previous_sector, t);
  EXPECT_TRUE(Lists(game.ReadSector(t), kSlot));
  if (t != 1) {
    EXPECT_FALSE(Lists(game.ReadSector(1), kSlot));
  }
}

// With less than the pinpoint price an Ultra- generator offers the random
// warp field without a word about the pinpoint warp.
TEST_F(WarpTest, UltraShortOfThePinpointPriceSkipsItsOffer) {
  Ship(3, 249999);
  const store::PlayerRecord player = game.ReadPlayer(kSlot);
  w.Type("n\r");
  Play({game::WarpCommand});
  EXPECT_EQ(Rows(w.caller, 17, 2), (std::vector<std::string>{kRandom + "n", kAdvancedPromptText}));
  EXPECT_FALSE(Sent("pinpoint"));
  EXPECT_EQ(game.ReadPlayer(kSlot), player);
}

TEST_F(WarpTest, DecliningBothOffersChangesNothing) {
  Ship(3, 1000000);
  const store::PlayerRecord player = game.ReadPlayer(kSlot);
  const store::SectorRecord here = game.ReadSector(1);
  w.Type("n\r").Type("\r");
  Play({game::WarpCommand});
  EXPECT_EQ(Rows(w.caller, 17, 3),
            (std::vector<std::string>{kPinpoint + "n", TrimRight(kRandom), kAdvancedPromptText}));
  EXPECT_EQ(game.ReadPlayer(kSlot), player);
  EXPECT_EQ(game.ReadSector(1), here);
}

// A pinpoint warp of a class 3 ship (k = 4) costs 500000 grams and lands on
// the target, which becomes the previous sector; "Target sector" asks
// without a question mark; the goods panel is cleared.
TEST_F(WarpTest, PinpointWarpLandsOnTheTarget) {
  Ship(3, 600000, 3);
  List(game, 1, {2, 1, 3});
  List(game, 7, {4});
  Reload();
  door::PutAt(1, 42, "Class 5 Port");
  for (int r = 2; r <= 5; ++r) door::PutAt(r, 41, "9999999999999");
  w.Type("y\r").Type("7\r");
  Play({game::WarpCommand});
  EXPECT_EQ(Rows(w.caller, 17, 4),
            (std::vector<std::string>{"Activate 'pinpoint' warp field (uses  500000 grams fuel) (y/n)? y",
                                      "Target sector7", kWarping, kMainPromptText}));
  EXPECT_FALSE(Sent("Target sector?"));
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.fuel, 100000);
  EXPECT_EQ(p.sector, 7);
  EXPECT_EQ(p.previous_sector, 7);
  const store::SectorRecord one = game.ReadSector(1);
  const store::SectorRecord seven = game.ReadSector(7);
  EXPECT_EQ(one.occupants(1), 2);
  EXPECT_EQ(one.occupants(2), 0);
  EXPECT_EQ(one.occupants(3), 3);
  EXPECT_EQ(seven.occupants(1), 4);
  EXPECT_EQ(seven.occupants(2), 1);
  EXPECT_EQ(Padded(w.caller, 1).substr(41, 11), "Port/Planet");
  EXPECT_EQ(w.caller.ColourAt(1, 42), kYellow);
  for (int r = 2; r <= 5; ++r) EXPECT_EQ(Padded(w.caller, r).substr(40, 13), std::string(13, ' ')) << "row " << r;
}

struct TargetCase {
  std::string answer;
  int16_t sector;  // 0: not a sector
};
void PrintTo(const TargetCase& c, std::ostream* os) { *os << '"' << c.answer << "\" -> " << c.sector; }

class PinpointTargetTest : public WarpTest, public ::testing::WithParamInterface<TargetCase> {};

// The target is rounded half to even; one outside 1..10 is refused with
// "Try that again.." and the command starts over with its offers, nothing
// charged.
TEST_P(PinpointTargetTest, RoundsAndChecksTheTarget) {
  const TargetCase c = GetParam();
  Ship(3, 1000000);
  w.Type("y\r").Type(c.answer + "\r");
  if (c.sector == 0) w.Type("n\r").Type("n\r");
  Play({game::WarpCommand});
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  if (c.sector == 0) {
    EXPECT_EQ(Rows(w.caller, 17, 6),
              (std::vector<std::string>{kPinpoint + "y", TrimRight("Target sector" + c.answer), kTryAgain,
                                        kPinpoint + "n", kRandom + "n", kAdvancedPromptText}));
    EXPECT_EQ(p.fuel, 1000000);
    EXPECT_EQ(p.sector, 1);
    EXPECT_TRUE(Lists(game.ReadSector(1), kSlot));
  } else {
    EXPECT_EQ(p.fuel, 750000);
    EXPECT_EQ(p.sector, c.sector);
    EXPECT_TRUE(Lists(game.ReadSector(c.sector), kSlot));
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, PinpointTargetTest,
                         ::testing::Values(TargetCase{"0", 0}, TargetCase{"11", 0}, TargetCase{"x", 0},
                                           TargetCase{"", 0}, TargetCase{"0.5", 0}, TargetCase{"-3", 0},
                                           TargetCase{"10.5", 10}, TargetCase{"9.5", 10}, TargetCase{"1.5", 2}));

// A full target sends the ship on to random sectors, without a message,
// until one has a free place.
TEST_F(WarpTest, WarpIntoAFullSectorLandsWhereThereIsRoom) {
  Ship(3, 1000000);
  List(game, 8, {2, 3, 4, 5, 2, 3, 4, 5, 2, 3, 4, 5});
  const store::SectorRecord full = game.ReadSector(8);
  Random own = GAME.rnd;  // the pinpoint warp draws nothing before it lands
  int landed = 8;
  while (landed == 8) landed = static_cast<int>(std::floor(own.Rnd() * sector_count + 1));
  w.Type("y\r").Type("8\r");
  Play({game::WarpCommand});
  EXPECT_EQ(Rows(w.caller, 17, 4),
            (std::vector<std::string>{kPinpoint + "y", "Target sector8", kWarping, kMainPromptText}));
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.sector, landed);
  EXPECT_TRUE(Lists(game.ReadSector(landed), kSlot));
  EXPECT_EQ(game.ReadSector(8), full);
  if (landed != 1) {
    EXPECT_FALSE(Lists(game.ReadSector(1), kSlot));
  }
}

// Warping to its own, otherwise full sector, the ship takes back the place it
// has just left.
TEST_F(WarpTest, WarpToTheOwnSectorFindsItsPlaceAgain) {
  List(game, 1, {2, 3, 4, 5, 1, 2, 3, 4, 5, 2, 3, 4});
  Reload();
  Ship(3, 1000000);
  const store::SectorRecord before = game.ReadSector(1);
  w.Type("y\r").Type("1\r");
  Play({game::WarpCommand});
  EXPECT_EQ(Rows(w.caller, 17, 4),
            (std::vector<std::string>{kPinpoint + "y", "Target sector1", kWarping, kMainPromptText}));
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.sector, 1);
  EXPECT_EQ(p.previous_sector, 1);
  EXPECT_EQ(p.fuel, 750000);
  EXPECT_EQ(game.ReadSector(1).occupants, before.occupants);
}

// --- The end of a game ---

class EndOfGameTest : public WarpTest {
 protected:
  // Quits at the main prompt, then gives answers to the offers.
  int Quit(const std::vector<std::string>& answers) {
    w.Type("q\r").Type("y\r");
    for (const auto& a : answers) w.Type(a + "\r");
    return Play({game::MainPrompt});
  }
  // count message-window lines from the first after the confirmed quit.
  std::vector<std::string> OfferRows(std::size_t count) const {
    const auto lines = WindowLines(w.caller.bytes);
    std::size_t at = 0;
    while (at < lines.size() && lines[at] != kQuitAsk + "y") ++at;
    EXPECT_LT(at, lines.size()) << "quit confirmed";
    std::vector<std::string> rows;
    for (std::size_t i = at + 1; i < lines.size() && rows.size() < count; ++i) rows.push_back(lines[i]);
    return rows;
  }
};

struct EmergencyCase {
  const char* what;
  int16_t warp_level;
  float fuel;
  bool offered;
};
void PrintTo(const EmergencyCase& c, std::ostream* os) { *os << c.what; }

class EmergencyWarpTest : public EndOfGameTest, public ::testing::WithParamInterface<EmergencyCase> {};

// Only a Mega- or Ultra- generator with k x 75000 grams offers the emergency
// warp; accepted, it is armed (the level negative) and paid.
TEST_P(EmergencyWarpTest, OfferedOnlyWithAMegaOrUltraGenerator) {
  const EmergencyCase c = GetParam();
  Ship(c.warp_level, c.fuel);
  EXPECT_EQ(Quit({"y"}), 0);
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  if (c.offered) {
    EXPECT_EQ(OfferRows(3), (std::vector<std::string>{kEmergency + "y", "Activating drive...", kThanks}));
    EXPECT_EQ(p.equipment(kWarpLevel), -c.warp_level);
    EXPECT_EQ(p.fuel, c.fuel - 150000);
  } else {
    EXPECT_EQ(OfferRows(1), std::vector<std::string>{kThanks});
    EXPECT_FALSE(Sent("emergency"));
    EXPECT_EQ(p.equipment(kWarpLevel), c.warp_level);
    EXPECT_EQ(p.fuel, c.fuel);
  }
  EXPECT_TRUE(Lists(game.ReadSector(1), kSlot));
}

INSTANTIATE_TEST_SUITE_P(Generators, EmergencyWarpTest,
                         ::testing::Values(EmergencyCase{"Mega-, exactly the price", 2, 150000, true},
                                           EmergencyCase{"Ultra-", 3, 1000000, true},
                                           EmergencyCase{"Ultra-, one gram short", 3, 149999, false},
                                           EmergencyCase{"plain generator", 1, 10000000, false},
                                           EmergencyCase{"no generator", 0, 10000000, false}));

struct CloakCase {
  const char* what;
  int16_t cloak, ship_class;
  float fuel;
  std::string offer;  // "" = not offered
};
void PrintTo(const CloakCase& c, std::ostream* os) { *os << c.what; }

class CloakOfferTest : public EndOfGameTest, public ::testing::WithParamInterface<CloakCase> {};

// A fitted cloak with k x 100000 grams is offered; accepted, the first day
// is paid, the cloak is on (-1) and the ship leaves its sector's list.
TEST_P(CloakOfferTest, HidesTheShip) {
  const CloakCase c = GetParam();
  List(game, 1, {2, 1, 3});
  Reload();
  equipment(kCloakState) = c.cloak;
  Ship(0, c.fuel, c.ship_class);
  EXPECT_EQ(Quit({"y"}), 0);
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  const store::SectorRecord one = game.ReadSector(1);
  if (!c.offer.empty()) {
    EXPECT_EQ(OfferRows(3), (std::vector<std::string>{c.offer + "y", "Activating cloak...", kThanks}));
    EXPECT_EQ(p.equipment(kCloakState), -1);
    EXPECT_EQ(p.fuel, 0);
    EXPECT_EQ(one.occupants(1), 2);
    EXPECT_EQ(one.occupants(2), 0);
    EXPECT_EQ(one.occupants(3), 3);
  } else {
    EXPECT_EQ(OfferRows(1), std::vector<std::string>{kThanks});
    EXPECT_EQ(p.equipment(kCloakState), c.cloak);
    EXPECT_EQ(p.fuel, c.fuel);
    EXPECT_EQ(one.occupants(2), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ships, CloakOfferTest,
    ::testing::Values(CloakCase{"class 1", 1, 1, 200000, kCloak},
                      CloakCase{"class 3 pays 400000", 1, 3, 400000,
                                "Activate cloaking device (uses  400000 grams fuel daily) (y/n)? "},
                      CloakCase{"one gram short", 1, 1, 199999, ""}, CloakCase{"no cloak", 0, 1, 10000000, ""}));

// Both offers, the emergency warp first; both accepted take both prices.
TEST_F(EndOfGameTest, BothOffersInTurn) {
  equipment(kCloakState) = 1;
  Ship(3, 350000);
  Quit({"y", "Y"});
  EXPECT_EQ(OfferRows(5), (std::vector<std::string>{kEmergency + "y", "Activating drive...", kCloak + "Y",
                                                    "Activating cloak...", kThanks}));
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.fuel, 0);
  EXPECT_EQ(p.equipment(kWarpLevel), -3);
  EXPECT_EQ(p.equipment(kCloakState), -1);
  EXPECT_FALSE(Lists(game.ReadSector(1), kSlot));
}

TEST_F(EndOfGameTest, DecliningBothOffersChangesNothing) {
  equipment(kCloakState) = 1;
  Ship(3, 1000000);
  const store::PlayerRecord player = game.ReadPlayer(kSlot);
  const store::SectorRecord here = game.ReadSector(1);
  Quit({"n", "x"});
  EXPECT_EQ(OfferRows(3), (std::vector<std::string>{kEmergency + "n", kCloak + "x", kThanks}));
  EXPECT_EQ(game.ReadPlayer(kSlot), player);
  EXPECT_EQ(game.ReadSector(1), here);
}

// A Clear hull hides the ship on about one game end in ten (a draw below
// 0.1), at no cost and leaving cloak_state as it was; other hulls never.
TEST_F(EndOfGameTest, ClearHullConcealmentOverManySeeds) {
  constexpr int kSeeds = 3000;
  int hidden = 0;
  int mismatches = 0;
  for (const int16_t hull : {kClearHull, int16_t{0}}) {
    hull_colour = hull;
    for (int i = 0; i < kSeeds; ++i) {
      const uint64_t seed = 500 + static_cast<uint64_t>(i) * 13;
      game::occupants(1) = kSlot;
      game::SaveSector();
      fuel = 50000;
      GAME.rnd.Seed(seed);
      Random own(seed);
      const bool expected = hull == kClearHull && own.Rnd() < 0.1;
      const game::Step next = game::EndOfGameOffers();
      ASSERT_EQ(next.run, &game::EndGame);
      const bool gone = !Lists(game.ReadSector(1), kSlot);
      hidden += gone;
      mismatches += gone != expected;
      ASSERT_EQ(fuel, 50000);
      ASSERT_EQ(equipment(kCloakState), 0);
    }
  }
  EXPECT_EQ(mismatches, 0);
  // 300 expected; the standard deviation is 16.4.
  EXPECT_NEAR(hidden, kSeeds * 0.1, 100);
}

// Concealed, a Clear hull with a fitted cloak is not offered the cloak: no
// fuel is taken and the cloak stays as it was, off.
TEST_F(EndOfGameTest, ClearHullConcealmentSkipsTheCloakOffer) {
  hull_colour = kClearHull;
  equipment(kCloakState) = 1;
  Ship(0, 1000000);
  GAME.rnd.Seed(SeedWhere([](Random& r) { return r.Rnd() < 0.1; }));
  Quit({});
  EXPECT_EQ(OfferRows(1), std::vector<std::string>{kThanks});
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.fuel, 1000000);
  EXPECT_EQ(p.equipment(kCloakState), 1);
  EXPECT_FALSE(Lists(game.ReadSector(1), kSlot));
}

}  // namespace
}  // namespace kx::testing
