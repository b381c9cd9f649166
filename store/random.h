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
  uint64_t Next();
  // RND: uniform in [0, 1), in steps of 2^-24 (the precision of a single);
  // INT(Rnd() * n) therefore always lies in 0..n-1 for n below 2^24.
  double Rnd();
  // A whole number uniform in lo..hi.
  int Between(int lo, int hi);

 private:
  uint64_t state_;
};

}  // namespace kx
