#include "game/planet_goods.h"

#include <algorithm>
#include <string>

#include "door/door.h"
#include "game/game_state.h"
#include "game/goods.h"
#include "game/menus.h"
#include "game/status_screen.h"
#include "store/numbers.h"

namespace kx::game {
namespace {

// Offers good k until it is taken, declined or skipped; false when the holds
// are full and the loading ends.
bool OfferPlanetGood(int k) {
  for (;;) {
    const int free = FreeHolds();
    if (free < 1) {
      door::ShowMessage("All of your holds are full...");
      return false;
    }
    if (planet_goods(k) < 1) return true;  // none here: not a word
    const int max = std::min<int>(free, planet_goods(k));
    door::AskLine("There are " + NumText(planet_goods(k)) + " holds of " + GoodsName(k) + ", take how many (max " +
                  NumText(max) + ")? ");
    if (answer.empty()) return true;
    const double n = CountTyped();
    if (n < 0 || n > max) {
      door::ShowMessage("Try that again..");
      continue;
    }
    if (n > 0) {
      // Another node may have loaded from this planet since its stock was read.
      const bool loaded = TakeGoodsAndSave(Stock::kPlanet, k, static_cast<int>(n), [&] {
        cargo(k) = static_cast<int16_t>(cargo(k) + n);
        SavePlayer();
      });
      if (!loaded) {
        door::ShowMessage("Try that again..");
        DrawPlanetPanel();
        continue;
      }
    }
    DrawPlanetPanel();
    DrawHoldsPanel();
    return true;
  }
}

}  // namespace

Step TakePlanetGoods() {
  DrawPlanetPanel();
  for (int k = 1; k <= 4; ++k) {
    if (!OfferPlanetGood(k)) break;
  }
  DrawHoldsPanel();
  return {MainPrompt};
}

}  // namespace kx::game
