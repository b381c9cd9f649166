/*
 * Scales raw generator output to a whole-number range and seeds the state from a clock time.
 */
#include "store/random.h"

#include <cmath>

#include "store/numbers.h"

namespace kx {

int Random::Between(int lo, int hi) {
  // Widened to 64 bits, as hi - lo + 1 can exceed int.
  const auto span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo + 1);
  return lo + static_cast<int>(Next() % span);
}

void Random::SeedFromTimeOfDay(double seconds_after_midnight) {
  Seed(static_cast<uint64_t>(SaturatingCast<int64_t>(std::round(seconds_after_midnight * 1000))));
}

}  // namespace kx
