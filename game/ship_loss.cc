#include "game/ship_loss.h"

#include <cmath>

#include "door/door.h"
#include "game/game_state.h"
#include "game/warp.h"

namespace kx::game {

namespace {
constexpr int kDestroyedToday = 20001;  // the marker is -(max_players + this): no play until tomorrow
}  // namespace

Step DestroyShip() {
  door::ShowMessage("    B  O  O  M   !!!");
  FreeOwnPlace(Place::kFirst);
  // The explosion takes part of the fighters here with it, whoever owns them.
  fighter_count = fighter_count - static_cast<float>(std::floor(GAME.rnd.Rnd() * 0.25 * fighter_count));
  equipment(kWarpLevel) = 0;
  equipment(kCloakState) = 0;
  // The loss is on file before the caller is asked for anything, and before
  // the sector lets the ship go: a disk failing between the two writes leaves
  // a lost ship still listed (the next sign-on and the tidy take it off), never
  // a live ship on no list.
  fighters = -static_cast<float>(max_players + kDestroyedToday);
  SavePlayer();
  SaveSector();
  door::PressReturn();
  return {EndOfGameOffers};
}

}  // namespace kx::game
