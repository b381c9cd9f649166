#include "game/moving.h"

#include <cmath>
#include <cstdint>

#include "game/game_state.h"
#include "store/numbers.h"

namespace kx::game {

namespace {

constexpr int16_t kBlackHull = 1;    // doubles the cost
constexpr int16_t kWhiteHull = 4;    // halves the cost
constexpr int16_t kGoldHull = 5;     // lightens the armor's share
constexpr int16_t kGlowingHull = 6;  // detection gear costs nothing extra

// INT of a single: the next lower whole number.
float IntOf(float x) { return std::floor(x); }

}  // namespace

float ComputeMoveCost() {
  // The cargo carried, two grams a hold and 400, in the game's 16-bit integers
  // (a sum beyond them is an "Overflow" run-time error).
  const int16_t base = CInt(cargo(1) + cargo(2) + cargo(3) + cargo(4) + 2 * holds + 400);
  // Half a gram per fighter and a fifth per armor unit; damage lowers the cost.
  float cost = static_cast<float>(base) + IntOf(fighters * 0.5f) + IntOf(armor / 5.0f);
  if (hull_colour == kGoldHull) {
    // Heavy armor costs 100 grams less; light armor costs nothing at all.
    if (armor > 499) cost -= 100;
    if (armor < 500) cost -= IntOf(armor / 5.0f);
  }
  if (hull_colour != kGlowingHull) {
    // The minesweeper and the Searcher scanner draw on the engines.
    if (sweep_on == 1) cost += 200;
    if (scan_on == 1) cost += 150;
  }
  if (hull_colour == kBlackHull) cost = cost * 2;
  if (hull_colour == kWhiteHull) cost = IntOf(cost * 0.5f);
  return cost;
}

}  // namespace kx::game
