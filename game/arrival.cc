#include "game/arrival.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "door/door.h"
#include "game/crystal_vortex.h"
#include "game/game_state.h"
#include "game/menus.h"
#include "game/record_files.h"
#include "game/sector_update.h"
#include "game/sector_fighters.h"
#include "game/sign_on.h"
#include "game/status_screen.h"
#include "store/numbers.h"

namespace kx::game {
namespace {

using door::Colour;

constexpr int kFirstPanelRow = 3;  // rows 3..7 of the sector panel
constexpr int kLastPanelRow = 7;

int16_t Abs16(int16_t x) { return static_cast<int16_t>(std::abs(static_cast<int>(x))); }

// Whether the sector loaded lists the ship.
bool Listed() {
  for (int k = 1; k <= 12; ++k) {
    if (occupants(k) == player_slot) return true;
  }
  return false;
}

// Marks a row of the sector panel as written.
void UsePanelRow(int row) { panel_row_used(row) = 1; }

}  // namespace

Step SignOnArrival() {
  // A hidden ship, an armed emergency warp and an active cloak are left over
  // from the last game.
  sector = Abs16(sector);
  equipment(kWarpLevel) = Abs16(equipment(kWarpLevel));
  equipment(kCloakState) = Abs16(equipment(kCloakState));
  vortex_sector = static_cast<int16_t>(Int(GAME.rnd.Rnd() * sector_count) + 1);
  if (hull_colour == kGlowingHull) {
    sweep_on = 1;
    scan_on = 1;
  } else if (hull_colour == kSmokyHull) {
    const float r = Int(GAME.rnd.Rnd() * 11);
    fighters = fighters - Int(r * fighters / 100);
  } else if (hull_colour == kYellowHull) {
    const float r = Int(GAME.rnd.Rnd() * 6);
    fighters = fighters + Int(r * fighters / 100);
  }
  SavePlayer();

  if (!HasFreePlace(1)) EndWithSectorOneFull();

  LoadSector();
  // A ship sign-on has just built starts in sector 1's first free place.
  if (ship_rebuilt != 0) {
    ship_rebuilt = 0;
    if (!Listed() && ClaimPlace(sector)) LoadSector();
  }
  // The rebel's Imperial Star Cruiser gathers more Berserkers every game, on
  // file at once so that a Redo or a hang-up keeps them.
  if (rebel_strength != 0) {
    imperial_berserkers = imperial_berserkers + Int(rebel_strength / sector_count * 200.0f);
    SavePlayer();
  }
  return {ArriveInSector};
}

Step ArriveInSector() {
  // Gravitic mines strike the first ship to arrive, whoever laid them; a
  // count below zero is no mines. The mines are taken from the record on
  // file in one locked step, so two ships arriving at once on two nodes are
  // never struck by the same mines.
  if (sector_mines > 0) {
    int16_t struck = 0;
    UpdateCurrentSector([&struck](store::SectorRecord& r) {
      if (r.sector_mines <= 0) return false;
      struck = r.sector_mines;
      r.sector_mines = 0;
      return true;
    });
    if (struck > 0) {
      float loss = static_cast<float>(struck) * (Int(GAME.rnd.Rnd() * 6) + 5);
      if (loss > fighters) loss = fighters;
      door::ShowMessage("You lose " + NumText(loss) + " fighters to gravitic mines...");
      fighters = fighters - loss;
      SavePlayer();
    }
  }
  return {MeetSectorFighters};
}

Step MeetSectorFighters() {
  if (fighter_count < 1 || fighter_owner == player_slot || attack_pattern == kChameleon) {
    return {DescribeSector};
  }
  ReadFighterOwner();
  return {FighterEncounter};
}

void ReadFighterOwner() {
  if (fighter_owner < 1 || fighter_owner > max_players) {
    fighter_owner_name = std::string(24, ' ');
    fighter_owner_ship = std::string(24, ' ');
    return;
  }
  const store::PlayerRecord owner = ReadPlayerRecord(fighter_owner);
  fighter_owner_name = owner.player_name;
  fighter_owner_ship = owner.ship_name;
}

void ClearEmptyGroup() {
  if (fighter_count >= 1) return;
  // A fraction of a fighter is no group: nothing is left to offer or to meet.
  fighter_count = 0;
  fighter_owner = 0;
  fighter_password = "none        ";
  attack_pattern = kNormalFighters;
}

int PathEntry(int j) {
  // galcon.fil entries outside the galaxy lead nowhere.
  const int next = connections(sector)(j);
  return next >= 1 && next <= sector_count ? next : 0;
}

int Neighbour(int j) {
  // galcon.fil marks a missing path with the sector's own number.
  const int next = PathEntry(j);
  return next == sector ? 0 : next;
}

Step DescribeSector() {
  DrawGold();
  DrawShipPanel();
  if (sector == vortex_sector) return {CrystalVortex};
  door::PutAt(1, 8, NumText(sector) + "   ");
  // The six paths, each number in full in its field, which it fills with
  // blanks; the frame at column 40 stays as it is.
  for (int j = 1; j <= 6; ++j) {
    const PathField field = PathFieldOf(j);
    std::string text = NumText(PathEntry(j));
    text.resize(static_cast<std::size_t>(field.width), ' ');
    door::PutAt(2, field.col, text);
  }
  // Only the rows written last time need blanking.
  for (int row = kFirstPanelRow; row <= kLastPanelRow; ++row) {
    if (panel_row_used(row) != 1) continue;
    door::PutAt(row, 1, std::string(39, ' '));
    panel_row_used(row) = 0;
  }
  if (port_class != 0) {
    door::PutAt(3, 1, "Class " + NumText(port_class) + " port");
    UsePanelRow(3);
  }
  if (planet_production(1) != 0) {
    std::string text = "Planet";
    if (planet_owner == 0) text += " (government)";
    if (planet_owner == player_slot) text += " (yours)";
    door::PutAt(3, 21, text);
    UsePanelRow(3);
  }
  if (fighter_count >= 1) {
    std::string text = NumText(fighter_count) + " fighters";
    if (attack_pattern == kChameleon || fighter_owner == player_slot) {
      text += " (yours)";
    } else {
      ReadFighterOwner();
      std::string owner_ship = fighter_owner_ship.str();
      while (!owner_ship.empty() && owner_ship.back() == ' ') owner_ship.pop_back();
      text += "(" + owner_ship + ")";
    }
    door::PutAt(4, 1, text);
    UsePanelRow(4);
  }
  int others = 0;
  for (int k = 1; k <= 12; ++k) {
    if (occupants(k) != 0 && occupants(k) != player_slot) ++others;
  }
  if (others != 0 || sector == cruiser_sector) {
    door::PutAt(5, 1, std::string(23, ' '));
    door::PutAt(5, 1, NumText(others) + " other ships here");
    UsePanelRow(5);
  }
  // Only the rebel who owns the cruiser sees it.
  if (sector == cruiser_sector) {
    door::SetColour(Colour::kWhite);
    door::ShowMessage("Imperial Star Cruiser 'Armageddon' with " + NumText(imperial_berserkers) +
                      " Imperial Berserkers.");
  }
  if (stasis_owner != 0) {
    std::string text = "A stasis field is here";
    if (stasis_owner == player_slot) text += " (yours)";
    door::PutAt(6, 1, text);
    UsePanelRow(6);
  }
  // The minesweeper and the Searcher scanner look into every neighbour; the
  // sector state stays as it is.
  if (sweep_on != 0) {
    door::PressReturn();
    for (int j = 1; j <= 6; ++j) {
      const int next = Neighbour(j);
      if (next == 0) continue;
      if (ReadSectorRecord(next).sector_mines > 0) {
        door::ShowMessage("Mines detected in sector " + NumText(next));
      }
    }
  }
  if (scan_on != 0) {
    door::PressReturn();
    for (int j = 1; j <= 6; ++j) {
      const int next = Neighbour(j);
      if (next == 0) continue;
      const store::SectorRecord r = ReadSectorRecord(next);
      if (r.fighter_count > 0 && r.fighter_owner > 0) {
        door::ShowMessage("Fighters detected in sector " + NumText(next));
      }
    }
  }
  return {MainPrompt};
}

}  // namespace kx::game
