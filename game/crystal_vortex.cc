/*
 * Offers the ship a gamble in which one random draw sets its hull, may bring a gift or destroys
 * it, then returns the next step for the loop to run.
 */
#include "game/crystal_vortex.h"

#include <string>

#include "door/door.h"
#include "game/arrival.h"
#include "game/game_state.h"
#include "game/ship_loss.h"
#include "store/numbers.h"

namespace kx::game {
namespace {

using door::Colour;

constexpr int kHullDraws = 15;      // the draw is 0..14
constexpr float kGoldHullArmor = 500;


}  // namespace

Step CrystalVortex() {
  door::SetColour(Colour::kCyan);
  door::AskLine("You have discovered the Crystal Vortex!!  Enter it (Y/n)? ");
  // Drawn from 1 to sector_count and saved before the answer is tested, so a refusal moves the
  // vortex too.
  vortex_sector = static_cast<int16_t>(Int(GAME.rnd.Rnd() * sector_count) + 1);
  SaveSector();
  // Only a yes enters; an empty answer does not.
  if (!IsYes(answer)) return {DescribeSector};

  door::SetColour(Colour::kRed);
  door::ShowMessage("Stand by....  Entering vortex....");
  hull_colour = static_cast<int16_t>(Int(GAME.rnd.Rnd() * kHullDraws));
  // Draws 13 and 14 leave here, before any gift or SavePlayer.
  if (hull_colour > kShiningHull) {
    door::ShowMessage("The vortex has ripped your hull apart...  your ship is destroyed.");
    return {DestroyShip};
  }
  // Gifts precede the save so hull and gift are stored together; armor of -20 becomes 480.
  if (hull_colour == kGoldHull) armor = armor + kGoldHullArmor;
  if (hull_colour == kOrangeHull) fuel = fuel * 2;
  if (hull_colour == kShiningHull) gold = gold * 2;
  SavePlayer();

  door::SetColour(Colour::kGreen);
  door::ShowMessage("You survive the gravitational forces of the vortex..");
  door::SetColour(Colour::kGreen);
  // A 0 also replaces any crystal hull the ship had.
  if (hull_colour == 0) {
    door::ShowMessage("You have a normal hull.");
    return {DescribeSector};
  }
  door::ShowMessage(std::string("Your hull has been crystallized... You now have a ") +
                    CrystalHullName(hull_colour) + " crystal hull...");
  door::PressReturn();
  return {DescribeSector};
}

}  // namespace kx::game
