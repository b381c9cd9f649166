#include "game/skirmish.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "store/shared_blocks.h"

namespace kx::game {
namespace {

constexpr double kExactRange = 16777216.0;  // 2^24: a single counts every unit up to here
constexpr double kShortFight = 65536.0;     // expected exchanges, below which a fight goes one by one
constexpr double kMaxUnits = 1e39;          // more units than any single holds: stands for an infinite side
constexpr double kNormalVariance = 30.0;    // from here a run's count of losses is drawn as a normal value
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// One exchange's draw: uniform in [0, 1) with the precision of a single.
float Draw() { return static_cast<float>(GAME.rnd.Rnd()); }

// The chance that one draw is below p, that is, that an exchange costs side a
// a unit (draws are whole multiples of 2^-24).
double ChanceBelow(float p) {
  if (!(p > 0)) return 0;
  if (p >= 1) return 1;
  return std::min(1.0, std::ceil(static_cast<double>(p) * kExactRange) / kExactRange);
}

// The units a side can lose before it is down to its stop: ceil(x - stop),
// 0 when it is there already.
double UnitsAbove(double x, double stop) {
  if (!(x > stop)) return 0;
  return std::min(std::ceil(x - stop), kMaxUnits);
}

// What is left of a side that lost `lost` of its `units`: its stop when it lost
// them all, else x - lost.
double SideAfter(double x, double stop, double units, double lost) { return lost < units ? x - lost : stop; }

// The exchanges expected until a side of `units` at `chance` a loss each is
// down to its stop; infinite for a side that is never hit.
double ExpectedExchanges(double units, double chance) { return chance > 0 ? units / chance : kInfinity; }

// A standard normal value (Box-Muller) from two draws.
double NormalValue() {
  const double u1 = 1.0 - GAME.rnd.Rnd();  // in (0, 1]
  const double u2 = GAME.rnd.Rnd();
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

// A Poisson count of mean mean (small): draws multiplied until below e^-mean.
double PoissonCount(double mean) {
  const double floor_value = std::exp(-mean);
  double count = 0;
  double product = 1.0 - GAME.rnd.Rnd();
  while (product > floor_value) {
    count += 1;
    product *= 1.0 - GAME.rnd.Rnd();
  }
  return count;
}

// The losses of side a in n exchanges at `chance` each (binomial): a normal
// value where the spread is wide, otherwise a Poisson count of the rarer side.
double LossesInRun(double n, double chance) {
  const double variance = n * chance * (1.0 - chance);
  if (variance >= kNormalVariance) {
    const double k = std::round(n * chance + std::sqrt(variance) * NormalValue());
    return std::clamp(k, 0.0, n);
  }
  const bool a_rarer = chance <= 0.5;
  const double rare = std::min(PoissonCount(n * (a_rarer ? chance : 1.0 - chance)), n);
  return a_rarer ? rare : n - rare;
}

// A fight with a side beyond 2^24, in units lost: runs of exchanges drawn
// at once, each half as long as the fight is expected to last, so that no side
// is likely to give out inside one; a run in which one does ends the fight
// there. Once the fight is short, it is fought out exchange by exchange, with
// the same draws as a small fight.
void FightInRuns(double& units_a, double& units_b, float p) {
  const double chance = ChanceBelow(p);
  for (;;) {
    const double expected =
        std::min(ExpectedExchanges(units_a, chance), ExpectedExchanges(units_b, 1.0 - chance));
    if (expected <= kShortFight) break;
    const double n = std::floor(expected / 2);
    const double lost_a = LossesInRun(n, chance);
    const double lost_b = n - lost_a;
    if (lost_a < units_a && lost_b < units_b) {
      units_a -= lost_a;
      units_b -= lost_b;
      continue;
    }
    // The side whose share of the run ran out first gives out; the other loses
    // its share of the run up to then, keeping at least one unit.
    const double end_a = lost_a >= units_a ? units_a / lost_a : kInfinity;
    const double end_b = lost_b >= units_b ? units_b / lost_b : kInfinity;
    if (end_a <= end_b) {
      units_b -= std::min(units_b - 1, std::floor(lost_b * end_a));
      units_a = 0;
    } else {
      units_a -= std::min(units_a - 1, std::floor(lost_a * end_b));
      units_b = 0;
    }
    return;
  }
  while (units_a > 0 && units_b > 0) {
    if (Draw() < p) {
      units_a -= 1;
    } else {
      units_b -= 1;
    }
  }
}

}  // namespace

SkirmishResult Skirmish(float a, float b, float p, float a_stop, float b_stop) {
  if (!(a > a_stop && b > b_stop)) return {a, b};
  if (std::fabs(a) <= kExactRange && std::fabs(b) <= kExactRange) {
    // Counted in double, exchange by exchange.
    double x = a;
    double y = b;
    while (x > a_stop && y > b_stop) {
      // The draw has the precision of a single, so it compares with p exactly.
      // A last fraction of a unit is lost whole: a side never falls below its stop.
      if (Draw() < p) {
        x = std::max(x - 1, static_cast<double>(a_stop));
      } else {
        y = std::max(y - 1, static_cast<double>(b_stop));
      }
    }
    return {static_cast<float>(x), static_cast<float>(y)};
  }
  const double all_a = UnitsAbove(a, a_stop);
  const double all_b = UnitsAbove(b, b_stop);
  double units_a = all_a;
  double units_b = all_b;
  FightInRuns(units_a, units_b, p);
  return {static_cast<float>(SideAfter(a, a_stop, all_a, all_a - units_a)),
          static_cast<float>(SideAfter(b, b_stop, all_b, all_b - units_b))};
}

}  // namespace kx::game
