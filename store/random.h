// The game's random generator: one small fixed algorithm (SplitMix64), so a
// seed gives the same galaxy and the same game on every system.
#pragma once

#include <cstdint>

namespace kx {

class Random {
 public:
  explicit Random(uint64_t seed = 0) : state_(seed) {}
  void Seed(uint64_t seed) { state_ = seed; }
  // Seeds from the time of day, as the game does at start and the daily
  // maintenance does again: the milliseconds after midnight.
  void SeedFromTimeOfDay(double seconds_after_midnight);

  // 64 fresh random bits.
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // RND: uniform in [0, 1), in steps of 2^-24 (the precision of a single);
  // INT(Rnd() * n) therefore always lies in 0..n-1 for n below 2^24.
  double Rnd() { return static_cast<double>(Next() >> 40) * 0x1p-24; }
  // A whole number uniform in lo..hi.
  int Between(int lo, int hi);

 private:
  uint64_t state_;
};

}  // namespace kx
