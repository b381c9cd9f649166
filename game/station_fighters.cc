#include "game/station_fighters.h"

#include <array>
#include <cstdint>
#include <string>

#include "door/door.h"
#include "game/arrival.h"
#include "game/game_state.h"
#include "game/menus.h"
#include "game/record_files.h"
#include "game/sector_update.h"
#include "game/skirmish.h"
#include "store/codec.h"
#include "store/numbers.h"
#include "store/save_path.h"

namespace kx::game {
namespace {

constexpr float kCheckFuel = 2000;       // grams: the price of the ownership check
constexpr float kChameleonOdds = 0.75f;  // a draw below this costs the ship a fighter
constexpr const char* kNoPassword = "none        ";  // 12 characters

// Asks for the attack pattern until the answer names one.
int16_t AskAttackPattern() {
  for (;;) {
    door::AskLine("Attack pattern (Normal, Berserker, Chameleon) (N/b/c)? ");
    switch (answer.empty() ? '\0' : answer.view()[0]) {
      case 'N':
      case 'n':
        return kNormalFighters;
      case 'B':
      case 'b':
        return kBerserker;
      case 'C':
      case 'c':
        return kChameleon;
      default:
        break;
    }
  }
}

// The password typed: its first 12 characters padded to 12; an answer
// beginning with a blank (or empty) is no password.
std::string AskPassword() {
  door::AskLine("Password (space for none)? ");
  const std::string password = store::FixedText(answer.view(), 12);
  return password[0] == ' ' ? kNoPassword : password;
}

}  // namespace

Step StationFighters() {
  if (fighter_count != 0) {
    // The own group comes back aboard, a Chameleon one too, with what the
    // file holds of it now (another node's fight may have thinned it): taken
    // from the sector in one locked step, then the ship saved, so the
    // fighters are never aboard and in the sector.
    if (fighter_owner == player_slot) {
      float taken = 0;
      store::SectorRecord group;  // the group as it was on file
      UpdateCurrentSector([&](store::SectorRecord& r) {
        if (r.fighter_owner != player_slot || r.fighter_count == 0) return false;
        group = r;
        taken = r.fighter_count;
        r.fighter_count = 0;
        r.fighter_owner = 0;
        r.fighter_password = kNoPassword;
        r.attack_pattern = kNormalFighters;
        return true;
      });
      fighters = fighters + taken;
      // Should the ship's write fail, the group goes back into the sector,
      // or, another group stationed there meanwhile, aboard the ship on file.
      WriteOrUndo([] { SavePlayer(); },
                  [&] {
                    if (taken == 0) return;
                    const bool back = UpdateCurrentSector([&](store::SectorRecord& r) {
                      if (r.fighter_owner != 0 || r.fighter_count != 0) return false;
                      r.fighter_count = group.fighter_count;
                      r.fighter_owner = group.fighter_owner;
                      r.fighter_password = group.fighter_password;
                      r.attack_pattern = group.attack_pattern;
                      return true;
                    });
                    if (!back) ChangeOwnRecordOnFile([&](store::PlayerRecord& p) { p.fighters += taken; });
                  });
    }
    if (fuel >= kCheckFuel) {
      door::AskLine("Verify ownership for 2000 grams of fuel (y/N)");
      if (IsYes(answer)) {
        fuel = fuel - kCheckFuel;
        SavePlayer();
        if (attack_pattern != kChameleon) {
          door::ShowMessage("These fighters are actually yours..");
        } else {
          // Unmasked, the group is its owner's Normal group and challenges now.
          door::ShowMessage("These were Chameleon Fighters...");
          attack_pattern = kNormalFighters;
          SaveSector();
          return {MeetSectorFighters};
        }
      }
    }
  }
  if (attack_pattern == kChameleon) return {ChameleonEngagement};
  if (fighter_owner > 0) {
    door::ShowMessage("There are already fighters stationed in this sector..");
    return {MainPrompt};
  }
  if (fighter_owner < 0) {
    door::ShowMessage("This is a government sector, you cannot station fighters..");
    return {MainPrompt};
  }
  return {LeaveFightersHere};
}

Step LeaveFightersHere() {
  door::AskLine("You have " + NumText(fighters) + " fighters, # to leave in this sector? ");
  const float n = static_cast<float>(NumValue(answer.view()));  // as typed, fraction kept
  if (n < 0 || n > fighters) {
    door::ShowMessage("I don't think so..");
    return {StationFighters};
  }
  // No fighters left: no group, and the pattern is not asked.
  std::string password = kNoPassword;
  int16_t pattern = attack_pattern;
  if (n != 0) {
    pattern = AskAttackPattern();
    password = AskPassword();
  }
  // The fighters leave the ship first; the group is written in one locked
  // step only where the file shows no group now (another node may have
  // stationed one since the sector was loaded), else they come back aboard.
  fighters = fighters - n;
  SavePlayer();
  int16_t owner_on_file = 0;
  bool stationed = false;
  // Should the sector's write fail, the fighters come back aboard.
  WriteOrUndo(
      [&] {
        stationed = UpdateCurrentSector([&](store::SectorRecord& r) {
          owner_on_file = r.fighter_owner;
          if (r.fighter_owner != 0 || r.fighter_count != 0) return false;
          r.fighter_count = n;
          r.fighter_owner = n != 0 ? player_slot : int16_t{0};
          r.fighter_password = password;
          r.attack_pattern = pattern;
          return true;
        });
      },
      [&] {
        fighters = fighters + n;
        SavePlayer();
      });
  if (!stationed) {
    fighters = fighters + n;
    SavePlayer();
    door::ShowMessage(owner_on_file < 0 ? "This is a government sector, you cannot station fighters.."
                                        : "There are already fighters stationed in this sector..");
    return {MainPrompt};
  }
  door::ShowMessage(NumText(n) + " fighters stationed.");
  return {ArriveInSector};
}

Step ChameleonEngagement() {
  door::ShowMessage("Your ship is engaged by " + NumText(fighter_count) + " Chameleon Fighters!");
  const SkirmishResult fight = Skirmish(fighters, fighter_count, kChameleonOdds, 0, 0);
  door::ShowMessage("You lost " + NumText(fighters - fight.a) + " fighters");
  door::ShowMessage("The enemy lost " + NumText(fighter_count - fight.b) + " fighters");
  fighters = fight.a;
  fighter_count = fight.b;
  attack_pattern = kNormalFighters;  // unmasked for good
  ClearEmptyGroup();
  SavePlayer();
  SaveSector();
  return {DescribeSector};
}

Step ReportFighters() {
  bool found = false;
  door::ShowMessage("Scanning for fighters...");
  // Each sector is read when its turn comes: a group another node changes
  // while the caller reads a pause is reported as it is then.
  for (int j = 1; j <= sector_count; ++j) {
    const store::SectorRecord r = ReadSectorRecord(j);
    // Chameleon groups pass for the viewer's own, whoever owns them.
    if (r.fighter_owner != player_slot && r.attack_pattern != kChameleon) continue;
    door::ShowMessage(NumText(r.fighter_count) + " fighters report from sector " + NumText(j) +
                      "  password: " + r.fighter_password);
    door::PressReturn();
    found = true;
  }
  if (!found) door::ShowMessage("No fighters reported..");
  door::ShowMessage(" ");
  return {MainPrompt};
}

}  // namespace kx::game
