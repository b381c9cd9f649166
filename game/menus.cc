#include "game/menus.h"

#include <cstdint>
#include <span>
#include <string>

#include "door/door.h"
#include "game/arrival.h"
#include "game/colonies.h"
#include "game/colony_attack.h"
#include "game/combat.h"
#include "game/game_state.h"
#include "game/goods.h"
#include "game/help.h"
#include "game/lottery.h"
#include "game/mines.h"
#include "game/moving.h"
#include "game/player_list.h"
#include "game/port_trading.h"
#include "game/rebellion.h"
#include "game/record_files.h"
#include "game/scanners.h"
#include "game/ship_services.h"
#include "game/stasis_fields.h"
#include "game/station_fighters.h"
#include "game/status_screen.h"
#include "game/warp.h"
#include "store/numbers.h"

namespace kx::game {

namespace {

using door::Colour;

// One command of a menu: its key (an upper-case letter; the lower-case one
// works as well) and the step that runs it.
struct Command {
  char key;
  StepFn run;
};

// The step named by the first character of answer, or otherwise.
Step Dispatch(std::span<const Command> commands, Step otherwise) {
  if (answer.empty()) return otherwise;
  const char first = answer.view()[0];
  for (const Command& command : commands) {
    const char lower = static_cast<char>(command.key - 'A' + 'a');
    if (first == command.key || first == lower) return {command.run};
  }
  return otherwise;
}

// One line of a menu box, written at column 1 of its row.
struct BoxLine {
  int16_t row;
  Colour colour;
  const char* text;
};

void DrawBox(std::span<const BoxLine> lines) {
  for (const BoxLine& line : lines) {
    door::SetColour(line.colour);
    cur_row = line.row;
    cur_col = 1;
    out_text = line.text;
    door::PutAt();
  }
}

// Both boxes cover the same 38 columns of rows 11-15, so each hides the other;
// the advanced title is one character shorter, and the main title's last blank
// stays under it.
constexpr BoxLine kMainBox[] = {
    {9, Colour::kGreen, "          Menu Choices     "},
    {11, Colour::kGreen, "<H>elp    <M>ove    <I>nfo  <F>ighters"},
    {12, Colour::kGreen, "<R>eport  <A>ttack  <L>and  <P>ort    "},
    {13, Colour::kGreen, "re<D>o    <C>olonize        <Q>uit    "},
    {14, Colour::kGreen, "                                      "},
    {15, Colour::kBlue, "        advanced <O>ptions            "},
};
constexpr BoxLine kAdvancedBox[] = {
    {9, Colour::kBlue, "    Advanced Options      "},
    {11, Colour::kBlue, "<G>amble  <S>can    <W>arp  <R>ebel   "},
    {12, Colour::kBlue, "s<T>asis  <O>thers  <B>uy fighters    "},
    {13, Colour::kBlue, "min<E>s   r<A>mscoop   <P>athfinder   "},
    {14, Colour::kBlue, "<V>ampire trap                        "},
    {15, Colour::kGreen, "                      return to <M>ain"},
};

// Redo: the status screen again from the saved record, then the sector.
Step Redo() {
  RedrawScreen();
  return {DescribeSector};
}

// The advanced menu's M.
Step ReturnToMain() {
  DrawMenuBox();
  return {MainPrompt};
}

// The main menu's commands; each unit's command joins this table.
constexpr Command kMainCommands[] = {
    {'M', MoveShip},
    {'D', Redo},
    {'I', ShowShipInfo},
    {'Q', QuitGame},
    {'O', AdvancedMenu},
    {'C', ColonizeCommand},
    {'F', StationFighters},
    {'R', ReportFighters},
    {'P', PortCommand},
    {'H', HelpCommand},
    {'A', AttackCommand},
    {'L', LandCommand},
};

// The advanced menu's commands; each unit's command joins this table.
constexpr Command kAdvancedCommands[] = {
    {'M', ReturnToMain},
    {'W', WarpCommand},
    {'T', StasisCommand},
    {'V', VampireTrapCommand},
    {'G', LotteryCommand},
    {'R', RebelCommand},
    {'A', RamScoopCommand},
    {'P', PathFinderCommand},
    {'B', MailOrderCommand},
    {'O', PlayerListCommand},
    {'S', ScanCommand},
    {'E', MinesCommand},
};

// Info's class name closes its parenthesis; a class below 1 has no name.
std::string ClassName() {
  const std::string name = ShipClassName(ship_class);
  return name.empty() ? name : name + ")";
}

}  // namespace

Step MainPrompt() {
  door::SetColour(Colour::kGreen);
  out_text = "Option (H=help)? ";
  door::AskLine();
  return Dispatch(kMainCommands, {MainPrompt});
}

Step AdvancedMenu() {
  DrawBox(kAdvancedBox);
  return {AdvancedPrompt};
}

Step AdvancedPrompt() {
  door::SetColour(Colour::kBlue);
  out_text = "Option:? ";
  door::AskLine();
  return Dispatch(kAdvancedCommands, {AdvancedPrompt});
}

void DrawMenuBox() { DrawBox(kMainBox); }

Step ShowShipInfo() {
  // The ship's name (all 24 characters), its class and its crystal hull.
  std::string name = ship_name.str();
  name.resize(24, ' ');
  std::string line = name + "  Class " + NumText(ship_class) + " ship (" + ClassName();
  if (!CrystalHullName(hull_colour).empty()) line += " with a " + CrystalHullName(hull_colour) + " Crystal hull.";
  out_text = line;
  door::ShowMessage();

  out_text = "Costs: " + NumText(ComputeMoveCost()) + " to move, " + NumText(PortCost()) + " to port";
  door::ShowMessage();

  // The gear switched on, when there is any.
  std::string gear;
  if (scan_on != 0) gear += "Scanner On   ";
  if (trap_on != 0) gear += "Vampire Trap On   ";
  if (sweep_on != 0) gear += "Minesweeper On";
  if (!gear.empty()) {
    out_text = gear;
    door::ShowMessage();
  }

  out_text = "Laser Cannon Class: " + NumText(equipment(kLaserClass)) + "   Mines: " + NumText(mines) +
             "  Your Strength: " + NumText(ShipStrength(gold, fighters, armor)) + "   Total Kills: " + NumText(kills);
  door::ShowMessage();
  return {MainPrompt};
}

Step QuitGame() {
  out_text = "Are you sure you want to quit (y/n)? ";
  door::AskLine();
  if (!IsYes(answer)) return {MainPrompt};
  // A ship may not leave the game at a shipyard with more than 1200 grams.
  if (port_class == 5 && fuel > 1200) {
    out_text = "Please do not end your game at a Class 5 port...";
    door::ShowMessage();
    return {MainPrompt};
  }
  return {EndOfGameOffers};
}

Step EndGame() {
  SavePlayer();
  SaveSector();
  out_text = "Thanks for playing Kestrava 5.0";
  door::ShowMessage();
  CloseGalaxyFiles();
  door::ExitGame();
}

}  // namespace kx::game
