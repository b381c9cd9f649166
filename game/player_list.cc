#include "game/player_list.h"

#include <string>

#include "door/door.h"
#include "game/game_state.h"
#include "game/menus.h"
#include "store/numbers.h"
#include "store/records.h"

namespace kx::game {
namespace {

// Rows a page of the list holds: the seven rows of the message window take
// these and the pause, and the pause's line blanks the row after it.
constexpr int kRowsPerPage = 5;

// A player's line: the names as stored, then "Dead", or the kills and the
// strength in thousands.
std::string Entry(const store::PlayerRecord& p) {
  std::string line = p.player_name + p.ship_name;
  if (p.fighters < 0) return line + "Dead";
  return line + "Live " + NumText(p.kills) + " kills  Strength= " + NumText(ShipStrength(p.gold, p.fighters, p.armor));
}

}  // namespace

Step PlayerListCommand() {
  door::AskLine("Press 'Y' to list live players only  (y/n)? ");
  const bool live_only = IsYes(answer);
  door::ShowMessage(" ");
  door::ShowMessage("Other players:");
  // An entry wider than a row takes two: the page ends early rather than
  // let the pause blank its first line. The first page begins with the
  // heading's two rows.
  int on_page = 2;
  for (int slot = 1; slot <= max_players; ++slot) {
    if (slot == player_slot) continue;
    const store::PlayerRecord p = ReadPlayerRecord(slot);
    if (p.IsFree()) continue;
    if (live_only && p.fighters < 0) continue;
    const std::string entry = Entry(p);
    // A page is paused when the next entry no longer fits it; the last page
    // by the list's closing pause.
    const int rows = door::MessageRows(entry);
    if (on_page > 0 && on_page + rows > kRowsPerPage) {
      door::PressReturn();
      on_page = 0;
    }
    door::ShowMessage(entry);
    on_page += rows;
  }
  door::PressReturn();
  return {AdvancedPrompt};
}

}  // namespace kx::game
