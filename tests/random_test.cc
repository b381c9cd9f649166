// The game's own random generator: the same seed gives the same game everywhere.
#include "store/random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kx {
namespace {

TEST(Random, IsTheFixedSplitMix64Sequence) {
  Random r(0);
  EXPECT_EQ(r.Next(), 0xE220A8397B1DCDAFull);
  EXPECT_EQ(r.Next(), 0x6E789E6AA1B965F4ull);
  EXPECT_EQ(r.Next(), 0x06C45D188009454Full);
}

TEST(Random, RndLiesInZeroToOneInStepsOfASingle) {
  Random r(42);
  double lowest = 1, highest = 0;
  for (int i = 0; i < 100000; ++i) {
    const double v = r.Rnd();
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 1.0);
    ASSERT_EQ(v * 16777216.0, std::floor(v * 16777216.0));
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  EXPECT_LT(lowest, 0.001);
  EXPECT_GT(highest, 0.999);
  // INT(RND x n) + 1 stays within 1..n even for the largest galaxy.
  EXPECT_EQ(std::floor((1.0 - 0x1p-24) * 32767) + 1, 32767);
}

TEST(Random, BetweenCoversTheWholeRangeAndNoMore) {
  Random r(3);
  int seen[7] = {};
  for (int i = 0; i < 7000; ++i) {
    const int v = r.Between(2, 8);
    ASSERT_GE(v, 2);
    ASSERT_LE(v, 8);
    ++seen[v - 2];
  }
  for (int count : seen) EXPECT_GT(count, 800);
}

TEST(Random, TheSameSeedGivesTheSameSequence) {
  Random a(20261222), b(20261222), c(20261223);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const uint64_t x = a.Next();
    EXPECT_EQ(x, b.Next());
    differs |= (x != c.Next());
  }
  EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace kx
