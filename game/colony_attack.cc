#include "game/colony_attack.h"

#include <string>

#include "door/door.h"
#include "game/arrival.h"
#include "game/combat.h"
#include "game/game_state.h"
#include "game/menus.h"
#include "game/planet_goods.h"
#include "game/skirmish.h"
#include "store/codec.h"
#include "store/numbers.h"

namespace kx::game {

Step AttackSectorFighters() {
  if (fighters < 1) {
    door::ShowMessage(" ");
    door::ShowMessage("No fighters available for attack!!");
    return {MainPrompt};
  }
  door::AskLine("Fighters available: " + NumText(fighters) + "   No. of fighters you will attack with? ");
  const auto n = static_cast<float>(CountTyped());
  if (n < 1) return {MainPrompt};
  if (n > fighters) return {AttackSectorFighters};
  const SkirmishResult fight = Skirmish(n, fighter_count, 0.5f, 0, 0);
  door::ShowMessage("You lost " + NumText(n - fight.a) + " fighters");
  door::ShowMessage("The enemy lost " + NumText(fighter_count - fight.b) + " fighters");
  fighters = fighters - n + fight.a;
  fighter_count = fight.b;
  if (fighter_count < 1) fighter_count = 0;
  ClearEmptyGroup();
  SaveSector();
  SavePlayer();
  // Survivors with a password challenge the ship again at once.
  return {ArriveInSector};
}

Step LandCommand() {
  if (planet_production(1) == 0) {
    door::ShowMessage("There is no planet here...");
    return {MainPrompt};
  }
  if (planet_owner == 0 || planet_owner == player_slot) {
    return {TakePlanetGoods};
  }
  // An undefended colony lets in whoever knows the password of the sector
  // fighters here, whoever owns them; a wrong one is not reported.
  if (colony_defence == 0 && fighter_count >= 1) {
    door::AskLine("Enter sector fighter password exactly:? ");
    if (store::FixedText(answer, 12) == fighter_password.view()) {
      return {TakePlanetGoods};
    }
  }
  door::AskLine("This is not your colony, do you wish to destroy it (y/n)? ");
  if (!IsYes(answer)) {
    door::ShowMessage("Colony left intact..");
    return {MainPrompt};
  }
  return {AttackColony};
}

Step AttackColony() {
  door::AskLine("There are " + NumText(colony_defence) + " defensive units, your attack force? (max " +
                NumText(fighters) + ")? ");
  const auto n = static_cast<float>(CountTyped());
  if (n > fighters) return {AttackColony};
  if (n < 1) return {MainPrompt};
  // The colony itself is the last unit.
  const SkirmishResult fight = Skirmish(n, colony_defence, 0.5f, 0, -1);
  door::ShowMessage("You lost " + NumText(n - fight.a) + " fighters");
  door::ShowMessage("The enemy lost " + NumText(colony_defence - fight.b) + " defensive units");
  fighters = fighters - n + fight.a;
  colony_defence = fight.b;
  SavePlayer();
  SaveSector();
  if (colony_defence > 0) return {AttackColony};
  door::ShowMessage("Colony destroyed...(You butcher!!)");
  // The planet is gone; the defence keeps what the fight left of it.
  planet_owner = 0;
  for (int k = 1; k <= 4; ++k) {
    planet_production(k) = 0;
    planet_goods(k) = 0;
  }
  SavePlayer();
  SaveSector();
  return {TakePlanetGoods};
}

}  // namespace kx::game
