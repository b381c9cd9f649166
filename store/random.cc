#include "store/random.h"

#include <cmath>

#include "store/numbers.h"

namespace kx {

uint64_t Random::Next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double Random::Rnd() { return static_cast<double>(Next() >> 40) * 0x1p-24; }

int Random::Between(int lo, int hi) {
  const auto span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo + 1);
  return lo + static_cast<int>(Next() % span);
}

void Random::SeedFromTimeOfDay(double seconds_after_midnight) {
  Seed(static_cast<uint64_t>(SaturatingCast<int64_t>(std::round(seconds_after_midnight * 1000))));
}

}  // namespace kx
