// Moving between sectors: the Move command (implosion, fuel, the target and
// its places) and the way between two sectors (Energy Vampires, the vampire
// trap, the Imperial raid on a rebel).
#include "game/moving.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "door/door.h"
#include "game/arrival.h"
#include "game/menus.h"
#include "game/ship_loss.h"
#include "store/numbers.h"
#include "store/random.h"
#include "tests/game_fixture.h"
#include "tests/move_warp_helpers.h"

namespace kx::testing {
namespace {

using game::armor;
using game::equipment;
using game::fighters;
using game::fuel;
using game::hull_colour;
using game::imperial_berserkers;
using game::rebel_strength;
using game::trap_on;

const std::string kMainPromptText = "Option (H=help)?";
const std::string kCantGetThere = "You can't get there from here...";
const std::string kImplode = "You engines implode due to structural damage..";
const std::string kNoFuel = "Not enough fuel to move, your ship will generate more tomorrow";
const std::string kFull = "That sector is currently full, try another..";
const std::string kVampires = "Your ship is attacked by Energy Vampires!!!!  They eat ";
const std::string kCaught = "You've just caught an Energy Vampire in your trap!!";
const std::string kBoom = "    B  O  O  M   !!!";

constexpr int16_t kBrownHull = 10;
constexpr int16_t kSilverHull = 9;
constexpr int kYellow = 3;
// The destroyed marker of the test galaxy: -(max_players + 20001).
constexpr float kDestroyed = -(GameFolder::kPlayers + 20001);

// The exchange loop of a fight, replayed on the test's own generator.
std::pair<double, double> Skirmish(Random& r, double a, double b, double p, double a_stop, double b_stop) {
  while (a > a_stop && b > b_stop) {
    if (r.Rnd() < p) {
      a -= 1;
    } else {
      b -= 1;
    }
  }
  return {a, b};
}

class MovingTest : public GameTest {
 protected:
  // Message-window lines sent since the mark.
  std::vector<std::string> LinesSince(std::size_t mark) const { return WindowLines(w.caller.bytes.substr(mark)); }
  // Takes all 12 places of sector s.
  void FillSector(int s) { List(game, s, {2, 3, 4, 5, 2, 3, 4, 5, 2, 3, 4, 5}); }
};

// --- The Move command ---

// A move charges the cost, remembers where the ship came from, frees its
// place in the old sector's list and takes the first free one in the new;
// the goods panel is cleared and the new sector described.
TEST_F(MovingTest, MoveChargesTheCostAndChangesBothLists) {
  List(game, 1, {2, 1, 3});
  List(game, 2, {4});
  Reload();
  game::previous_sector = 9;
  Save();
  door::PutAt(1, 42, "Class 1 Port");
  for (int r = 2; r <= 5; ++r) door::PutAt(r, 41, "9999999999999");
  w.Type("2\r");
  Play({game::MoveShip});

  EXPECT_EQ(Rows(w.caller, 17, 2), (std::vector<std::string>{"Move to? 2", kMainPromptText}));
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.sector, 2);
  EXPECT_EQ(p.previous_sector, 1);
  EXPECT_EQ(p.fuel, 50000 - 510);  // 60 + 400 + 50
  const store::SectorRecord one = game.ReadSector(1);
  const store::SectorRecord two = game.ReadSector(2);
  EXPECT_EQ(one.occupants(1), 2);
  EXPECT_EQ(one.occupants(2), 0);
  EXPECT_EQ(one.occupants(3), 3);
  EXPECT_EQ(two.occupants(1), 4);
  EXPECT_EQ(two.occupants(2), 1);
  EXPECT_EQ(two.occupants(3), 0);
  // The goods panel: its title in Yellow, the value cells blank.
  EXPECT_EQ(Padded(w.caller, 1).substr(41, 11), "Port/Planet");
  EXPECT_EQ(w.caller.ColourAt(1, 42), kYellow);
  for (int r = 2; r <= 5; ++r) EXPECT_EQ(Padded(w.caller, r).substr(40, 13), std::string(13, ' ')) << "row " << r;
  EXPECT_EQ(Padded(w.caller, 1).substr(7, 2), " 2") << "the new sector is described";
}

TEST_F(MovingTest, MAtTheMainPromptStartsAMove) {
  w.Type("M\r").Type("3\r");
  Play({game::MainPrompt});
  EXPECT_EQ(Rows(w.caller, 17, 3), (std::vector<std::string>{kMainPromptText + " M", "Move to? 3", kMainPromptText}));
  EXPECT_EQ(game.ReadPlayer(kSlot).sector, 3);
  EXPECT_TRUE(Lists(game.ReadSector(3), kSlot));
  EXPECT_FALSE(Lists(game.ReadSector(1), kSlot));
}

struct TargetCase {
  std::string answer;
  int16_t sector;
};
void PrintTo(const TargetCase& c, std::ostream* os) { *os << '"' << c.answer << "\" -> " << c.sector; }

class MoveTargetTest : public MovingTest, public ::testing::WithParamInterface<TargetCase> {};

// The answer is taken to the nearest whole number, halves to the even one
// (sector 1 leads to 2, 3 and 4).
TEST_P(MoveTargetTest, RoundsHalfToEven) {
  const TargetCase c = GetParam();
  w.Type(c.answer + "\r");
  Play({game::MoveShip});
  EXPECT_EQ(game.ReadPlayer(kSlot).sector, c.sector);
  EXPECT_TRUE(Lists(game.ReadSector(c.sector), kSlot));
}

INSTANTIATE_TEST_SUITE_P(Answers, MoveTargetTest,
                         ::testing::Values(TargetCase{"2.5", 2}, TargetCase{"3.5", 4}, TargetCase{"2.51", 3},
                                           TargetCase{"1.5", 2}, TargetCase{"  4", 4}));

class MoveRefusedTest : public MovingTest, public ::testing::WithParamInterface<std::string> {};

// Answers that name no connection are refused with one message and change
// nothing. The sixth path of sector 1 is left empty (0), as the start-up
// leaves a connection entry that names no sector: neither 0 nor a non-number
// may take it.
TEST_P(MoveRefusedTest, NoConnectionChangesNothing) {
  connections(1)(6) = 0;
  const std::string answer = GetParam();
  const store::PlayerRecord player = game.ReadPlayer(kSlot);
  const store::SectorRecord here = game.ReadSector(1);
  w.Type(answer + "\r");
  Play({game::MoveShip});
  EXPECT_EQ(Rows(w.caller, 17, 3),
            (std::vector<std::string>{TrimRight("Move to? " + answer), kCantGetThere, kMainPromptText}));
  EXPECT_EQ(game.ReadPlayer(kSlot), player);
  EXPECT_EQ(game.ReadSector(1), here);
  EXPECT_EQ(fuel, 50000);
  EXPECT_EQ(sector, 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, MoveRefusedTest, ::testing::Values("x", "", "0", "5", "11", "-2", "0.5"));

// galcon.fil marks a missing path with the sector's own number: the sector
// panel shows it, but it leads nowhere, so no fuel is spent on a "move" into
// the sector the ship is in.
TEST_F(MovingTest, TheOwnNumberAsAPathLeadsNowhere) {
  connections(1)(6) = 1;
  const store::SectorRecord here = game.ReadSector(1);
  w.Type("1\r");
  Play({game::MoveShip});
  EXPECT_EQ(Rows(w.caller, 17, 3), (std::vector<std::string>{"Move to? 1", kCantGetThere, kMainPromptText}));
  EXPECT_EQ(game.ReadSector(1), here);
  EXPECT_EQ(fuel, 50000);
}

TEST_F(MovingTest, AFullTargetIsRefused) {
  FillSector(2);
  const store::PlayerRecord player = game.ReadPlayer(kSlot);
  const store::SectorRecord here = game.ReadSector(1);
  const store::SectorRecord there = game.ReadSector(2);
  w.Type("2\r");
  Play({game::MoveShip});
  EXPECT_EQ(Rows(w.caller, 17, 3), (std::vector<std::string>{"Move to? 2", kFull, kMainPromptText}));
  EXPECT_EQ(game.ReadPlayer(kSlot), player);
  EXPECT_EQ(game.ReadSector(1), here);
  EXPECT_EQ(game.ReadSector(2), there);
}

struct FuelCase {
  const char* what;
  int16_t hull;
  float fuel;
  bool moves;
  float fuel_after;
};
void PrintTo(const FuelCase& c, std::ostream* os) { *os << c.what; }

class MoveFuelTest : public MovingTest, public ::testing::WithParamInterface<FuelCase> {};

// The move is refused only when it costs more than the fuel on board; a
// refusal asks nothing and changes nothing.
TEST_P(MoveFuelTest, CostAgainstFuel) {
  const FuelCase c = GetParam();
  hull_colour = c.hull;
  fuel = c.fuel;
  Save();
  const store::PlayerRecord player = game.ReadPlayer(kSlot);
  const store::SectorRecord here = game.ReadSector(1);
  if (c.moves) w.Type("2\r");
  Play({game::MoveShip});
  const store::PlayerRecord after = game.ReadPlayer(kSlot);
  if (c.moves) {
    EXPECT_EQ(after.sector, 2);
    EXPECT_EQ(after.fuel, c.fuel_after);
  } else {
    EXPECT_EQ(Rows(w.caller, 17, 2), (std::vector<std::string>{kNoFuel, kMainPromptText}));
    EXPECT_EQ(Count(w.caller.bytes, "Move to?"), 0);
    EXPECT_EQ(after, player);
    EXPECT_EQ(game.ReadSector(1), here);
  }
}

INSTANTIATE_TEST_SUITE_P(Hulls, MoveFuelTest,
                         ::testing::Values(FuelCase{"exactly the cost", 0, 510, true, 0},
                                           FuelCase{"one gram short", 0, 509, false, 0},
                                           FuelCase{"Black doubles 510", 1, 1000, false, 0},
                                           FuelCase{"Black with exactly 1020", 1, 1020, true, 0},
                                           FuelCase{"White halves 510", 4, 1000, true, 745}));

// --- Implosion ---

// A damaged ship implodes on the way: the move is not made or charged, and
// the ship is lost (destroyed marker on file, out of the sector's list).
TEST_F(MovingTest, ImplosionDestroysTheShip) {
  armor = -1000;
  Save();
  GAME.rnd.Seed(SeedWhere([](Random& r) { return std::floor(r.Rnd() * 1000) + 1 < 1000; }));
  w.Type("\r");
  const std::size_t mark = w.caller.bytes.size();
  const int status = Play({game::MoveShip});
  EXPECT_EQ(status, 0);
  const auto lines = LinesSince(mark);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], kImplode);
  EXPECT_EQ(lines[1], kBoom);
  EXPECT_EQ(Count(w.caller.bytes, "Move to?"), 0);
  EXPECT_NE(w.caller.bytes.find("Thanks for playing Kestrava 5.0"), std::string::npos);
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.fighters, kDestroyed);
  EXPECT_EQ(p.fuel, 50000);
  EXPECT_EQ(p.sector, 1);
  EXPECT_FALSE(Lists(game.ReadSector(1), kSlot));
}

// r = INT(RND x 1000) + 1 against d = -INT(armor): the ship implodes when
// d > r. Without fuel a surviving ship is then refused, asking nothing.
TEST_F(MovingTest, ImplosionComparesTheDamageWithOneDraw) {
  struct Case {
    float armor;
    int r;
    bool implodes;
  };
  const Case cases[] = {{-500, 499, true},  {-500, 500, false},   {-500, 501, false},
                        {-1000, 999, true}, {-1000, 1000, false}, {-1, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("armor " + std::to_string(c.armor) + ", r " + std::to_string(c.r));
    GAME.rnd.Seed(SeedWhere([&](Random& g) { return std::floor(g.Rnd() * 1000) + 1 == c.r; }));
    armor = c.armor;
    fuel = 0;
    const std::size_t mark = w.caller.bytes.size();
    const game::Step next = game::MoveShip();
    EXPECT_EQ(next.run, c.implodes ? &game::DestroyShip : &game::MainPrompt);
    EXPECT_EQ(LinesSince(mark), std::vector<std::string>{c.implodes ? kImplode : kNoFuel});
  }
}

// Armor of 0 or more draws nothing; any damage draws exactly once.
TEST_F(MovingTest, OnlyADamagedShipDraws) {
  fuel = 0;  // refused after the implosion check
  for (const float a : {0.0f, 500.0f, -1.0f, -300.0f}) {
    SCOPED_TRACE("armor " + std::to_string(a));
    armor = a;
    Random expected = GAME.rnd;
    if (a < 0) expected.Rnd();
    game::MoveShip();
    EXPECT_EQ(GAME.rnd.Next(), expected.Next());
  }
}

// Damage 100 (10 %) implodes on 99 moves in 1000; each seed's outcome is the
// one its first draw gives.
TEST_F(MovingTest, ImplosionOddsOverManySeeds) {
  constexpr int kSeeds = 4000;
  int implosions = 0;
  int mismatches = 0;
  for (int i = 0; i < kSeeds; ++i) {
    const uint64_t seed = 7000 + static_cast<uint64_t>(i) * 31;
    GAME.rnd.Seed(seed);
    Random own(seed);
    const bool expected = 100 > std::floor(own.Rnd() * 1000) + 1;
    armor = -100;
    fuel = 0;
    const bool imploded = game::MoveShip().run == &game::DestroyShip;
    implosions += imploded;
    mismatches += imploded != expected;
  }
  EXPECT_EQ(mismatches, 0);
  // 396 expected; the standard deviation is 19.
  EXPECT_NEAR(implosions, kSeeds * 0.099, 120);
}

// --- Energy Vampires ---

struct VampireCase {
  const char* what;
  int16_t hull;
  float fuel;
  int v;     // the odds' divisor; 0 = never raided
  int hits;  // INT(RND x V) at most this is a raid
};
void PrintTo(const VampireCase& c, std::ostream* os) { *os << c.what; }

class VampireOddsTest : public MovingTest, public ::testing::WithParamInterface<VampireCase> {};

// Over thousands of seeds: every way between two sectors is raided exactly
// when its first draw says so, and the share of raids is 1/V (Brown 11/V).
TEST_P(VampireOddsTest, RaidsOverManySeeds) {
  const VampireCase c = GetParam();
  constexpr int kSeeds = 3000;
  hull_colour = c.hull;
  int raids = 0;
  int mismatches = 0;
  for (int i = 0; i < kSeeds; ++i) {
    const uint64_t seed = 100 + static_cast<uint64_t>(i) * 17;
    GAME.rnd.Seed(seed);
    Random own(seed);
    const bool expected = c.v > 0 && std::floor(own.Rnd() * c.v) <= c.hits;
    fuel = c.fuel;
    const std::size_t mark = w.caller.bytes.size();
    const game::Step next = game::LeaveAndEnter(static_cast<int16_t>(i % 2 == 0 ? 2 : 1));
    ASSERT_EQ(next.run, &game::ArriveInSector);
    const bool raided = w.caller.bytes.find(kVampires, mark) != std::string::npos;
    raids += raided;
    mismatches += raided != expected;
  }
  EXPECT_EQ(mismatches, 0);
  if (c.v == 0) {
    EXPECT_EQ(raids, 0);
  } else {
    const double p = (c.hits + 1.0) / c.v;
    const double sd = std::sqrt(kSeeds * p * (1 - p));
    EXPECT_NEAR(raids, kSeeds * p, 6 * sd + 5);
  }
}

INSTANTIATE_TEST_SUITE_P(Hulls, VampireOddsTest,
                         ::testing::Values(VampireCase{"below 250000 never", 0, 249999, 0, 0},
                                           VampireCase{"Silver never", kSilverHull, 4000000, 0, 0},
                                           VampireCase{"250000: 1 in 100", 0, 250000, 100, 0},
                                           VampireCase{"1000000: 1 in 85", 0, 1000000, 85, 0},
                                           VampireCase{"4000000: 1 in 25", 0, 4000000, 25, 0},
                                           VampireCase{"Brown 4000000: 11 in 25", kBrownHull, 4000000, 25, 10},
                                           VampireCase{"10000000: still 1 in 25", 0, 10000000, 25, 0}));

// The vampires eat INT(RND x fuel x 0.5) of what is left after the move's
// cost; the loss is on file with the new sector. (2^22 grams keep every
// product exact.)
TEST_F(MovingTest, VampiresEatPartOfTheFuel) {
  constexpr float kFuel = 4194304;
  double eaten = 0;
  GAME.rnd.Seed(SeedWhere([&](Random& r) {
    if (std::floor(r.Rnd() * 25) != 0) return false;
    eaten = std::floor(r.Rnd() * kFuel * 0.5);
    return eaten > 100000;
  }));
  fuel = kFuel;
  const std::size_t mark = w.caller.bytes.size();
  game::LeaveAndEnter(2);
  EXPECT_EQ(LinesSince(mark), std::vector<std::string>{kVampires + NumText(eaten) + " grams of fuel!"});
  EXPECT_EQ(fuel, kFuel - eaten);
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.fuel, kFuel - eaten);
  EXPECT_EQ(p.sector, 2);
}

// The set trap catches the first raiding vampire: nothing is eaten, the trap
// holds it and switches off; the next raid eats again.
TEST_F(MovingTest, TheTrapCatchesTheFirstRaid) {
  const auto raid = [](Random& r) { return std::floor(r.Rnd() * 25) == 0; };
  const uint64_t first = SeedWhere(raid);
  const uint64_t second = SeedWhere(raid, first + 1);
  equipment(3) = 3;  // an empty vampire trap
  trap_on = 1;
  fuel = 4000000;
  GAME.rnd.Seed(first);
  std::size_t mark = w.caller.bytes.size();
  game::LeaveAndEnter(2);
  EXPECT_EQ(LinesSince(mark), std::vector<std::string>{kCaught});
  EXPECT_EQ(fuel, 4000000);
  EXPECT_EQ(equipment(3), 2);
  EXPECT_EQ(trap_on, 0);
  EXPECT_EQ(game.ReadPlayer(kSlot).equipment(3), 2);

  GAME.rnd.Seed(second);
  mark = w.caller.bytes.size();
  game::LeaveAndEnter(1);
  const auto lines = LinesSince(mark);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, kVampires.size()), kVampires);
  EXPECT_LT(fuel, 4000000);
  EXPECT_EQ(equipment(3), 2);
}

// --- The Imperial raid ---

// A seed whose first draw calls the raid (RND <= 0.2), with more from extra.
uint64_t RaidSeed(const std::function<bool(Random&)>& extra = [](Random&) { return true; }) {
  return SeedWhere([&](Random& r) { return r.Rnd() <= 0.2 && extra(r); });
}

class ImperialRaidTest : public MovingTest {
 protected:
  void SetUp() override {
    MovingTest::SetUp();
    rebel_strength = 500;
    fuel = 50000;  // no vampires: the raid's draw is the first
  }
};

// K = INT(berserkers / sector_count x 5), at least 1, but no more than a
// quarter of them (INT); the K are spent whatever the outcome.
TEST_F(ImperialRaidTest, RaidSize) {
  struct Case {
    int16_t sectors;
    float berserkers;
    float k;
  };
  const Case cases[] = {{40, 1000, 125}, {10, 1000, 250}, {40, 4, 1}, {200, 100, 2}, {40, 7, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("sectors " + std::to_string(c.sectors) + ", berserkers " + std::to_string(c.berserkers));
    sector_count = c.sectors;
    imperial_berserkers = c.berserkers;
    fighters = 100000;  // the fighters always win
    GAME.rnd.Seed(RaidSeed());
    const std::size_t mark = w.caller.bytes.size();
    game::LeaveAndEnter(2);
    const auto lines = LinesSince(mark);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Your fighter force is attacked by " + NumText(c.k) + " Imperial Berserkers!");
    EXPECT_EQ(imperial_berserkers, c.berserkers - c.k);
    EXPECT_EQ(game.ReadPlayer(kSlot).imperial_berserkers, c.berserkers - c.k);
  }
}

// Three berserkers left: K = 0, the messages report 0 and only they appear.
TEST_F(ImperialRaidTest, NoBerserkersToSpare) {
  imperial_berserkers = 3;
  Save();
  GAME.rnd.Seed(RaidSeed());
  const std::size_t mark = w.caller.bytes.size();
  const game::Step next = game::LeaveAndEnter(2);
  EXPECT_EQ(next.run, &game::ArriveInSector);
  EXPECT_EQ(LinesSince(mark),
            (std::vector<std::string>{"Your fighter force is attacked by  0 Imperial Berserkers!",
                                      "You lose  0 fighters.", "You destroy  0 Imperial Berserkers."}));
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.fighters, 100);
  EXPECT_EQ(p.armor, 0);
  EXPECT_EQ(p.imperial_berserkers, 3);
}

// The fighters fight first; the berserkers left attack the mothership; each
// fight's losses are reported and saved.
TEST_F(ImperialRaidTest, FightersThenMothership) {
  sector_count = 40;
  imperial_berserkers = 1000;  // K = 125
  fighters = 50;
  armor = 200;
  double lost_f = 0, lost_k1 = 0, lost_a = 0, lost_k2 = 0;
  GAME.rnd.Seed(RaidSeed([&](Random& r) {
    const auto [a, b] = Skirmish(r, 50, 125, 0.5, 0, 0);
    if (b <= 0) return false;
    const auto [a2, b2] = Skirmish(r, 200, b, 0.5, -1000, 0);
    lost_f = 50 - a;
    lost_k1 = 125 - b;
    lost_a = 200 - a2;
    lost_k2 = b - b2;
    return true;
  }));
  const std::size_t mark = w.caller.bytes.size();
  w.Type("\r");
  const game::Step next = game::LeaveAndEnter(2);
  EXPECT_EQ(next.run, &game::ArriveInSector);
  // A pause keeps the fighters' fight on the screen before the mothership's.
  EXPECT_EQ(LinesSince(mark), (std::vector<std::string>{
                                  "Your fighter force is attacked by  125 Imperial Berserkers!",
                                  "You lose " + NumText(lost_f) + " fighters.",
                                  "You destroy " + NumText(lost_k1) + " Imperial Berserkers.",
                                  "Hit <RETURN> to continue...",
                                  "Imperial Berserkers are attacking your mothership...",
                                  "You lose " + NumText(lost_a) + " Armor points.",
                                  "You destroy " + NumText(lost_k2) + " Imperial Berserkers.",
                              }));
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.fighters, 0);
  EXPECT_EQ(p.armor, 200 - lost_a);
  EXPECT_EQ(p.imperial_berserkers, 875);
}

// A ship without fighters whose armor falls below -999 is destroyed in the
// sector it has just entered.
TEST_F(ImperialRaidTest, ArmorLostDestroysTheShipInTheNewSector) {
  imperial_berserkers = 1000;  // K = 250
  fighters = 0;
  armor = -990;
  double lost_k = 0;
  GAME.rnd.Seed(RaidSeed([&](Random& r) {
    const auto [a, b] = Skirmish(r, -990, 250, 0.5, -1000, 0);
    lost_k = 250 - b;
    return a == -1000;
  }));
  const std::size_t mark = w.caller.bytes.size();
  const game::Step next = game::LeaveAndEnter(2);
  ASSERT_EQ(next.run, &game::DestroyShip);
  EXPECT_EQ(LinesSince(mark), (std::vector<std::string>{"Imperial Berserkers are attacking your mothership...",
                                                        "You lose  10 Armor points.",
                                                        "You destroy " + NumText(lost_k) + " Imperial Berserkers."}));
  w.Type("\r");
  Play(next);
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.sector, 2);
  EXPECT_EQ(p.fighters, kDestroyed);
  EXPECT_EQ(p.imperial_berserkers, 750);
  EXPECT_FALSE(Lists(game.ReadSector(1), kSlot));
  EXPECT_FALSE(Lists(game.ReadSector(2), kSlot));
  EXPECT_NE(Count(w.caller.bytes, kBoom), 0);
}

// No raid when the draw is above 0.2, and never on a loyal ship.
TEST_F(ImperialRaidTest, NoRaid) {
  imperial_berserkers = 1000;
  GAME.rnd.Seed(SeedWhere([](Random& r) { return r.Rnd() > 0.2; }));
  std::size_t mark = w.caller.bytes.size();
  game::LeaveAndEnter(2);
  EXPECT_TRUE(LinesSince(mark).empty());
  EXPECT_EQ(imperial_berserkers, 1000);

  rebel_strength = 0;
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    GAME.rnd.Seed(seed);
    mark = w.caller.bytes.size();
    game::LeaveAndEnter(static_cast<int16_t>(seed % 2 == 0 ? 2 : 1));
    EXPECT_TRUE(LinesSince(mark).empty()) << "seed " << seed;
  }
  EXPECT_EQ(imperial_berserkers, 1000);
  EXPECT_EQ(fighters, 100);
}

}  // namespace
}  // namespace kx::testing
