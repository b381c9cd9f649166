// The exchange loop every fight of the game is made of.
#pragma once

namespace kx::game {

// The two sides of a fight after it.
struct SkirmishResult {
  float a;
  float b;
};

// Exchanges one unit at a time while a > a_stop and b > b_stop: a fresh draw
// r in [0, 1) costs side a a unit when r < p, side b otherwise. A side never
// falls below its stop: a fraction of a unit left above it is lost whole, so
// a ship with half a fighter that loses it has 0, not the destroyed marker. While both
// sides are within 2^24 (and whenever a fight is short) every exchange has its
// own draw; a longer fight with a larger side draws long runs of exchanges at
// once, so that any two values a record can hold end in bounded time.
SkirmishResult Skirmish(float a, float b, float p, float a_stop, float b_stop);

}  // namespace kx::game
