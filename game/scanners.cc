#include "game/scanners.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "door/door.h"
#include "game/arrival.h"
#include "game/game_state.h"
#include "game/goods.h"
#include "game/menus.h"
#include "game/record_files.h"
#include "store/numbers.h"
#include "store/save_path.h"

namespace kx::game {
namespace {

constexpr float kLowPowerFuel = 200;    // grams a low-power scan
constexpr float kHighPowerFuel = 1000;  // grams a high-power scan
constexpr float kHuntFuel = 500;        // grams a sector of a ManHunter range
constexpr int kManHunter = 3;           // scanner_level of the ManHunter
constexpr int kSearcher = 2;            // scanner_level from which Auto-Detect is fitted
constexpr std::size_t kNameWidth = 24;  // characters of a player_name


// The sector the next low- or high-power scan looks into (1..sector_count).
int16_t scan_target = 0;

Step BackToAdvanced(const char* text) {
  door::ShowMessage(text);
  return {AdvancedPrompt};
}

// Takes grams of fuel for a scan and saves the player at once, so that a Redo
// or a hang-up cannot give the fuel back.
void Charge(float grams) {
  fuel = fuel - grams;
  SavePlayer();
}

// The "Connections: " line of sector x: the six entries as the connection
// table holds them (its own number where a path is missing), as the sector
// panel shows them; an entry outside the galaxy shows as 0.
void ShowConnections(int x) {
  std::string line = "Connections: ";
  for (int j = 1; j <= 6; ++j) {
    const int entry = connections(x)(j);
    line += NumText(entry >= 1 && entry <= sector_count ? entry : 0) + "  ";
  }
  door::ShowMessage(line);
}

// Whether the first character of answer is letter in either case.
bool FirstIs(char upper) {
  if (answer.empty()) return false;
  const char first = answer.view()[0];
  return first == upper || first == static_cast<char>(upper - 'A' + 'a');
}

// The scan command from the Auto-Detect question on.
Step ScanFromAutoDetect() {
  if (equipment(kScannerLevel) >= kSearcher) {
    door::AskLine("Toggle Auto-Detect on Searcher scanner (y/N)? ");
    if (IsYes(answer)) {
      door::ShowMessage(scan_on == 0 ? "Auto-Detect now ON" : "Auto-Detect now OFF");
      scan_on = scan_on == 0 ? 1 : 0;
      return {MeetSectorFighters};
    }
  }
  door::AskLine("Sector to scan? ");
  const double x = std::floor(NumValue(answer));
  if (x == 0) return {AdvancedPrompt};
  if (x < 1 || x > sector_count) {
    door::ShowMessage("Valid sectors are 1 thru " + NumText(sector_count) + "..");
    return {ScanCommand};
  }
  scan_target = static_cast<int16_t>(x);
  door::AskLine("High or low power scan (h/l)? ");
  if (FirstIs('L')) return {LowPowerScan};
  if (FirstIs('H')) return {HighPowerScan};
  return {ScanCommand};
}

// A sector number asked for a ManHunter range: the answer rounded to the
// nearest whole number, halves to even.
double AskRangeEnd(const char* which) {
  door::AskLine(std::string("Number of ") + which + " sector (1-" + NumText(sector_count) + ")? ");
  return RoundHalfEven(NumValue(answer));
}

bool InGalaxy(double s) { return s >= 1 && s <= sector_count; }

}  // namespace

Step ScanCommand() {
  const int level = equipment(kScannerLevel);
  if (level < 1) return BackToAdvanced("You have no scanner... Sorry...");
  if (level == kManHunter) {
    door::AskLine("Use ManHunter scan option (y/N)? ");
    if (IsYes(answer)) return {ManHunterScan};
  }
  return {ScanFromAutoDetect};
}

Step LowPowerScan() {
  if (fuel < kLowPowerFuel) {
    door::ShowMessage("You don't have enough fuel for a low-power scan..");
    return {MainPrompt};
  }
  const int x = scan_target;
  Charge(kLowPowerFuel);
  door::ShowMessage(" ");
  door::ShowMessage("Low power scan of sector " + NumText(x) + ":");
  ShowConnections(x);
  const store::SectorRecord r = ReadSectorRecord(x);
  if (r.port_class != 0) door::ShowMessage("There is a Class " + NumText(r.port_class) + " port here.");
  if (r.planet_production(1) != 0) door::ShowMessage("There is a planet here");
  door::ShowMessage(" ");
  return {AdvancedPrompt};
}

Step HighPowerScan() {
  if (fuel < kHighPowerFuel) {
    door::ShowMessage("You don't have enough fuel for a high-power scan..");
    return {ScanCommand};
  }
  const int x = scan_target;
  Charge(kHighPowerFuel);
  door::ShowMessage(" ");
  door::ShowMessage("High power scan of sector " + NumText(x) + ":");
  ShowConnections(x);
  door::PressReturn();
  const store::SectorRecord r = ReadSectorRecord(x);
  if (r.port_class != 0) {
    door::ShowMessage("There is a Class " + NumText(r.port_class) + " port here.");
    // A goods port sells its own kind and buys the other three; the
    // shipyard (Class 5) lists no goods.
    if (r.port_class >= 1 && r.port_class <= 4) {
      for (int k = 1; k <= 4; ++k) {
        door::ShowMessage(std::string(k == r.port_class ? "Selling " : "Buying ") + NumText(r.port_goods(k)) +
                          " holds of " + GoodsName(k));
      }
      door::PressReturn();
    }
  }
  if (r.planet_production(1) != 0) {
    const bool own = r.planet_owner == player_slot;
    door::ShowMessage(std::string("There is a planet here") + (own ? " that belongs to you" : ""));
    // Another player's colony keeps its goods and defence to itself.
    if (own || r.planet_owner == 0) {
      for (int k = 1; k <= 4; ++k) {
        door::ShowMessage(NumText(r.planet_goods(k)) + " holds of " + GoodsName(k));
      }
      door::PressReturn();
      door::ShowMessage("There are " + NumText(r.colony_defence) + " defensive units guarding this colony");
    }
  }
  door::ShowMessage("There are " + NumText(r.fighter_count) + " fighters here..");
  door::ShowMessage(std::string("There is") + (r.stasis_owner == 0 ? " not" : "") + " a stasis field here...");
  int ships = 0;
  for (int k = 1; k <= 12; ++k) {
    if (r.occupants(k) != 0) ++ships;
  }
  door::ShowMessage("There are " + NumText(ships) + " ships in this sector..");
  door::ShowMessage(" ");
  door::PressReturn();
  return {AdvancedPrompt};
}

Step ManHunterScan() {
  // The name as typed, padded or cut to the width of a player_name; free
  // slots hold no player.
  door::AskLine("Exact Name of player for which to hunt: ");
  std::string name = answer.str();
  name.resize(kNameWidth, ' ');
  int target = 0;  // the hunted player's slot; 0 = nobody of that name
  float target_fighters = 0;
  const std::vector<store::PlayerRecord> players =
      PlayerFile().ReadRecords<store::PlayerRecord>(1, max_players);
  for (int slot = 1; slot <= max_players; ++slot) {
    const store::PlayerRecord& r = players[static_cast<std::size_t>(slot - 1)];
    if (r.IsFree() || r.player_name != name) continue;
    target = slot;
    target_fighters = r.fighters;
    break;
  }
  if (target == 0) {
    return BackToAdvanced("That person is not a player in this game..  Check the Others listing.");
  }
  if (target_fighters < 0) return BackToAdvanced("That player is currently dead..");

  door::AskLine("Scan for ship or sector fighters (s/f)? ");
  bool ship_hunt = false;
  if (FirstIs('S')) {
    ship_hunt = true;
  } else if (!FirstIs('F')) {
    return {ScanCommand};
  }

  // The range: each question again until its answer lies in the galaxy; an
  // end outside it or before the start asks for the start again.
  double s = 0;
  double e = 0;
  for (;;) {
    do s = AskRangeEnd("start"); while (!InGalaxy(s));
    e = AskRangeEnd("end");
    if (!InGalaxy(e)) continue;
    if (e >= s) break;
    door::ShowMessage(ship_hunt ? "Use lower number for start sector.." : "Use low number for start sector..");
  }

  // The whole range is paid for, whatever the scan finds.
  const float cost = static_cast<float>(e - s + 1) * kHuntFuel;
  if (cost > fuel) {
    door::ShowMessage("You don't have enough fuel for that many sectors..");
    return {ScanCommand};
  }
  door::AskLine("For " + NumText(cost) + " grams, scan sectors " + NumText(s) + " thru " + NumText(e) +
                " (y/N)? ");
  if (!IsYes(answer)) return {ScanFromAutoDetect};
  Charge(cost);

  if (ship_hunt) {
    // The ship is where its sector's list holds it: a cloaked ship, taken out
    // of every list, is never found.
    int t = std::abs(static_cast<int>(ReadPlayerRecord(target).sector));
    if (t >= 1 && t <= sector_count) {
      const store::SectorRecord there = ReadSectorRecord(t);
      bool listed = false;
      for (int k = 1; k <= 12; ++k) listed = listed || there.occupants(k) == target;
      if (!listed) t = 0;
    } else {
      t = 0;
    }
    if (t == 0 || t < s || t > e) return BackToAdvanced("Enemy ship not found within that range.");
    door::ShowMessage("Enemy ship spotted in sector " + NumText(t));
    return {AdvancedPrompt};
  }

  door::ShowMessage("Scanning range... standy by for list of sectors containing enemy fighters:");
  ForEachSector(static_cast<int>(s), static_cast<int>(e), [&](int x, const store::SectorRecord& r) {
    if (r.fighter_owner == target) door::ShowMessage(NumText(x));
  });
  door::ShowMessage("Scan complete.");
  door::PressReturn();
  return {AdvancedPrompt};
}

}  // namespace kx::game
