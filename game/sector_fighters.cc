/*
 * Runs a ship's meeting with the fighters of a sector as a chain of steps, each returning the next
 * one to run. The steps share the game state: fighters and armor belong to the ship, fighter_count
 * to the group. FighterEncounter is the centre, to which declined, impossible or wrong answers
 * lead back. Fights reduce both sides through Skirmish and are written to the records before the
 * chain moves on. It ends in DescribeSector, in a retreat, or in DestroyShip.
 */
#include "game/sector_fighters.h"

#include <cmath>
#include <string>

#include "door/door.h"
#include "game/arrival.h"
#include "game/game_state.h"
#include "game/moving.h"
#include "game/ship_loss.h"
#include "game/skirmish.h"
#include "store/numbers.h"

namespace kx::game {
namespace {

// Tests only the first four characters, in lower case, so blanks after the word don't matter and
// "nonesuch" counts as no password too.
bool HasNoPassword() { return fighter_password.view().substr(0, 4) == "none"; }

// Both records after a fight, so a lost line loses nothing of its outcome.
void SaveFight() {
  SavePlayer();
  SaveSector();
}

// The two lines after the caller's fighters met the group.
void ReportFighterLosses(float lost, float destroyed) {
  door::ShowMessage("You lost " + NumText(lost) + " fighters");
  door::ShowMessage("The enemy lost " + NumText(destroyed) + " fighters");
}

// The group fights the mothership's armor down to -1000 at most; true when
// the ship is lost. units names the attackers in the report. The pause first
// keeps the fight before it on the screen: its lines and these would not fit
// the message window together.
bool GroupAttacksMothership(const char* attack, const char* units) {
  door::PressReturn();
  door::ShowMessage(attack);
  const SkirmishResult fight = Skirmish(armor, fighter_count, 0.5f, -1000, 0);
  // Both losses are differences from the old values, so they are reported before armor and
  // fighter_count are overwritten.
  door::ShowMessage("You lose " + NumText(armor - fight.a) + " Armor points.");
  door::ShowMessage("You destroy " + NumText(fighter_count - fight.b) + units);
  armor = fight.a;
  fighter_count = fight.b;
  ClearEmptyGroup();
  SaveFight();
  // Negative armor is hull damage in .1% units, so the floor of -1000 means 100% damage and a lost
  // ship.
  return armor < -999;
}

}  // namespace

Step FighterEncounter() {
  // Tested before the password, so Berserkers engage even when the group has none. A ship without
  // fighters falls through to the menu, which keeps the way back from BerserkersAttackMothership
  // from starting the attack again.
  if (attack_pattern == kBerserker && fighters > 0) return {BerserkersEngage};
  if (HasNoPassword()) return {DescribeSector};
  door::ShowMessage(" ");
  door::ShowMessage("There are " + NumText(fighter_count) + " fighters here.. they are attached to ");
  door::ShowMessage(fighter_owner_ship.str() + " (" + fighter_owner_name.str() + ")");
  door::AskLine("A)ttack  R)etreat  C)ommandeer  P)assword  S)elf-destruct? ");
  // Only the first character counts. An empty answer has none, so it becomes '\0' and the menu is
  // shown again.
  switch (answer.empty() ? '\0' : answer.view()[0]) {
    case 'A':
    case 'a':
      return {AttackFighters};
    case 'R':
    case 'r':
      return {RetreatFromFighters};
    case 'C':
    case 'c':
      return {CommandeerFighters};
    case 'P':
    case 'p':
      return {GivePassword};
    case 'S':
    case 's':
      return {SelfDestruct};
    default:
      return {FighterEncounter};
  }
}

Step BerserkersEngage() {
  door::ShowMessage("Your ship is engaged by " + NumText(fighter_count) + " Berserker fighters!");
  if (fighters < 1) return {BerserkersAttackMothership};
  const SkirmishResult fight = Skirmish(fighters, fighter_count, 0.6666f, 0, 0);
  ReportFighterLosses(fighters - fight.a, fighter_count - fight.b);
  fighters = fight.a;
  fighter_count = fight.b;
  ClearEmptyGroup();
  SaveFight();
  // The armor is exposed only when the ship's last fighter fell and Berserkers remain; if both
  // sides reach zero, the ship passes.
  if (fight.a == 0 && fighter_count > 0) return {BerserkersAttackMothership};
  return {DescribeSector};
}

Step BerserkersAttackMothership() {
  if (GroupAttacksMothership("Berserkers are attacking your mothership...", " Berserkers.")) return {DestroyShip};
  // The ship comes here with no fighter left, so AttackFighters reports that and returns to the
  // menu.
  return {AttackFighters};
}

Step AttackFighters() {
  if (fighters < 1) {
    door::ShowMessage("No fighters available for attack!!");
    return {FighterEncounter};
  }
  door::AskLine("Fighters available: " + NumText(fighters) + "   No. of fighters you will attack with? ");
  const auto n = static_cast<float>(CountTyped());
  if (n < 1) return {FighterEncounter};
  if (n > fighters) return {AttackFighters};
  const SkirmishResult fight = Skirmish(n, fighter_count, 0.5f, 0, 0);
  ReportFighterLosses(n - fight.a, fighter_count - fight.b);
  // Those not sent stay whole: with 50 aboard, 20 sent and 5 surviving, 50 - 20 + 5 leaves 35.
  fighters = fighters - n + fight.a;
  fighter_count = fight.b;
  ClearEmptyGroup();
  SaveFight();
  return {MeetSectorFighters};
}

Step RetreatFromFighters() {
  // One fighter stays behind to cover the retreat.
  fighters = fighters - 1;
  // A negative count is the marker of a destroyed ship: -1 would read at sign-on as destroyed by
  // player 1.
  if (fighters < 0) fighters = 0;
  SaveSector();
  return LeaveAndEnter(previous_sector);
}

Step CommandeerFighters() {
  if (fighters < 1) {
    door::ShowMessage(" ");
    door::ShowMessage("No fighters available for commandeer action!!");
    return {FighterEncounter};
  }
  door::ShowMessage("Fighters available: " + NumText(fighters));
  door::AskLine("No. of fighters you will attempt commandeer with? ");
  const auto n = static_cast<float>(CountTyped());
  if (n < 1) return {FighterEncounter};
  if (n > fighters) return {CommandeerFighters};
  // Fewer fighters than the group never take it; more make it likelier.
  bool fails = n < fighter_count;
  // The chance of failure is the group's share of n times 0.833333: against 100 fighters, sending
  // 100 fails about 83% of the time, sending 200 about 42%. The test above ensures that n is at
  // least the group's size here.
  if (!fails) fails = static_cast<float>(GAME.rnd.Rnd()) < fighter_count / n * 0.833333f;
  if (!fails) {
    door::ShowMessage("Commandeer attempt successful, you now have " + NumText(fighter_count) +
                      " additional fighters.");
    // The group must be added before its count is zeroed; the zero then lets ClearEmptyGroup act
    // before the sector is saved.
    fighters = fighters + fighter_count;
    fighter_count = 0;
  } else {
    door::ShowMessage("Commandeer attempt fails!! Sector fighters attacking with your shields down");
    const SkirmishResult fight = Skirmish(n, fighter_count, 0.666f, 0, 0);
    ReportFighterLosses(n - fight.a, fighter_count - fight.b);
    fighters = fighters - n + fight.a;
    fighter_count = fight.b;
  }
  // Leaves before the saves below, as GroupAttacksMothership writes both records after its own
  // fight.
  if (fighters == 0 && fighter_count > 0) return {FightersAttackMothership};
  ClearEmptyGroup();
  SaveSector();
  SavePlayer();
  return {MeetSectorFighters};
}

Step FightersAttackMothership() {
  if (GroupAttacksMothership("Fighters are attacking your mothership...", " Fighters.")) return {DestroyShip};
  // A ship that survives gets one try at the password; a wrong one leads back to the menu.
  return {GivePassword};
}

Step GivePassword() {
  door::AskLine("Fighter password must match exactly... password? ");
  // Case and blanks count; the answer is padded or cut to 12 characters.
  if (store::FixedText(answer, 12) != fighter_password.view()) return {FighterEncounter};
  door::ShowMessage("Password acknowledged... proceed...");
  return {DescribeSector};
}

Step SelfDestruct() {
  door::ShowMessage("This option will destroy your ship and all cargo and fuel aboard, plus all");
  door::ShowMessage("fighters attached to your ship...");
  door::AskLine("Are you sure (y/n)? ");
  if (!IsYes(answer)) return {FighterEncounter};
  door::ShowMessage("Auto-destruct confirmed.... ");
  // DestroyShip saves the loss and replaces the fighter count with its marker, so the attached
  // fighters go too and the caller can't play again until tomorrow.
  return {DestroyShip};
}

}  // namespace kx::game
