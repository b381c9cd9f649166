// The Scan option: the three ways in by scanner, the sector question, the
// low- and high-power scans of what a sector's record holds, the Auto-Detect
// switch, and the ManHunter's hunt for a player's ship or sector fighters.
#include "game/scanners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "door/door.h"
#include "game/game_state.h"
#include "game/menus.h"
#include "store/numbers.h"
#include "tests/game_fixture.h"
#include "tests/move_warp_helpers.h"

namespace kx::testing {
namespace {

using Lines = std::vector<std::string>;
using game::equipment;
using game::fuel;
using game::kScannerLevel;
using game::scan_on;

constexpr int kHunted = 2;  // the slot of the player hunted
const std::string kHuntedName = "Hunted One";

const std::string kAdvancedPrompt = "Option:? ";
const std::string kMainPrompt = "Option (H=help)? ";
const std::string kHitReturn = "Hit <RETURN> to continue...";
const std::string kManHunterAsk = "Use ManHunter scan option (y/N)? ";
const std::string kAutoDetectAsk = "Toggle Auto-Detect on Searcher scanner (y/N)? ";
const std::string kSectorAsk = "Sector to scan? ";
const std::string kPowerAsk = "High or low power scan (h/l)? ";
const std::string kNameAsk = "Exact Name of player for which to hunt: ";
const std::string kHuntAsk = "Scan for ship or sector fighters (s/f)? ";
const std::string kStartAsk = "Number of start sector (1- 10)? ";
const std::string kEndAsk = "Number of end sector (1- 10)? ";
const std::string kValid = "Valid sectors are 1 thru  10..";
const std::string kNotFound = "Enemy ship not found within that range.";
const std::string kFighterList = "Scanning range... standy by for list of sectors containing enemy fighters:";

Lines Cat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class ScannerTest : public GameTest {
 protected:
  // Fits the scanner and sets the fuel, on file too.
  void Scanner(int16_t level, float grams = 50000) {
    equipment(kScannerLevel) = level;
    fuel = grams;
    Save();
  }
  Lines Window() const { return WindowLines(w.caller.bytes); }
  float FuelOnFile() const { return game.ReadPlayer(kSlot).fuel; }
  // A second player, "Hunted One" in slot 2, whose ship is listed in sector s.
  void AddHunted(int16_t s, float hunted_fighters = 100) {
    store::PlayerRecord p = game.AddPlayer(kHunted, kHuntedName, "Prey");
    p.sector = s;
    p.fighters = hunted_fighters;
    game.WritePlayer(kHunted, p);
    List(game, 1, {kSlot});
    List(game, s == 1 ? 1 : s, s == 1 ? std::vector<int16_t>{kSlot, kHunted} : std::vector<int16_t>{kHunted});
    Reload();
  }
  // Gives sector s fighters of owner.
  void Fighters(int s, int16_t owner, float count) {
    store::SectorRecord r = game.ReadSector(s);
    r.fighter_owner = owner;
    r.fighter_count = count;
    game.WriteSector(s, r);
  }
};

// --- The ways in ---

struct EntryCase {
  const char* what;
  int16_t level;
  std::vector<std::string> keys;
  Lines lines;
};
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.what; }

class ScanEntryTest : public ScannerTest, public ::testing::WithParamInterface<EntryCase> {};

// Each scanner asks its own first question; answering nothing to every
// question leaves without a gram of fuel spent.
TEST_P(ScanEntryTest, EachScannerAsksItsOwnQuestionsFirst) {
  const EntryCase& c = GetParam();
  Scanner(c.level);
  for (const std::string& k : c.keys) w.Type(k);
  Play({game::ScanCommand});
  EXPECT_EQ(Window(), c.lines);
  EXPECT_EQ(FuelOnFile(), 50000);
  EXPECT_EQ(scan_on, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Scanners, ScanEntryTest,
    ::testing::Values(
        EntryCase{"none", 0, {}, {"You have no scanner... Sorry...", kAdvancedPrompt}},
        EntryCase{"scanner", 1, {"\r"}, {kSectorAsk, kAdvancedPrompt}},
        EntryCase{"Searcher", 2, {"\r", "\r"}, {kAutoDetectAsk, kSectorAsk, kAdvancedPrompt}},
        EntryCase{"ManHunter", 3, {"n\r", "\r", "\r"},
                  {kManHunterAsk + "n", kAutoDetectAsk, kSectorAsk, kAdvancedPrompt}}));

TEST_F(ScannerTest, SAtTheAdvancedPromptStartsTheScan) {
  Scanner(0);
  w.Type("s\r");
  Play({game::AdvancedPrompt});
  EXPECT_EQ(Window(), (Lines{kAdvancedPrompt + "s", "You have no scanner... Sorry...", kAdvancedPrompt}));
}

struct SectorCase {
  std::string answer;
  std::vector<std::string> more_keys;
  Lines lines;
};
void PrintTo(const SectorCase& c, std::ostream* os) { *os << '"' << c.answer << '"'; }

class ScanSectorTest : public ScannerTest, public ::testing::WithParamInterface<SectorCase> {};

// 0, nothing, a fraction below 1 and a word leave at once; a number outside
// the galaxy names the valid range and starts the command again; an answer
// other than h or l to the power question starts it again too. No fuel is
// taken on any of these ways.
TEST_P(ScanSectorTest, TheSectorQuestion) {
  const SectorCase& c = GetParam();
  Scanner(1);
  w.Type(c.answer + "\r");
  for (const std::string& k : c.more_keys) w.Type(k);
  Play({game::ScanCommand});
  EXPECT_EQ(Window(), c.lines);
  EXPECT_EQ(FuelOnFile(), 50000);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ScanSectorTest,
    ::testing::Values(SectorCase{"0", {}, {kSectorAsk + "0", kAdvancedPrompt}},
                      SectorCase{"", {}, {kSectorAsk, kAdvancedPrompt}},
                      SectorCase{".9", {}, {kSectorAsk + ".9", kAdvancedPrompt}},
                      SectorCase{"none", {}, {kSectorAsk + "none", kAdvancedPrompt}},
                      SectorCase{"11", {"\r"}, {kSectorAsk + "11", kValid, kSectorAsk, kAdvancedPrompt}},
                      SectorCase{"-.5", {"\r"}, {kSectorAsk + "-.5", kValid, kSectorAsk, kAdvancedPrompt}},
                      // Rounded down: 10.9 is sector 10.
                      SectorCase{"10.9", {"x\r", "\r"},
                                 {kSectorAsk + "10.9", kPowerAsk + "x", kSectorAsk, kAdvancedPrompt}}));

// --- Low power ---

// Sector 3: paths to 1, 6 and 7, its own number in the other three places,
// and a Class 2 port. The 200 grams are on file at once.
TEST_F(ScannerTest, LowPowerScanShowsPathsAndPort) {
  Scanner(1);
  w.Type("3\r").Type("l\r");
  Play({game::ScanCommand});
  EXPECT_EQ(Window(), (Lines{kSectorAsk + "3", kPowerAsk + "l", " ", "Low power scan of sector  3:",
                             "Connections:  1   6   7   3   3   3  ", "There is a Class  2 port here.", " ",
                             kAdvancedPrompt}));
  EXPECT_EQ(fuel, 50000 - 200);
  EXPECT_EQ(FuelOnFile(), 50000 - 200);
}

TEST_F(ScannerTest, LowPowerScanOfAPlanet) {
  Scanner(1);
  w.Type("6\r").Type("L\r");
  Play({game::ScanCommand});
  EXPECT_EQ(Window(), (Lines{kSectorAsk + "6", kPowerAsk + "L", " ", "Low power scan of sector  6:",
                             "Connections:  3   10   6   6   6   6  ", "There is a planet here", " ",
                             kAdvancedPrompt}));
}

// One gram short: the main prompt, not the advanced one, and nothing taken.
TEST_F(ScannerTest, LowPowerScanShortOfFuelGoesToTheMainPrompt) {
  Scanner(1, 199);
  w.Type("3\r").Type("l\r");
  Play({game::ScanCommand});
  EXPECT_EQ(Window(), (Lines{kSectorAsk + "3", kPowerAsk + "l", "You don't have enough fuel for a low-power scan..",
                             kMainPrompt}));
  EXPECT_EQ(FuelOnFile(), 199);
}

// --- High power ---

// A Class 1 port sells food and buys the rest; the sector's fighters, stasis
// field and ships are counted from its record.
TEST_F(ScannerTest, HighPowerScanOfAGoodsPort) {
  store::SectorRecord two = game.ReadSector(2);
  two.fighter_owner = 3;
  two.fighter_count = 40;
  two.stasis_owner = 4;
  two.occupants(2) = 3;
  two.occupants(7) = 4;
  game.WriteSector(2, two);
  Scanner(1, 1000);
  w.Type("2\r").Type("h\r").Type("\r").Type("\r").Type("\r");
  Play({game::ScanCommand});
  EXPECT_EQ(Window(),
            (Lines{kSectorAsk + "2", kPowerAsk + "h", " ", "High power scan of sector  2:",
                   "Connections:  1   5   2   2   2   2  ", kHitReturn, "There is a Class  1 port here.",
                   "Selling  70 holds of Food", "Buying  140 holds of Minerals", "Buying  210 holds of Electronics",
                   "Buying  280 holds of Computers", kHitReturn, "There are  40 fighters here..",
                   "There is a stasis field here...", "There are  2 ships in this sector..", " ", kHitReturn,
                   kAdvancedPrompt}));
  EXPECT_EQ(FuelOnFile(), 0);
}

// The shipyard lists no goods and makes no pause of its own.
TEST_F(ScannerTest, HighPowerScanOfTheShipyard) {
  Scanner(1);
  w.Type("7\r").Type("h\r").Type("\r").Type("\r");
  Play({game::ScanCommand});
  EXPECT_EQ(Window(), (Lines{kSectorAsk + "7", kPowerAsk + "h", " ", "High power scan of sector  7:",
                             "Connections:  3   8   7   7   7   7  ", kHitReturn, "There is a Class  5 port here.",
                             "There are  0 fighters here..", "There is not a stasis field here...",
                             "There are  0 ships in this sector..", " ", kHitReturn, kAdvancedPrompt}));
}

const Lines kPlanetGoods = {" 50 holds of Food", " 40 holds of Minerals", " 30 holds of Electronics",
                            " 20 holds of Computers", kHitReturn,
                            "There are  12 defensive units guarding this colony"};

struct PlanetCase {
  const char* what;
  int16_t owner;
  Lines planet;
  int pauses;  // Hit <RETURN> questions of the whole scan
};
void PrintTo(const PlanetCase& c, std::ostream* os) { *os << c.what; }

class PlanetScanTest : public ScannerTest, public ::testing::WithParamInterface<PlanetCase> {};

// A government planet and the player's own colony show their goods and
// defence; another player's colony only that it is there.
TEST_P(PlanetScanTest, HighPowerScanOfAPlanetByOwner) {
  const PlanetCase& c = GetParam();
  store::SectorRecord six = game.ReadSector(6);
  six.planet_owner = c.owner;
  six.colony_defence = 12;
  game.WriteSector(6, six);
  Scanner(1);
  w.Type("6\r").Type("h\r");
  for (int i = 0; i < c.pauses; ++i) w.Type("\r");
  Play({game::ScanCommand});
  const Lines expected = Cat({{kSectorAsk + "6", kPowerAsk + "h", " ", "High power scan of sector  6:",
                               "Connections:  3   10   6   6   6   6  ", kHitReturn},
                              c.planet,
                              {"There are  0 fighters here..", "There is not a stasis field here...",
                               "There are  0 ships in this sector..", " ", kHitReturn, kAdvancedPrompt}});
  EXPECT_EQ(Window(), expected);
  EXPECT_EQ(FuelOnFile(), 50000 - 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Owners, PlanetScanTest,
    ::testing::Values(PlanetCase{"government", 0, Cat({{"There is a planet here"}, kPlanetGoods}), 3},
                      PlanetCase{"own", 1,
                                 Cat({{"There is a planet here that belongs to you"}, kPlanetGoods}), 3},
                      PlanetCase{"another's", 3, {"There is a planet here"}, 2}));

// The own sector is scanned as its record stands on file: what the sector
// state holds and has not saved is not shown, and the scan leaves it as it is.
TEST_F(ScannerTest, ScanningTheOwnSectorReadsTheStoredRecord) {
  Scanner(1);
  game::fighter_owner = kSlot;
  game::fighter_count = 77;
  w.Type("1\r").Type("h\r").Type("\r").Type("\r");
  Play({game::ScanCommand});
  const Lines lines = Window();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "There are  0 fighters here.."), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "There are  1 ships in this sector.."), lines.end());
  EXPECT_EQ(game::fighter_count, 77);
  EXPECT_EQ(game::fighter_owner, kSlot);
}

// One gram short of a high-power scan: the scan command again.
TEST_F(ScannerTest, HighPowerScanShortOfFuelStartsAgain) {
  Scanner(2, 999);
  w.Type("\r").Type("4\r").Type("h\r").Type("\r").Type("\r");
  Play({game::ScanCommand});
  EXPECT_EQ(Window(), (Lines{kAutoDetectAsk, kSectorAsk + "4", kPowerAsk + "h",
                             "You don't have enough fuel for a high-power scan..", kAutoDetectAsk, kSectorAsk,
                             kAdvancedPrompt}));
  EXPECT_EQ(FuelOnFile(), 999);
}

// A Redo takes the player back to the saved record: the fuel of a scan is
// gone all the same.
TEST_F(ScannerTest, AScansFuelSurvivesARedo) {
  Scanner(1);
  w.Type("s\r").Type("3\r").Type("l\r").Type("m\r").Type("d\r");
  Play({game::AdvancedPrompt});
  EXPECT_EQ(Count(w.caller.bytes, "Low power scan of sector  3:"), 1);
  EXPECT_EQ(Count(w.caller.bytes, kMainPrompt), 2) << "the Redo was played";
  EXPECT_EQ(fuel, 50000 - 200);
}

// --- Auto-Detect ---

// Switched on, the Searcher reports a neighbour's player fighters at once:
// the arrival goes on at the fighter check (no mines strike again), then the
// sector is described.
TEST_F(ScannerTest, AutoDetectOnGoesOnToTheFighterCheck) {
  Scanner(2);
  Fighters(3, 4, 9);
  Fighters(4, 0, 9);  // government fighters are not reported
  game::sector_mines = 5;
  w.Type("y\r").Type("\r");
  Play({game::ScanCommand});
  EXPECT_EQ(Window(), (Lines{kAutoDetectAsk + "y", "Auto-Detect now ON", kHitReturn,
                             "Fighters detected in sector  3", kMainPrompt}));
  EXPECT_EQ(scan_on, 1);
  EXPECT_EQ(Count(w.caller.bytes, "gravitic mines"), 0);
  EXPECT_EQ(FuelOnFile(), 50000);
}

TEST_F(ScannerTest, AutoDetectOffAgain) {
  Scanner(3);
  scan_on = 1;
  w.Type("\r").Type("y\r");
  Play({game::ScanCommand});
  EXPECT_EQ(Window(), (Lines{kManHunterAsk, kAutoDetectAsk + "y", "Auto-Detect now OFF", kMainPrompt}));
  EXPECT_EQ(scan_on, 0);
}

// Foreign fighters in the ship's own sector challenge it after the switch.
TEST_F(ScannerTest, AutoDetectSwitchMeetsTheSectorsFighters) {
  Scanner(2);
  store::SectorRecord one = game.ReadSector(1);
  one.fighter_owner = 3;
  one.fighter_count = 6;
  one.fighter_password = "abc         ";
  game.WriteSector(1, one);
  Reload();
  w.Type("y\r");
  Play({game::ScanCommand});
  EXPECT_EQ(Count(w.caller.bytes, "There are  6 fighters here.. they are attached to "), 1);
  EXPECT_EQ(Count(w.caller.bytes, "A)ttack  R)etreat  C)ommandeer  P)assword  S)elf-destruct? "), 1);
}

// --- The ManHunter ---

// The hunted ship in sector 5: a range of one sector costs 500 grams and
// finds it; rounding is half to even (4.5 is 4, 5.5 is 6).
TEST_F(ScannerTest, ShipHuntOfOneSectorFindsTheShip) {
  AddHunted(5);
  Scanner(3);
  w.Type("y\r").Type(kHuntedName + "\r").Type("s\r").Type("5\r").Type("5\r").Type("y\r");
  Play({game::ScanCommand});
  EXPECT_EQ(Window(), (Lines{kManHunterAsk + "y", kNameAsk + kHuntedName, kHuntAsk + "s", kStartAsk + "5",
                             kEndAsk + "5", "For  500 grams, scan sectors  5 thru  5 (y/N)? y",
                             "Enemy ship spotted in sector  5", kAdvancedPrompt}));
  EXPECT_EQ(fuel, 50000 - 500);
  EXPECT_EQ(FuelOnFile(), 50000 - 500);
}

struct RangeCase {
  const char* hunt;
  std::string refusal;
};
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.hunt; }

class RangeTest : public ScannerTest, public ::testing::WithParamInterface<RangeCase> {};

// The range's questions: a start outside the galaxy is asked again; an end
// outside it, or before the start, goes back to the start. The ship hunt and
// the fighter hunt word the last refusal differently. Declined, the scan goes
// on at the Auto-Detect question and no fuel is taken.
TEST_P(RangeTest, TheRangeQuestions) {
  const RangeCase& c = GetParam();
  AddHunted(5);
  Scanner(3);
  w.Type("y\r").Type(kHuntedName + "\r").Type(std::string(c.hunt) + "\r");
  for (const char* k : {"0", "10.6", "4.5", "11", "5.5", "2", "2.5", "3.5", "n"}) w.Type(std::string(k) + "\r");
  w.Type("\r").Type("\r");
  Play({game::ScanCommand});
  // 10.6 is 11, 4.5 is 4, 5.5 is 6, 2.5 is 2, 3.5 is 4: 2 thru 4 is three sectors.
  EXPECT_EQ(Window(), (Lines{kManHunterAsk + "y", kNameAsk + kHuntedName, kHuntAsk + c.hunt, kStartAsk + "0",
                             kStartAsk + "10.6", kStartAsk + "4.5", kEndAsk + "11", kStartAsk + "5.5",
                             kEndAsk + "2", c.refusal, kStartAsk + "2.5", kEndAsk + "3.5",
                             "For  1500 grams, scan sectors  2 thru  4 (y/N)? n", kAutoDetectAsk, kSectorAsk,
                             kAdvancedPrompt}));
  EXPECT_EQ(FuelOnFile(), 50000);
}

INSTANTIATE_TEST_SUITE_P(Hunts, RangeTest,
                         ::testing::Values(RangeCase{"s", "Use lower number for start sector.."},
                                           RangeCase{"f", "Use low number for start sector.."}));

struct NotFoundCase {
  const char* what;
  int16_t stored_sector;
  bool listed;
  std::string from, to;
  float cost;
};
void PrintTo(const NotFoundCase& c, std::ostream* os) { *os << c.what; }

class NotFoundTest : public ScannerTest, public ::testing::WithParamInterface<NotFoundCase> {};

// Not found: the range misses the ship, or it is cloaked (listed in no
// sector); the whole range is paid for all the same, on file at once.
TEST_P(NotFoundTest, ShipHuntNotFoundStillCosts) {
  const NotFoundCase& c = GetParam();
  AddHunted(5);
  store::PlayerRecord p = game.ReadPlayer(kHunted);
  p.sector = c.stored_sector;
  game.WritePlayer(kHunted, p);
  if (!c.listed) List(game, 5, {});
  Scanner(3);
  w.Type("y\r").Type(kHuntedName + "\r").Type("s\r").Type(c.from + "\r").Type(c.to + "\r").Type("y\r");
  Play({game::ScanCommand});
  const Lines lines = Window();
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[6], kNotFound);
  EXPECT_EQ(lines[7], kAdvancedPrompt);
  EXPECT_EQ(FuelOnFile(), 50000 - c.cost);
}

INSTANTIATE_TEST_SUITE_P(Ships, NotFoundTest,
                         ::testing::Values(NotFoundCase{"elsewhere", 5, true, "1", "4", 2000},
                                           NotFoundCase{"cloaked", 5, false, "1", "10", 5000},
                                           NotFoundCase{"hidden, sector negative", -5, false, "5", "5", 500}));

// The hunted ship's stored sector is its absolute value: a ship listed there
// with a negative sector is found.
TEST_F(ScannerTest, ShipHuntTakesTheAbsoluteSector) {
  AddHunted(5);
  store::PlayerRecord p = game.ReadPlayer(kHunted);
  p.sector = -5;
  game.WritePlayer(kHunted, p);
  Scanner(3);
  w.Type("y\r").Type(kHuntedName + "\r").Type("s\r").Type("4\r").Type("6\r").Type("y\r");
  Play({game::ScanCommand});
  EXPECT_EQ(Count(w.caller.bytes, "Enemy ship spotted in sector  5"), 1);
}

class NameTest : public ScannerTest, public ::testing::WithParamInterface<std::string> {};

// The name must match all 24 characters exactly: other letter case, a
// leading blank, a part of the name or a free slot's "*" find nobody; nothing
// is charged.
TEST_P(NameTest, ANameMustMatchExactly) {
  const std::string name = GetParam();
  AddHunted(5);
  Scanner(3);
  w.Type("y\r").Type(name + "\r");
  Play({game::ScanCommand});
  EXPECT_EQ(Window(), (Lines{kManHunterAsk + "y", kNameAsk + name,
                             "That person is not a player in this game..  Check the Others listing.",
                             kAdvancedPrompt}));
  EXPECT_EQ(FuelOnFile(), 50000);
}

INSTANTIATE_TEST_SUITE_P(Names, NameTest, ::testing::Values("hunted one", " Hunted One", "Hunted", "*"));

// A name typed longer than 24 characters is cut to 24 before the comparison.
TEST_F(ScannerTest, ALongNameIsCutTo24Characters) {
  AddHunted(5);
  Scanner(3);
  w.Type("y\r").Type(kHuntedName + std::string(14, ' ') + "tail\r").Type("x\r").Type("n\r").Type("\r").Type("\r");
  Play({game::ScanCommand});
  const Lines lines = Window();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2], kHuntAsk + "x") << "the name was found";
  // Neither s nor f: the scan command again from its start.
  EXPECT_EQ(lines[3], kManHunterAsk + "n");
}

TEST_F(ScannerTest, ADeadPlayerIsNotHunted) {
  AddHunted(5, -20006);
  Scanner(3);
  w.Type("y\r").Type(kHuntedName + "\r");
  Play({game::ScanCommand});
  EXPECT_EQ(Window(), (Lines{kManHunterAsk + "y", kNameAsk + kHuntedName, "That player is currently dead..",
                             kAdvancedPrompt}));
}

// More than the fuel aboard: refused before anything is taken, and the scan
// command starts again.
TEST_F(ScannerTest, ARangeBeyondTheFuelIsRefused) {
  AddHunted(5);
  Scanner(3, 1999);
  w.Type("y\r").Type(kHuntedName + "\r").Type("f\r").Type("1\r").Type("4\r").Type("n\r");
  Play({game::ScanCommand});
  const Lines lines = Window();
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[5], "You don't have enough fuel for that many sectors..");
  EXPECT_EQ(lines[6], kManHunterAsk + "n");
  EXPECT_EQ(FuelOnFile(), 1999);
}

// The fighter hunt lists each sector of the range whose fighters the hunted
// player owns, in ascending order; another owner's are not listed.
TEST_F(ScannerTest, FighterHuntListsTheSectors) {
  AddHunted(5);
  Fighters(8, kHunted, 30);
  Fighters(3, kHunted, 1);
  Fighters(4, 3, 50);
  Fighters(10, kHunted, 5);  // outside the range
  Scanner(3);
  w.Type("y\r").Type(kHuntedName + "\r").Type("f\r").Type("2\r").Type("9\r").Type("y\r").Type("\r");
  Play({game::ScanCommand});
  EXPECT_EQ(Window(), (Lines{kManHunterAsk + "y", kNameAsk + kHuntedName, kHuntAsk + "f", kStartAsk + "2",
                             kEndAsk + "9", "For  4000 grams, scan sectors  2 thru  9 (y/N)? y", kFighterList, " 3",
                             " 8", "Scan complete.", kHitReturn, kAdvancedPrompt}));
  EXPECT_EQ(FuelOnFile(), 50000 - 4000);
}

TEST_F(ScannerTest, FighterHuntWithNothingToList) {
  AddHunted(5);
  Fighters(4, 3, 50);
  Scanner(3);
  w.Type("y\r").Type(kHuntedName + "\r").Type("F\r").Type("1\r").Type("10\r").Type("Y\r").Type("\r");
  Play({game::ScanCommand});
  EXPECT_EQ(Window(), (Lines{kManHunterAsk + "y", kNameAsk + kHuntedName, kHuntAsk + "F", kStartAsk + "1",
                             kEndAsk + "10", "For  5000 grams, scan sectors  1 thru  10 (y/N)? Y", kFighterList,
                             "Scan complete.", kHitReturn, kAdvancedPrompt}));
  EXPECT_EQ(FuelOnFile(), 50000 - 5000);
}

}  // namespace
}  // namespace kx::testing
