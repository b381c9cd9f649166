// The fixture of the economy tests: the caller's ship put into a sector of
// the test galaxy (ports in 2-5 and 7, planets in 6 and 9), its values set,
// and the message window read back line by line.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_state.h"
#include "store/records.h"
#include "tests/game_fixture.h"
#include "tests/move_warp_helpers.h"

namespace kx::testing {

const std::string kMainPromptLine = "Option (H=help)? ";

class EconomyTest : public GameTest {
 protected:
  // The ship in sector s, listed there alone (and nowhere else); the state
  // read from the files again.
  void PutShipIn(int s) {
    List(game, 1, {});
    List(game, s, {kSlot});
    store::PlayerRecord p = game.ReadPlayer(kSlot);
    p.sector = static_cast<int16_t>(s);
    p.previous_sector = static_cast<int16_t>(s);
    game.WritePlayer(kSlot, p);
    Reload();
  }
  // Sets a good's counts of sector s on file and reloads the state.
  void SetPortGoods(int s, int k, int16_t n) {
    store::SectorRecord r = game.ReadSector(s);
    r.port_goods(k) = n;
    game.WriteSector(s, r);
    Reload();
  }
  // The message window's lines sent so far (prompts with the answers typed).
  std::vector<std::string> Window() const { return WindowLines(w.caller.bytes); }
  // Whether any window line contains part.
  bool WindowHas(const std::string& part) const {
    for (const std::string& line : Window()) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
};

}  // namespace kx::testing
