#include "game/rebellion.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "door/door.h"
#include "game/game_state.h"
#include "game/menus.h"
#include "game/record_files.h"
#include "store/codec.h"
#include "store/numbers.h"
#include "store/records.h"
#include "store/save_path.h"

namespace kx::game {
namespace {

constexpr float kGoldPerFighter = 300;  // gAu a fighter counts for in the strength
constexpr float kLeastEscort = 2000;    // Imperial Berserkers the cruiser starts with at least

// Adds to strength, sector by sector in order, 300 a fighter of every group
// the player owns and of every Chameleon group, whoever owns it, as the file
// holds them now.
void AddFighterGroups(float& strength) {
  ForEachSector(1, sector_count, [&](int, const store::SectorRecord& r) {
    if (r.fighter_owner == player_slot || r.attack_pattern == kChameleon) {
      strength += r.fighter_count * kGoldPerFighter;
    }
  });
}

}  // namespace

Step RebelCommand() {
  if (rebel_strength > 0) {
    door::ShowMessage("You have already rebelled..  You cannot 'un-rebel'..");
    return {AdvancedPrompt};
  }
  door::AskLine("You have selected the Rebel option... are you sure you wish to rebel (y/N)? ");
  if (!IsYes(answer)) return {AdvancedPrompt};
  door::AskLine("Are you positive?  This is irreversible... It's 'To The Death' (y/N)? ");
  if (!IsYes(answer)) return {AdvancedPrompt};
  door::ShowMessage("OK.. You asked for it... standby while Imperial forces are located..");

  // The strength in single precision: gold and fighters on board, the own
  // stasis gold of this sector only, then the fighter groups.
  float strength = gold + fighters * kGoldPerFighter;
  if (stasis_owner == player_slot) strength += stasis_gold;
  AddFighterGroups(strength);
  rebel_strength = Int(strength / kGoldPerFighter);
  imperial_berserkers = Int(rebel_strength / static_cast<float>(sector_count) * 200.0f);
  if (imperial_berserkers < kLeastEscort) imperial_berserkers = kLeastEscort;
  cruiser_sector = static_cast<int16_t>(Int(GAME.rnd.Rnd() * sector_count) + 1);
  SavePlayer();

  const std::string warning[] = {
      "****  WARNING      WARNING     WARNING  ****",
      "The Imperial Fleet has been alerted to the presence of a Rebel in the",
      "Galaxy...  The Empire will not lend itself to an easy death... The Imperial",
      "Star Cruiser 'Armageddon' has been launched, and will seek out and destroy",
      "this pathetic attempt to undermine our benevolent rule..  Prepare to die,",
      RecordCopy().player_name,
  };
  // Six lines and a pause would take the whole seven-row window, and the
  // pause's line would blank the first: the warning has a pause of its own.
  for (const std::string& line : warning) {
    door::SetColour(door::Colour::kWhite);
    door::ShowMessage(line);
    if (&line == &warning[0]) door::PressReturn();
  }
  door::PressReturn();
  DrawMenuBox();
  return {MainPrompt};
}

}  // namespace kx::game
