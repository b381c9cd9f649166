#include "game/mines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "door/door.h"
#include "game/arrival.h"
#include "game/game_state.h"
#include "game/menus.h"
#include "game/record_files.h"
#include "store/numbers.h"
#include "store/save_path.h"

namespace kx::game {
namespace {

constexpr float kDisruptFuel = 1000;  // grams a disrupt signal
constexpr int kMinesweeper = 2;       // mine_gear of a minesweeper (also a disruptor)
constexpr int kMostMines = 32767;     // the most mines a sector's 16-bit count holds

Step BackToAdvanced(const char* text) {
  door::ShowMessage(text);
  return {AdvancedPrompt};
}

// Changes sector record s's mine count in one locked step: change(the count
// on file) gives the new count.
template <class Change>
void UpdateSectorMines(int s, Change&& change) {
  store::UpdateRecord(SectorFile(), s, [&](std::span<uint8_t> bytes) {
    store::SectorRecord r = store::Decode<store::SectorRecord>(std::span<const uint8_t>(bytes));
    r.sector_mines = static_cast<int16_t>(change(static_cast<int>(r.sector_mines)));
    const auto encoded = store::Encode(r);
    std::copy(encoded.begin(), encoded.end(), bytes.begin());
    return true;
  });
}

// Whether sector t is one of the current sector's own paths: an entry that is
// 0, the sector's own number (how galcon.fil marks a missing path) or outside
// the galaxy leads nowhere, and a path that only runs the other way does not
// count.
bool Connected(double t) {
  if (t < 1) return false;
  for (int j = 1; j <= 6; ++j) {
    if (Neighbour(j) == t) return true;
  }
  return false;
}

}  // namespace

Step MinesCommand() {
  door::AskLine("Lay mines, disrupt mines, or toggle minesweeper (l/d/t)? ");
  if (answer.empty()) return {MinesCommand};
  switch (answer.view()[0]) {
    case 'L':
    case 'l':
      return {LayMines};
    case 'D':
    case 'd':
      return {DisruptMines};
    case 'T':
    case 't':
      return {ToggleMinesweeper};
    default:
      return {MinesCommand};
  }
}

Step LayMines() {
  // A count below 1 is no mines aboard.
  if (mines < 1) return BackToAdvanced("You have no mines.");
  door::AskLine("Which sector do you wish to mine? ");
  const double t = std::floor(NumValue(answer));
  if (!Connected(t)) {
    door::ShowMessage("That sector does not connect to this one, choose another..");
    return {MinesCommand};
  }
  double n = 0;
  for (;;) {
    door::AskLine("# of mines to launch (max " + NumText(mines) + ")? ");
    n = RoundHalfEven(NumValue(answer));
    if (n == 0) return {AdvancedPrompt};
    if (n >= 0 && n <= mines) break;
    door::ShowMessage("That doesn't make sense..");
  }
  // The sector's count holds at most 32767 mines (a count below 0 is none);
  // mines that find no room there stay aboard.
  int launched = 0;
  UpdateSectorMines(static_cast<int>(t), [&](int on_file) {
    const int before = std::max(on_file, 0);
    const int after = std::min(before + static_cast<int>(n), kMostMines);
    launched = after - before;
    return after;
  });
  // The ship is saved at once: a Redo or a hang-up must not find the mines
  // both laid and still aboard, nor a failing write of the ship.
  mines = static_cast<int16_t>(mines - launched);
  WriteOrUndo([] { SavePlayer(); },
              [&] { UpdateSectorMines(static_cast<int>(t), [&](int on_file) { return std::max(on_file - launched, 0); }); });
  if (launched < n) {
    door::ShowMessage(NumText(launched) + " mines launched; that sector holds no more..");
    return {AdvancedPrompt};
  }
  return BackToAdvanced("Mine successfully launched..");
}

Step DisruptMines() {
  if (equipment(kMineGear) == 0) return BackToAdvanced("You don't have a mine disruptor..");
  if (fuel < kDisruptFuel) return BackToAdvanced("You don't have enough fuel to use your disruptor..");
  door::AskLine("Path to send disrupt signal along");
  const double t = RoundHalfEven(NumValue(answer));
  if (t < 1 || t > sector_count) {
    door::ShowMessage("Valid sectors are 1 thru " + NumText(sector_count) + "..");
    return {DisruptMines};
  }
  if (!Connected(t)) return BackToAdvanced("That sector does not connect to this one..");
  door::ShowMessage("Disrupt signal sent.");
  // Mines carry no owner: every mine there goes, whoever laid it. The fuel is
  // saved at once, so that a Redo or a hang-up cannot give it back.
  fuel = fuel - kDisruptFuel;
  UpdateSectorMines(static_cast<int>(t), [](int) { return 0; });
  SavePlayer();
  return {AdvancedPrompt};
}

Step ToggleMinesweeper() {
  if (equipment(kMineGear) != kMinesweeper) {
    door::ShowMessage("You have no MineSweeper");
    return {MinesCommand};
  }
  sweep_on = sweep_on == 0 ? 1 : 0;
  if (sweep_on == 0) return BackToAdvanced("Minesweeper is now OFF..");
  return BackToAdvanced("Minesweeper is now ON... 250 grams of fuel will be used each move..");
}

}  // namespace kx::game
