#include "game/arrival.h"

#include "door/door.h"
#include "game/game_state.h"
#include "game/menus.h"
#include "game/status_screen.h"
#include "store/numbers.h"

namespace kx::game {

Step DescribeSector() {
  DrawGold();
  DrawShipPanel();
  // The sector number.
  cur_row = 1;
  cur_col = 8;
  out_text = NumText(sector) + "   ";
  door::PutAt();
  // Its six paths, the first four characters of each number.
  for (int j = 1; j <= 6; ++j) {
    cur_row = 2;
    cur_col = static_cast<int16_t>(5 + 5 * j);
    out_text = NumText(connections(sector)(j)).substr(0, 4) + "   ";
    door::PutAt();
  }
  return {MainPrompt};
}

}  // namespace kx::game
