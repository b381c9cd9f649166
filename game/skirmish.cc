#include "game/skirmish.h"

#include "store/shared_blocks.h"

namespace kx::game {

SkirmishResult Skirmish(float a, float b, float p, float a_stop, float b_stop) {
  // Counted in double: a single above 2^24 no longer changes by one unit.
  double x = a;
  double y = b;
  while (x > a_stop && y > b_stop) {
    // The draw has the precision of a single, so it compares with p exactly.
    if (static_cast<float>(GAME.rnd.Rnd()) < p) {
      x -= 1;
    } else {
      y -= 1;
    }
  }
  return {static_cast<float>(x), static_cast<float>(y)};
}

}  // namespace kx::game
