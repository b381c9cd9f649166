// Arriving in a sector and losing the ship: the exchange loop every fight is
// made of, the effects of signing on, the gravitic mines, which sector
// fighters challenge an arriving ship, the sector panel with the
// minesweeper's and the scanner's reports, and the ship's destruction.
//
// Random outcomes are checked against a replay of the same draws with a copy
// of the game's generator, and at their extremes with a seed made to give an
// exact draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "game/arrival.h"
#include "game/menus.h"
#include "game/ship_loss.h"
#include "game/skirmish.h"
#include "game/warp.h"
#include "store/codec.h"
#include "store/random.h"
#include "tests/game_fixture.h"

namespace kx::testing {
namespace {

using game::attack_pattern;
using game::cruiser_sector;
using game::equipment;
using game::fighter_count;
using game::fighter_owner;
using game::fighter_owner_name;
using game::fighter_owner_ship;
using game::fighter_password;
using game::fighters;
using game::fuel;
using game::hull_colour;
using game::imperial_berserkers;
using game::kCloakState;
using game::kWarpLevel;
using game::occupants;
using game::panel_row_used;
using game::planet_owner;
using game::planet_production;
using game::port_class;
using game::rebel_strength;
using game::scan_on;
using game::sector_mines;
using game::ship_rebuilt;
using game::stasis_owner;
using game::sweep_on;
using game::vortex_sector;

const std::string kMainPromptText = "Option (H=help)? ";
const std::string kEncounterPrompt = "A)ttack  R)etreat  C)ommandeer  P)assword  S)elf-destruct? ";
const std::string kReturnPrompt = "Hit <RETURN> to continue...";
const std::string kLineEnd = "\r\n\r";
constexpr int kWhite = 7;
// The destroyed marker of a ship in the 5-slot test galaxy: -(5 + 20001).
constexpr float kDestroyedMarker = -20006;

// --- Seeds for exact draws ---
//
// The generator is SplitMix64 and a draw is the top 24 bits of its output
// over 2^24. Both steps can be undone, so a seed can be made whose n-th draw
// is any multiple of 2^-24.

constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;  // the generator's step

uint64_t InverseOf(uint64_t odd) {
  uint64_t x = odd;  // right in 3 bits; each round doubles them
  for (int i = 0; i < 6; ++i) x *= 2 - odd * x;
  return x;
}
uint64_t UndoXorShift(uint64_t y, int shift) {
  uint64_t x = y;
  for (int i = 0; i <= 64 / shift; ++i) x = y ^ (x >> shift);
  return x;
}

// The largest draw, 1 - 2^-24, as a count of 2^-24 steps.
constexpr uint32_t kTopDraw = (1u << 24) - 1;
// The draw nearest below x, as a count of 2^-24 steps.
uint32_t DrawBelow(double x) { return static_cast<uint32_t>(x * (1u << 24)); }

// A seed whose n-th draw (n >= 1) is exactly steps / 2^24.
uint64_t SeedForDraw(int n, uint32_t steps) {
  uint64_t z = static_cast<uint64_t>(steps) << 40;
  z = UndoXorShift(z, 31);
  z *= InverseOf(0x94D049BB133111EBull);
  z = UndoXorShift(z, 27);
  z *= InverseOf(0xBF58476D1CE4E5B9ull);
  z = UndoXorShift(z, 30);
  const uint64_t seed = z - static_cast<uint64_t>(n) * kGolden;
  Random check(seed);
  double draw = 0;
  for (int i = 0; i < n; ++i) draw = check.Rnd();
  EXPECT_EQ(draw, steps * 0x1p-24) << "the seed does not give the draw";
  return seed;
}

// The draws after seed, skipping the first `skip`.
Random ReplayAfter(uint64_t seed, int skip) {
  Random r(seed);
  for (int i = 0; i < skip; ++i) r.Rnd();
  return r;
}

// ============================== Skirmish ==============================

struct Fight {
  float a, b, p, a_stop, b_stop;
};

// Each exchange draws once; the draw below p costs side a a unit, any other
// side b; the loop stops when one side is down to its stop.
TEST(SkirmishTest, OneDrawPerExchangeAndTheDrawBelowPCostsA) {
  const std::vector<Fight> fights = {
      {100, 80, 0.6666f, 0, 0},       // Berserkers engage the ship
      {0, 40, 0.5f, -1000, 0},        // the mothership's armor
      {-990, 40, 0.5f, -1000, 0},     // nearly lost armor
      {30, 200, 0.666f, 0, 0},        // a failed commandeer
      {5, 16777224, 0.5f, 0, 0},      // more fighters than a single counts one by one
      {16777216, 300000, 0.6666f, 0, 0},  // a side at 2^24 and a long fight
      {300000, 16777216, 0.5f, 0, 0},
  };
  for (const Fight& f : fights) {
    for (uint64_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(::testing::Message() << "a " << f.a << " b " << f.b << " p " << f.p << " seed " << seed);
      Random replay(seed);
      double a = f.a, b = f.b;
      int draws = 0;
      while (a > f.a_stop && b > f.b_stop) {
        ++draws;
        if (static_cast<float>(replay.Rnd()) < f.p) a -= 1; else b -= 1;
      }
      GAME.rnd.Seed(seed);
      const game::SkirmishResult got = game::Skirmish(f.a, f.b, f.p, f.a_stop, f.b_stop);
      EXPECT_EQ(got.a, static_cast<float>(a));
      EXPECT_EQ(got.b, static_cast<float>(b));
      EXPECT_TRUE(got.a == f.a_stop || got.b == f.b_stop) << "one side is down to its stop";
      EXPECT_EQ(GAME.rnd.Rnd(), replay.Rnd()) << "drew " << draws << " times, no more";
    }
  }
}

// A side at its stop (or below it) has nothing to fight with: no exchange,
// no draw.
TEST(SkirmishTest, ASideAtItsStopDoesNothing) {
  const std::vector<Fight> fights = {
      {-1000, 50, 0.5f, -1000, 0},  // armor already gone
      {-1200, 50, 0.5f, -1000, 0},  // below the stop
      {0, 50, 0.6666f, 0, 0},       // no fighters
      {100, 0, 0.5f, 0, 0},         // no enemy left
      {0, 0, 0.666f, 0, 0},
  };
  for (const Fight& f : fights) {
    SCOPED_TRACE(::testing::Message() << "a " << f.a << " b " << f.b);
    GAME.rnd.Seed(7);
    const game::SkirmishResult got = game::Skirmish(f.a, f.b, f.p, f.a_stop, f.b_stop);
    EXPECT_EQ(got.a, f.a);
    EXPECT_EQ(got.b, f.b);
    EXPECT_EQ(GAME.rnd.Rnd(), Random(7).Rnd()) << "no draw";
  }
}

// A side left with a fraction of a unit above its stop loses it whole and
// lands on its stop: half a fighter lost leaves 0 fighters, never a negative
// count, which a record would read as the destroyed marker; a side whose stop
// is -1 (the ship is its last unit) needs both its half unit and the ship.
TEST(SkirmishTest, AFractionAboveTheStopIsLostWhole) {
  const std::vector<Fight> fights = {
      {0.5f, 100, 1.0f, 0, -1},       // side a loses every exchange
      {2.5f, 100, 1.0f, 0, -1},
      {0.5f, 1e30f, 1.0f, 0, -1},     // a side beyond the exact range
      {100, 0.5f, 0.0f, 0, -1},       // side b loses every exchange
  };
  const std::vector<std::pair<float, float>> after = {{0, 100}, {0, 100}, {0, 1e30f}, {100, -1}};
  for (std::size_t i = 0; i < fights.size(); ++i) {
    const Fight& f = fights[i];
    SCOPED_TRACE(::testing::Message() << "a " << f.a << " b " << f.b);
    GAME.rnd.Seed(7);
    const game::SkirmishResult got = game::Skirmish(f.a, f.b, f.p, f.a_stop, f.b_stop);
    EXPECT_EQ(got.a, after[i].first);
    EXPECT_EQ(got.b, after[i].second);
  }
}

// 0.6666 and 0.666 are different thresholds: a draw between them costs side
// a under the first and side b under the second; a draw equal to p costs b.
TEST(SkirmishTest, TheThresholdsDifferAndCompareStrictly) {
  struct Case {
    uint32_t draw;
    float p;
    float a, b;
  };
  const uint32_t between = DrawBelow(0.6663);
  const uint32_t at_0_6666 = static_cast<uint32_t>(0.6666f * (1u << 24));  // a single in [0.5, 1) is a step multiple
  const std::vector<Case> cases = {
      {between, 0.6666f, 0, 1},
      {between, 0.666f, 1, 0},
      {at_0_6666, 0.6666f, 1, 0},
      {at_0_6666 - 1, 0.6666f, 0, 1},
      {DrawBelow(0.5), 0.5f, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "draw " << c.draw * 0x1p-24 << " p " << c.p);
    GAME.rnd.Seed(SeedForDraw(1, c.draw));
    const game::SkirmishResult got = game::Skirmish(1, 1, c.p, 0, 0);
    EXPECT_EQ(got.a, c.a);
    EXPECT_EQ(got.b, c.b);
  }
}

// Fights with a side beyond 2^24 end in bounded time with a sound result: the
// loser exactly at its stop, the winner with what such a fight leaves it (for
// a limiting side of U units at a loss chance c per exchange, the other side
// loses about U x (1 - c) / c).
TEST(SkirmishTest, HugeSidesEndWithTheLoserAtItsStop) {
  constexpr float kMax = std::numeric_limits<float>::max();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    Fight f;
    char winner;    // 'a', 'b', or '?' for an even fight
    double left;    // the winner's expected remainder (for '?': at most this)
  };
  const std::vector<Case> cases = {
      {{1e9f, 1e9f, 0.5f, 0, 0}, '?', 1e6},
      {{1e18f, 1e18f, 0.5f, 0, 0}, '?', 1e12},
      {{1e9f, 2e9f, 0.6666f, 0, 0}, 'b', 2e9 - 1e9 * (1 - 0.6666) / 0.6666},
      {{kMax, kMax, 0.6666f, -1000, 0}, 'b', kMax * (1 - (1 - 0.6666) / 0.6666)},  // armor against fighters
      {{kMax, 4e37f, 0.5f, -1000, 0}, 'a', kMax - 4e37},
      {{5, kMax, 0.5f, 0, 0}, 'b', kMax},
      {{kMax, 5, 0.6666f, -1000, 0}, 'a', kMax},
      {{kInf, 1e30f, 0.5f, 0, 0}, 'a', kInf},
      {{1e30f, 1e30f, 0.0f, 0, 0}, 'a', 1e30},  // every draw costs b
      {{1e30f, 1e30f, 1.0f, 0, 0}, 'b', 1e30},  // every draw costs a
  };
  for (const Case& c : cases) {
    const Fight& f = c.f;
    for (uint64_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(::testing::Message() << "a " << f.a << " b " << f.b << " p " << f.p << " seed " << seed);
      GAME.rnd.Seed(seed);
      const game::SkirmishResult got = game::Skirmish(f.a, f.b, f.p, f.a_stop, f.b_stop);
      const bool a_won = got.b == f.b_stop;
      ASSERT_TRUE(a_won != (got.a == f.a_stop)) << "exactly one side is down to its stop: " << got.a << " " << got.b;
      if (c.winner != '?') {
        EXPECT_EQ(a_won, c.winner == 'a');
      }
      const double start = a_won ? f.a : f.b;
      const double left = a_won ? got.a : got.b;
      const double stop = a_won ? f.a_stop : f.b_stop;
      EXPECT_GT(left, stop);
      EXPECT_LE(left, start);
      if (c.winner == '?') {
        EXPECT_LE(left - stop, c.left) << "an even fight leaves the winner little";
      } else if (std::isinf(c.left)) {
        EXPECT_EQ(left, c.left);
      } else {
        EXPECT_NEAR(left / c.left, 1.0, 1e-3);
      }
    }
  }
}

// A fight too long to go exchange by exchange loses what one fought out would:
// 16777218 fighters (beyond 2^24) against 300000 at 0.6666 lose a count of
// the negative binomial kind, mean 300000 x c / (1 - c) and spread
// sqrt(300000 x c) / (1 - c), over 200 seeds.
TEST(SkirmishTest, AFightInRunsLosesLikeOneFoughtOut) {
  constexpr int kSeeds = 200;
  const double c = 0.6666f;
  const double mean = 300000 * c / (1 - c);
  const double spread = std::sqrt(300000 * c) / (1 - c);
  double sum = 0, sum_sq = 0;
  for (int seed = 1; seed <= kSeeds; ++seed) {
    GAME.rnd.Seed(static_cast<uint64_t>(seed));
    const game::SkirmishResult got = game::Skirmish(16777218, 300000, 0.6666f, 0, 0);
    ASSERT_EQ(got.b, 0) << "seed " << seed;
    const double lost = 16777218.0 - got.a;
    sum += lost;
    sum_sq += lost * lost;
  }
  const double got_mean = sum / kSeeds;
  const double got_spread = std::sqrt(sum_sq / kSeeds - got_mean * got_mean);
  EXPECT_NEAR(got_mean, mean, 4 * spread / std::sqrt(kSeeds));
  EXPECT_NEAR(got_spread / spread, 1.0, 0.25);
}

// ============================== Fixture ==============================

class ArrivalTest : public GameTest {
 protected:
  // Columns 1-39 of row r of the caller's screen (the sector panel), trailing
  // blanks removed.
  std::string Left(int r) const {
    const std::string row = w.caller.Row(r);
    return TrimRight(row.substr(0, std::min<std::size_t>(row.size(), 39)));
  }
  bool Sent(const std::string& text) const { return w.caller.bytes.find(text) != std::string::npos; }
  std::size_t At(const std::string& text) const { return w.caller.bytes.find(text); }
  // The sector list of record s on file.
  std::vector<int16_t> ListOnFile(int s) const {
    const store::SectorRecord r = game.ReadSector(s);
    std::vector<int16_t> list;
    for (int k = 1; k <= 12; ++k) list.push_back(r.occupants(k));
    return list;
  }
  static std::vector<int16_t> List(std::vector<int16_t> first) {
    first.resize(12, 0);
    return first;
  }
  // Puts list into sector s's record on file.
  void WriteList(int s, const std::vector<int16_t>& list) {
    store::SectorRecord r = game.ReadSector(s);
    for (int k = 1; k <= 12; ++k) r.occupants(k) = k <= static_cast<int>(list.size()) ? list[k - 1] : 0;
    game.WriteSector(s, r);
  }
  // Two other players, both listed in sector 1 after the caller.
  void AddTwoPlayers() {
    game.AddPlayer(2, "Someone Else", "Other Ship");
    game.AddPlayer(3, "Third Player", "Third Ship");
    Reload();
  }
};

// ============================== SignOnArrival ==============================

// A returning ship that left the game cloaked with an emergency warp armed:
// the sector and both devices come back positive and are saved; the ship is
// not listed again (it stays out of the lists until it moves or warps).
TEST_F(ArrivalTest, SignOnMakesSectorWarpAndCloakPositiveAndSavesThem) {
  WriteList(1, {});  // a cloaked ship is in no list
  Reload();
  sector = -3;
  equipment(kWarpLevel) = -2;
  equipment(kCloakState) = -1;
  const game::Step next = game::SignOnArrival();
  EXPECT_EQ(next.run, &game::ArriveInSector);
  const store::PlayerRecord p = game.ReadPlayer(1);
  EXPECT_EQ(p.sector, 3);
  EXPECT_EQ(p.equipment(kWarpLevel), 2);
  EXPECT_EQ(p.equipment(kCloakState), 1);
  EXPECT_EQ(sector, 3);
  EXPECT_EQ(port_class, 2) << "sector 3 (its Class 2 port) is loaded";
  EXPECT_EQ(ListOnFile(3), List({}));
  EXPECT_EQ(ListOnFile(1), List({}));
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(occupants(k), 0) << "place " << k;
}

// vortex_sector = INT(RND x sector_count) + 1: the first draw, from 1 (draw
// 0) to sector_count (the largest draw).
TEST_F(ArrivalTest, SignOnDrawsTheVortexSectorFirst) {
  struct Case {
    uint64_t seed;
    int vortex;
  };
  std::vector<Case> cases = {{SeedForDraw(1, 0), 1}, {SeedForDraw(1, kTopDraw), 10},
                             {SeedForDraw(1, DrawBelow(0.45)), 5}};
  for (uint64_t seed = 1; seed <= 8; ++seed) cases.push_back({seed, static_cast<int>(Random(seed).Rnd() * 10) + 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "seed " << c.seed);
    GAME.rnd.Seed(c.seed);
    game::SignOnArrival();
    EXPECT_EQ(vortex_sector, c.vortex);
    EXPECT_EQ(GAME.rnd.Rnd(), ReplayAfter(c.seed, 1).Rnd()) << "an ordinary hull draws nothing more";
  }
}

// The crystal hulls at sign-on, the hull's draw coming second: Glowing
// switches both detections on; Smoky loses INT(r x fighters / 100) fighters
// with r = INT(RND x 11); Yellow gains INT(r x fighters / 100) with r =
// INT(RND x 6). The result is saved.
struct HullCase {
  int16_t hull;
  uint32_t second_draw;
  float fighters_after;
};

void PrintTo(const HullCase& c, std::ostream* os) {
  *os << "hull " << c.hull << ", second draw " << c.second_draw * 0x1p-24 << ", " << c.fighters_after
      << " fighters after";
}

class SignOnHullTest : public ArrivalTest, public ::testing::WithParamInterface<HullCase> {};

TEST_P(SignOnHullTest, FightersAndSwitches) {
  const HullCase& c = GetParam();
  hull_colour = c.hull;
  fighters = 1234;
  const uint64_t seed = SeedForDraw(2, c.second_draw);
  GAME.rnd.Seed(seed);
  game::SignOnArrival();
  EXPECT_EQ(fighters, c.fighters_after);
  EXPECT_EQ(game.ReadPlayer(1).fighters, c.fighters_after) << "saved";
  EXPECT_EQ(sweep_on, c.hull == 6 ? 1 : 0);
  EXPECT_EQ(scan_on, c.hull == 6 ? 1 : 0);
  const bool hull_draws = c.hull == 7 || c.hull == 8;
  EXPECT_EQ(GAME.rnd.Rnd(), ReplayAfter(seed, hull_draws ? 2 : 1).Rnd()) << "draws made";
}

INSTANTIATE_TEST_SUITE_P(Hulls, SignOnHullTest,
                         ::testing::Values(HullCase{7, kTopDraw, 1111},  // r = 10: 1234 - 123
                                           HullCase{7, DrawBelow(1.0 / 11), 1234},  // r = 0
                                           HullCase{7, DrawBelow(5.5 / 11), 1173},  // r = 5: 1234 - 61
                                           HullCase{8, kTopDraw, 1295},  // r = 5: 1234 + 61
                                           HullCase{8, DrawBelow(1.0 / 6), 1234},  // r = 0
                                           HullCase{8, DrawBelow(1.5 / 6), 1246},  // r = 1: 1234 + 12
                                           HullCase{6, kTopDraw, 1234}, HullCase{0, kTopDraw, 1234},
                                           HullCase{5, kTopDraw, 1234}));

// Over ordinary seeds the Smoky and Yellow changes follow the second draw and
// stay within 0..10 % and 0..5 %.
TEST_F(ArrivalTest, SmokyAndYellowHullsFollowTheSecondDrawOverSeeds) {
  for (int16_t hull : {7, 8}) {
    for (uint64_t seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(::testing::Message() << "hull " << hull << " seed " << seed);
      hull_colour = hull;
      fighters = 1000;
      GAME.rnd.Seed(seed);
      game::SignOnArrival();
      const double draw = ReplayAfter(seed, 1).Rnd();
      const int r = static_cast<int>(draw * (hull == 7 ? 11 : 6));
      const float expected = hull == 7 ? 1000.0f - static_cast<float>(r * 10) : 1000.0f + static_cast<float>(r * 10);
      EXPECT_EQ(fighters, expected);
      if (hull == 7) {
        EXPECT_GE(fighters, 900);
        EXPECT_LE(fighters, 1000);
      } else {
        EXPECT_GE(fighters, 1000);
        EXPECT_LE(fighters, 1050);
      }
    }
  }
}

// A rebel's escort grows by INT(rebel_strength / sector_count x 200).
TEST_F(ArrivalTest, SignOnGrowsARebelsImperialEscort) {
  struct Case {
    float rebel;
    int16_t sectors;
    float escort_after;
  };
  const std::vector<Case> cases = {
      {10, 7, 5 + 285},   // 285.71 rounded down
      {37, 10, 5 + 740},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rebel " << c.rebel << " sectors " << c.sectors);
    sector_count = c.sectors;  // the formula's galaxy size; the ship stays in sector 1
    rebel_strength = c.rebel;
    imperial_berserkers = 5;
    game::SignOnArrival();
    EXPECT_EQ(imperial_berserkers, c.escort_after);
  }
}

// The escort's growth is on file as soon as it happens: a Redo, which takes
// the player back to the saved record, keeps it.
TEST_F(ArrivalTest, ARebelsEscortGrowthSurvivesARedo) {
  store::PlayerRecord p = game.ReadPlayer(1);
  p.rebel_strength = 10;
  p.imperial_berserkers = 1000;
  game.WritePlayer(1, p);
  Reload();
  sector_count = 7;  // grows by INT(10 / 7 x 200) = 285
  w.Type("d\r");
  Play({game::SignOnArrival});
  EXPECT_EQ(Count(w.caller.bytes, kMainPromptText), 2) << "the Redo was played";
  EXPECT_EQ(imperial_berserkers, 1285);
  EXPECT_EQ(game.ReadPlayer(1).imperial_berserkers, 1285);
}

// A ship sign-on has just built takes sector 1's first free place; a
// returning ship is already listed and is not listed twice.
TEST_F(ArrivalTest, SignOnListsARebuiltShipInSectorOneOnly) {
  struct Case {
    const char* what;
    int16_t rebuilt;
    std::vector<int16_t> before, after;
  };
  const std::vector<Case> cases = {
      {"rebuilt", 1, {2, 0, 3, 0}, {2, 1, 3, 0}},
      {"returning", 0, {2, 0, 1, 3}, {2, 0, 1, 3}},
  };
  game.AddPlayer(2, "Someone Else", "Other Ship");
  game.AddPlayer(3, "Third Player", "Third Ship");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteList(1, c.before);
    Reload();
    ship_rebuilt = c.rebuilt;
    game::SignOnArrival();
    EXPECT_EQ(ListOnFile(1), List(c.after));
    for (int k = 1; k <= 12; ++k) EXPECT_EQ(occupants(k), List(c.after)[k - 1]) << "place " << k;
  }
}

// Sector 1 without a free place ends the call with the message; what steps
// 1-4 changed is saved, nothing after (the escort's growth, the sector).
TEST_F(ArrivalTest, AFullSectorOneEndsTheCallAfterThePlayerIsSaved) {
  for (int slot = 2; slot <= 5; ++slot) game.AddPlayer(slot, "Player " + std::to_string(slot), "Ship");
  WriteList(1, {2, 3, 4, 5, 2, 3, 4, 5, 2, 3, 4, 5});
  WriteList(4, {1});
  store::PlayerRecord p = game.ReadPlayer(1);
  p.sector = 4;
  p.hull_colour = 7;
  p.fighters = 1000;
  p.equipment(kWarpLevel) = -2;
  p.rebel_strength = 10;
  p.imperial_berserkers = 5;
  game.WritePlayer(1, p);
  Reload();
  const store::SectorRecord one = game.ReadSector(1);
  const store::SectorRecord four = game.ReadSector(4);
  GAME.rnd.Seed(SeedForDraw(2, kTopDraw));  // the Smoky hull loses 10 %
  EXPECT_EQ(Play({game::SignOnArrival}), 0);

  EXPECT_TRUE(Sent("Sector 1 is full. Please inform Sysop." + kLineEnd));
  EXPECT_LT(At("Sector 1 is full."), At("Now Exiting Kestrava..."));
  EXPECT_FALSE(Sent(kMainPromptText));
  const store::PlayerRecord saved = game.ReadPlayer(1);
  EXPECT_EQ(saved.equipment(kWarpLevel), 2);
  EXPECT_EQ(saved.fighters, 900) << "the Smoky hull's loss is saved";
  EXPECT_EQ(saved.imperial_berserkers, 5) << "the escort's growth comes after the check";
  EXPECT_EQ(game.ReadSector(1), one);
  EXPECT_EQ(game.ReadSector(4), four);
  EXPECT_EQ(GRIDS.players_fd, -1) << "players.fil closed";
  EXPECT_EQ(GRIDS.galmap_fd, -1) << "galmap.fil closed";
}

// ============================== ArriveInSector ==============================

// loss = mines x (INT(RND x 6) + 5), no more than the fighters on board; the
// mines are used up and both records saved; then the description and the
// main prompt.
TEST_F(ArrivalTest, GraviticMinesStrikeOnceAndAreGone) {
  struct Case {
    float fighters;
    int16_t mines;
    uint32_t draw;
    int loss;
  };
  const std::vector<Case> cases = {
      {0, 3, kTopDraw, 0},          // nothing to lose, mines gone all the same
      {10, 3, 0, 10},               // 15 wanted, 10 there
      {100, 3, 0, 15},
      {100, 3, kTopDraw, 30},
      {100, 3, DrawBelow(2.5 / 6), 21},  // INT(2.49) + 5 = 7 each
      {100, 1, kTopDraw, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fighters << " fighters, " << c.mines << " mines, draw "
                                      << c.draw * 0x1p-24);
    fighters = c.fighters;
    sector_mines = c.mines;
    Save();
    w.caller.bytes.clear();
    GAME.rnd.Seed(SeedForDraw(1, c.draw));
    game::ArriveInSector();
    EXPECT_TRUE(Sent("You lose  " + std::to_string(c.loss) + " fighters to gravitic mines..." + kLineEnd));
    EXPECT_EQ(fighters, c.fighters - static_cast<float>(c.loss));
    EXPECT_EQ(sector_mines, 0);
    EXPECT_EQ(game.ReadPlayer(1).fighters, c.fighters - static_cast<float>(c.loss));
    EXPECT_EQ(game.ReadSector(1).sector_mines, 0);
  }
  // The arrival goes on to the description and the main prompt.
  sector_mines = 2;
  Save();
  w.caller.bytes.clear();
  Play({game::ArriveInSector});
  EXPECT_LT(At("fighters to gravitic mines..."), At(kMainPromptText));
  EXPECT_NE(At(kMainPromptText), std::string::npos);
}

// The mines are taken from the record on file: a ship that another node's
// ship struck them before is not struck again, and mines launched since the
// sector was loaded strike too.
TEST_F(ArrivalTest, TheMinesOnFileStrikeOnce) {
  fighters = 100;
  sector_mines = 3;
  Save();
  store::SectorRecord r = game.ReadSector(1);
  r.sector_mines = 0;  // struck on another node meanwhile
  game.WriteSector(1, r);
  w.caller.bytes.clear();
  GAME.rnd.Seed(5);
  game::ArriveInSector();
  EXPECT_FALSE(Sent("gravitic mines"));
  EXPECT_EQ(fighters, 100);
  EXPECT_EQ(GAME.rnd.Rnd(), Random(5).Rnd()) << "no draw";

  sector_mines = 1;
  Save();
  r = game.ReadSector(1);
  r.sector_mines = 2;  // one more launched meanwhile
  game.WriteSector(1, r);
  GAME.rnd.Seed(SeedForDraw(1, 0));
  game::ArriveInSector();
  EXPECT_TRUE(Sent("You lose  10 fighters to gravitic mines..." + kLineEnd));
  EXPECT_EQ(game.ReadSector(1).sector_mines, 0);
  EXPECT_EQ(game.ReadPlayer(1).fighters, 90);
}

// A count of mines below zero (a damaged record) is no mines: nothing is
// lost, nothing drawn, and the record stays as it is.
TEST_F(ArrivalTest, ANegativeMineCountIsNoMines) {
  for (const int16_t mines : {int16_t{-3}, int16_t{-32768}}) {
    SCOPED_TRACE(::testing::Message() << mines << " mines");
    fighters = 100;
    sector_mines = mines;
    Save();
    w.caller.bytes.clear();
    GAME.rnd.Seed(5);
    game::ArriveInSector();
    EXPECT_FALSE(Sent("gravitic mines"));
    EXPECT_EQ(fighters, 100);
    EXPECT_EQ(game.ReadPlayer(1).fighters, 100);
    EXPECT_EQ(game.ReadSector(1).sector_mines, mines);
    EXPECT_EQ(GAME.rnd.Rnd(), Random(5).Rnd()) << "no draw";
  }
}

TEST_F(ArrivalTest, ThreeMinesTakeFifteenToThirtyOfAHundredFightersOverSeeds) {
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    fighters = 100;
    sector_mines = 3;
    Save();
    GAME.rnd.Seed(seed);
    game::ArriveInSector();
    const int loss = 3 * (static_cast<int>(Random(seed).Rnd() * 6) + 5);
    EXPECT_EQ(fighters, static_cast<float>(100 - loss));
    EXPECT_GE(fighters, 70);
    EXPECT_LE(fighters, 85);
    EXPECT_EQ(game.ReadSector(1).sector_mines, 0);
  }
}

// ============================== MeetSectorFighters ==============================

// Step 2 of the arrival, without the mines: the caller's own group, a
// Chameleon group and an empty one go to the description; any other group
// reads its owner's names and challenges the ship at the encounter's prompt.
struct DispatchCase {
  const char* what;
  int16_t owner;
  float count;
  int16_t pattern;
  bool challenges;
};

void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.what; }

class DispatchTest : public ArrivalTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(DispatchTest, DescriptionOrEncounter) {
  const DispatchCase& c = GetParam();
  game.AddPlayer(2, "Someone Else", "Other Ship");
  Reload();
  fighter_owner = c.owner;
  fighter_count = c.count;
  attack_pattern = c.pattern;
  fighter_password = "abc" + std::string(9, ' ');
  sector_mines = 3;
  Save();
  Play({game::MeetSectorFighters});
  EXPECT_EQ(fighters, 100) << "no mines here";
  EXPECT_EQ(sector_mines, 3);
  EXPECT_FALSE(Sent("gravitic mines"));
  EXPECT_EQ(Sent(kEncounterPrompt), c.challenges);
  EXPECT_EQ(Sent(kMainPromptText), !c.challenges);
  if (!c.challenges) return;
  const std::string ship = c.owner == 2 ? "Other Ship" : "";
  const std::string name = c.owner == 2 ? "Someone Else" : "";
  EXPECT_EQ(fighter_owner_ship, store::FixedText(ship, 24));
  EXPECT_EQ(fighter_owner_name, store::FixedText(name, 24));
  EXPECT_TRUE(Sent("There are  50 fighters here.. they are attached to " + kLineEnd));
  EXPECT_TRUE(Sent(store::FixedText(ship, 24) + " (" + store::FixedText(name, 24) + ")" + kLineEnd));
}

INSTANTIATE_TEST_SUITE_P(Groups, DispatchTest,
                         ::testing::Values(DispatchCase{"own", 1, 50, 0, false},
                                           DispatchCase{"own_berserkers", 1, 50, 1, false},
                                           DispatchCase{"chameleon", 2, 50, 2, false},
                                           DispatchCase{"empty", 2, 0, 0, false},
                                           DispatchCase{"less_than_one", 2, 0.5f, 0, false},
                                           DispatchCase{"foreign", 2, 50, 0, true},
                                           DispatchCase{"owner_outside_the_slots", 9, 50, 0, true}),
                         [](const auto& info) { return std::string(info.param.what); });

// ============================== DescribeSector ==============================

// Sector 1 with a Class 3 port, a government planet, another player's
// fighters, two other ships and another player's stasis field; its fifth
// path is a bad connection, which start-up makes 0, and its sixth one
// leads outside the galaxy: both are shown as 0.
TEST_F(ArrivalTest, ThePanelRows) {
  AddTwoPlayers();
  connections(1)(5) = 0;
  connections(1)(6) = 11;
  port_class = 3;
  planet_production(1) = 5;
  planet_owner = 0;
  fighter_owner = 2;
  fighter_count = 40;
  stasis_owner = 2;
  Save();
  game::ReadFighterOwner();
  Play({game::DescribeSector});
  EXPECT_EQ(Left(1), std::string(8, ' ') + "1");
  EXPECT_EQ(Left(2), std::string(10, ' ') + "2    3    4    1    0    0");
  EXPECT_EQ(Left(3), "Class  3 port" + std::string(7, ' ') + "Planet (government)");
  EXPECT_EQ(Left(4), " 40 fighters(Other Ship)");
  EXPECT_EQ(Left(5), " 2 other ships here");
  EXPECT_EQ(Left(6), "A stasis field is here");
  EXPECT_EQ(Left(7), "");
  for (int row = 3; row <= 6; ++row) EXPECT_EQ(panel_row_used(row), 1) << "row " << row;
  EXPECT_EQ(panel_row_used(7), 0);
  EXPECT_FALSE(Sent("Imperial Star Cruiser")) << "not a rebel";
  EXPECT_FALSE(Sent(kReturnPrompt)) << "no detection gear on";
  EXPECT_EQ(CallerRowOf(TrimRight(kMainPromptText)), 17) << "ends at the main prompt";
}

// Whose planet, fighters and field: "(yours)" for the caller's own, and for
// Chameleon fighters whoever owns them.
TEST_F(ArrivalTest, PlanetFightersAndFieldNameTheirOwner) {
  struct Case {
    int16_t planet, fighters_by, pattern, field;
    std::string row3, row4, row6;
  };
  const std::vector<Case> cases = {
      {1, 1, 0, 1, "Planet (yours)", " 40 fighters (yours)", "A stasis field is here (yours)"},
      {2, 2, 2, 0, "Planet", " 40 fighters (yours)", ""},
      {2, 2, 1, 2, "Planet", " 40 fighters(Other Ship)", "A stasis field is here"},
  };
  AddTwoPlayers();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row3 + " /" + c.row4 + " / " + c.row6);
    planet_production(1) = 5;
    planet_owner = c.planet;
    fighter_owner = c.fighters_by;
    fighter_count = 40;
    attack_pattern = c.pattern;
    stasis_owner = c.field;
    Save();
    game::ReadFighterOwner();
    EXPECT_EQ(game::DescribeSector().run, &game::MainPrompt);
    EXPECT_EQ(Left(3), std::string(20, ' ') + c.row3);
    EXPECT_EQ(Left(4), c.row4);
    EXPECT_EQ(Left(6), c.row6);
  }
}

// The ships row clears 23 columns before its count; a rebel alone in the
// cruiser's sector sees a count of 0 and the cruiser's line in White.
TEST_F(ArrivalTest, TheShipsRowAndTheCruiser) {
  struct Case {
    const char* what;
    bool others;
    int16_t cruiser_at;
    std::string row5;
  };
  const std::string marks(30, 'x');
  const std::vector<Case> cases = {
      {"two others", true, 0, " 2 other ships here" + std::string(4, ' ') + std::string(7, 'x')},
      {"alone with the cruiser", false, 1, " 0 other ships here" + std::string(4, ' ') + std::string(7, 'x')},
      {"alone, the cruiser elsewhere", false, 5, marks},
  };
  game.AddPlayer(2, "Someone Else", "Other Ship");
  game.AddPlayer(3, "Third Player", "Third Ship");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteList(1, c.others ? std::vector<int16_t>{1, 2, 0, 3} : std::vector<int16_t>{0, 1});
    Reload();
    rebel_strength = 10;
    imperial_berserkers = 745;
    cruiser_sector = c.cruiser_at;
    panel_row_used(5) = 0;  // not blanked first
    door::PutAt(5, 1, marks);
    w.caller.bytes.clear();
    EXPECT_EQ(game::DescribeSector().run, &game::MainPrompt);
    EXPECT_EQ(Left(5), c.row5);
    const std::string cruiser = "Imperial Star Cruiser 'Armageddon' with  745 Imperial Berserkers.";
    EXPECT_EQ(Sent(cruiser + kLineEnd), c.cruiser_at == 1);
    if (c.cruiser_at == 1) {
      const int row = CallerRowOf(cruiser);
      ASSERT_NE(row, 0);
      EXPECT_EQ(w.caller.ColourAt(row, 1), kWhite);
    }
  }
}

// Only rows written last time are blanked (all 39 columns), and they are
// marked unused again.
TEST_F(ArrivalTest, OnlyRowsUsedLastTimeAreBlanked) {
  const std::string marks(39, 'x');
  for (int row = 3; row <= 7; ++row) door::PutAt(row, 1, marks);
  panel_row_used(3) = 1;
  panel_row_used(4) = 0;
  panel_row_used(5) = 1;
  panel_row_used(6) = 0;
  panel_row_used(7) = 1;
  Play({game::DescribeSector});  // sector 1: nothing but the caller
  EXPECT_EQ(Left(3), "");
  EXPECT_EQ(Left(4), marks);
  EXPECT_EQ(Left(5), "");
  EXPECT_EQ(Left(6), marks);
  EXPECT_EQ(Left(7), "");
  for (int row = 3; row <= 7; ++row) EXPECT_EQ(panel_row_used(row), 0) << "row " << row;
}

// The minesweeper and the scanner report the neighbours, each after a
// RETURN: mines in sector 3; another player's fighters in sector 4, the
// government's in sector 2 not; the bad fifth and sixth paths are skipped
// (no record 0 or 11 is read). The sector's
// own values stay in the state; then the main prompt.
TEST_F(ArrivalTest, DetectionsEachWaitForReturnAndReportTheNeighbours) {
  struct Case {
    int16_t sweep, scan;
    std::vector<std::string> seen;
  };
  const std::string mines = "Mines detected in sector  3";
  const std::string fighters_next_door = "Fighters detected in sector  4";
  const std::vector<Case> cases = {
      {1, 1, {kReturnPrompt, mines, kReturnPrompt, fighters_next_door}},
      {1, 0, {kReturnPrompt, mines}},
      {0, 1, {kReturnPrompt, fighters_next_door}},
      {0, 0, {}},
  };
  store::SectorRecord s2 = game.ReadSector(2);
  s2.fighter_owner = 0;
  s2.fighter_count = 50;
  game.WriteSector(2, s2);
  store::SectorRecord s3 = game.ReadSector(3);
  s3.sector_mines = 2;
  game.WriteSector(3, s3);
  store::SectorRecord s4 = game.ReadSector(4);
  s4.fighter_owner = 2;
  s4.fighter_count = 10;
  game.WriteSector(4, s4);
  connections(1)(5) = 0;
  connections(1)(6) = 11;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "sweep " << c.sweep << " scan " << c.scan);
    sweep_on = c.sweep;
    scan_on = c.scan;
    w.caller.bytes.clear();
    for (int i = 0; i < c.sweep + c.scan; ++i) w.Type("\r");
    EXPECT_EQ(game::DescribeSector().run, &game::MainPrompt);
    std::vector<std::string> seen;
    for (const std::string& line : SentLines(w.caller.bytes)) {
      for (const std::string& mark : {kReturnPrompt, mines, fighters_next_door}) {
        if (line.find(mark) != std::string::npos) seen.push_back(mark);
      }
    }
    EXPECT_EQ(seen, c.seen);
    EXPECT_FALSE(Sent("detected in sector  2"));
    EXPECT_EQ(Count(w.caller.bytes, "detected in sector"), c.sweep + c.scan);
    EXPECT_EQ(port_class, 0) << "sector 1's values";
    EXPECT_EQ(occupants(1), 1);
    EXPECT_EQ(sector, 1);
  }
}

// ============================== DestroyShip ==============================

// BOOM; the first place holding the caller is freed; the explosion takes
// INT(RND x 0.25 x fighter_count) of the sector's fighters (24 of 100 at the
// largest draw); warp drive and cloak are gone, so neither end-of-game offer
// appears; the marker is on file; the game ends with the thanks.
TEST_F(ArrivalTest, DestroyShipBlowsUpAndEndsTheGame) {
  AddTwoPlayers();
  WriteList(1, {2, 1, 3, 1});
  Reload();
  fighter_owner = 2;
  fighter_count = 100;
  equipment(kWarpLevel) = 3;
  equipment(kCloakState) = 1;
  fuel = 1000000;
  Save();
  GAME.rnd.Seed(SeedForDraw(1, kTopDraw));
  w.Type("\r");
  EXPECT_EQ(Play({game::DestroyShip}), 0);
  const std::vector<std::string> lines = SentLines(w.caller.bytes);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "    B  O  O  M   !!!");
  EXPECT_TRUE(Sent("    B  O  O  M   !!!" + kLineEnd));
  EXPECT_LT(At("B  O  O  M"), At(kReturnPrompt));
  EXPECT_LT(At(kReturnPrompt), At("Thanks for playing Kestrava 5.0" + kLineEnd));
  EXPECT_LT(At("Thanks for playing"), At("Now Exiting Kestrava..."));
  EXPECT_FALSE(Sent("Activate"));
  const store::PlayerRecord p = game.ReadPlayer(1);
  EXPECT_EQ(p.fighters, kDestroyedMarker);
  EXPECT_EQ(p.equipment(kWarpLevel), 0);
  EXPECT_EQ(p.equipment(kCloakState), 0);
  EXPECT_EQ(ListOnFile(1), List({2, 0, 3, 1}));
  EXPECT_EQ(game.ReadSector(1).fighter_count, 76);
}

// Over ordinary seeds 76..100 of 100 sector fighters are left, as the
// explosion's draw says; the sector is saved before the RETURN wait.
TEST_F(ArrivalTest, TheExplosionLeavesThreeQuartersOrMoreOfTheSectorFighters) {
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    occupants(1) = 1;
    fighter_owner = 2;
    fighter_count = 100;
    fighters = 100;
    Save();
    GAME.rnd.Seed(seed);
    w.Type("\r");
    const game::Step next = game::DestroyShip();
    EXPECT_EQ(next.run, &game::EndOfGameOffers);
    const float left = 100.0f - static_cast<float>(static_cast<int>(Random(seed).Rnd() * 0.25 * 100));
    EXPECT_EQ(fighter_count, left);
    EXPECT_GE(fighter_count, 76);
    EXPECT_LE(fighter_count, 100);
    EXPECT_EQ(game.ReadSector(1).fighter_count, left);
    EXPECT_EQ(occupants(1), 0);
  }
}

// A caller who hangs up at the RETURN wait has lost the ship all the same.
TEST_F(ArrivalTest, AHangUpAtTheReturnWaitLeavesTheShipDestroyedOnFile) {
  AddTwoPlayers();
  fighter_owner = 2;
  fighter_count = 100;
  equipment(kWarpLevel) = 2;
  Save();
  GAME.rnd.Seed(SeedForDraw(1, 0));
  Play({game::DestroyShip});
  EXPECT_TRUE(Sent(kReturnPrompt));
  EXPECT_FALSE(Sent("Thanks for playing"));
  const store::PlayerRecord p = game.ReadPlayer(1);
  EXPECT_EQ(p.fighters, kDestroyedMarker);
  EXPECT_EQ(p.equipment(kWarpLevel), 0);
  EXPECT_EQ(ListOnFile(1), List({0, 2, 3}));
  EXPECT_EQ(game.ReadSector(1).fighter_count, 100) << "the smallest draw takes none";
}

}  // namespace
}  // namespace kx::testing
