// The command menus: the main and advanced prompts and their boxes, Info,
// Redo and Quit; and the fuel cost of one move.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "game/menus.h"
#include "game/moving.h"
#include "store/run_error.h"
#include "tests/game_fixture.h"

namespace kx::testing {
namespace {

using game::armor;
using game::cargo;
using game::equipment;
using game::fighters;
using game::fuel;
using game::gold;
using game::holds;
using game::hull_colour;
using game::kills;
using game::mines;
using game::scan_on;
using game::sector_mines;
using game::ship_class;
using game::sweep_on;
using game::trap_on;

const std::string kEsc = "\x1b";
const std::string kMainPromptText = "Option (H=help)?";
const std::string kAdvancedPromptText = "Option:?";
// The test ship's name as Info writes it: all 24 characters.
const std::string kShipName = "Test Ship" + std::string(15, ' ');

// ANSI colour indexes of the game's colours on the caller's screen.
constexpr int kBlue = 4;
constexpr int kGreen = 2;
constexpr int kYellow = 3;

class MenusTest : public GameTest {
 protected:
  // Runs Info on its own and returns the lines it sent.
  std::vector<std::string> Info() {
    const std::size_t before = w.caller.bytes.size();
    const game::Step next = game::ShowShipInfo();
    EXPECT_EQ(next.run, &game::MainPrompt);
    return SentLines(w.caller.bytes.substr(before));
  }
  // count rows of the caller's screen from row first on.
  std::vector<std::string> Rows(int first, int count) const {
    std::vector<std::string> rows;
    for (int r = first; r < first + count; ++r) rows.push_back(w.caller.Row(r));
    return rows;
  }
};

// --- The main prompt ---

class UnusedKeysTest : public MenusTest, public ::testing::WithParamInterface<std::vector<std::string>> {};

// Keys that start nothing yet, or nothing at all, only ask again in Green:
// nothing else appears between one prompt and the next.
TEST_P(UnusedKeysTest, OnlyAskAgain) {
  const std::vector<std::string>& answers = GetParam();
  for (const std::string& a : answers) w.Type(a + "\r");
  Play({game::MainPrompt});
  std::vector<std::string> expected;
  for (const std::string& a : answers) expected.push_back(TrimRight(kMainPromptText + " " + a));
  expected.push_back(kMainPromptText);
  EXPECT_EQ(Rows(17, 6), expected);
  EXPECT_EQ(w.caller.ColourAt(17, 1), kGreen);
  EXPECT_EQ(Count(w.caller.bytes, kMainPromptText + " "), 6);
}

INSTANTIATE_TEST_SUITE_P(Answers, UnusedKeysTest,
                         ::testing::Values(std::vector<std::string>{"h", "?", "H", "Help", "-"},
                                           std::vector<std::string>{"", "z", "p", "C", "9"},
                                           std::vector<std::string>{"f", "R", "g", "x", "1"}));

// Redo takes the player state back to the saved record, paints the sector
// number and asks again.
TEST_F(MenusTest, RedoPaintsTheSectorAndAsksAgain) {
  fuel = 1234;  // not saved
  w.Type("d\r");
  Play({game::MainPrompt});
  EXPECT_EQ(fuel, 50000);
  EXPECT_EQ(w.caller.Row(1).substr(7, 2), " 1");
  const std::string& sent = w.caller.bytes;
  EXPECT_LT(sent.rfind(kEsc + "[1;8H"), sent.rfind(kMainPromptText));
  EXPECT_NE(CallerRowOf(kMainPromptText), 0) << "asked again";
}

// --- The menu boxes ---

struct BoxLine {
  int row;
  int colour;
  std::string text;
};

const std::vector<BoxLine> kMainBox = {
    {9, kGreen, "          Menu Choices     "},
    {11, kGreen, "<H>elp    <M>ove    <I>nfo  <F>ighters"},
    {12, kGreen, "<R>eport  <A>ttack  <L>and  <P>ort    "},
    {13, kGreen, "re<D>o    <C>olonize        <Q>uit    "},
    {14, kGreen, std::string(38, ' ')},
    {15, kBlue, "        advanced <O>ptions            "},
};
const std::vector<BoxLine> kAdvancedBox = {
    {9, kBlue, "    Advanced Options      "},
    {11, kBlue, "<G>amble  <S>can    <W>arp  <R>ebel   "},
    {12, kBlue, "s<T>asis  <O>thers  <B>uy fighters    "},
    {13, kBlue, "min<E>s   r<A>mscoop   <P>athfinder   "},
    {14, kBlue, "<V>ampire trap                        "},
    {15, kGreen, "                      return to <M>ain"},
};

// Each line is sent whole at column 1 of its row, and the caller sees it in
// its colour.
void ExpectBox(const CallWorld& w, const std::string& sent, const std::vector<BoxLine>& box) {
  for (const BoxLine& line : box) {
    SCOPED_TRACE("row " + std::to_string(line.row));
    EXPECT_NE(sent.find(kEsc + "[" + std::to_string(line.row) + ";1H" + line.text), std::string::npos);
    EXPECT_EQ(w.caller.Row(line.row), TrimRight(line.text));
    // The colour of the first drawn character, or of the blank line's first cell.
    const auto first = line.text.find_first_not_of(' ');
    const int col = first == std::string::npos ? 1 : static_cast<int>(first) + 1;
    EXPECT_EQ(w.caller.ColourAt(line.row, col), line.colour);
  }
}

TEST_F(MenusTest, MainBoxLinesAndColours) {
  game::DrawMenuBox();
  ExpectBox(w, w.caller.bytes, kMainBox);
  EXPECT_EQ(Count(w.caller.bytes, kEsc + "[10;"), 0) << "row 10 is not written";
}

// O draws the advanced box once; keys without a command (the advanced ones
// not yet among them) ask "Option:? " again in Blue without redrawing it; M
// draws the main box again before the main prompt. Row 10 stays as it was.
TEST_F(MenusTest, AdvancedMenuAsksAgainWithoutRedrawingAndReturnsOnM) {
  cur_row = 10;
  cur_col = 1;
  out_text = "row ten";
  door::PutAt();
  w.Type("O\r").Type("x\r").Type("g\r").Type("\r");
  Play({game::MainPrompt});
  const std::string& sent = w.caller.bytes;
  ExpectBox(w, sent, kAdvancedBox);
  EXPECT_EQ(w.caller.Row(10), "row ten");
  EXPECT_EQ(Rows(17, 5), (std::vector<std::string>{kMainPromptText + " O", kAdvancedPromptText + " x",
                                                   kAdvancedPromptText + " g", kAdvancedPromptText,
                                                   kAdvancedPromptText}));
  EXPECT_EQ(w.caller.ColourAt(18, 1), kBlue);
  // Between the first advanced prompt and the last nothing but prompts and echoes.
  const auto first = sent.find(kAdvancedPromptText);
  const std::string between = sent.substr(first, sent.rfind(kAdvancedPromptText) - first);
  EXPECT_EQ(Count(sent, "Advanced Options"), 1);
  for (int row : {9, 11, 12, 13, 14, 15}) {
    EXPECT_EQ(Count(between, kEsc + "[" + std::to_string(row) + ";1H"), 0) << "row " << row;
  }
}

TEST_F(MenusTest, AdvancedMReturnsToTheMainBoxAndPrompt) {
  w.Type("o\r").Type("m\r");
  Play({game::MainPrompt});
  const std::string& sent = w.caller.bytes;
  ExpectBox(w, sent.substr(sent.find(kAdvancedPromptText)), kMainBox);
  EXPECT_EQ(Rows(17, 3), (std::vector<std::string>{kMainPromptText + " o", kAdvancedPromptText + " m",
                                                   kMainPromptText}));
  EXPECT_EQ(w.caller.ColourAt(19, 1), kGreen);
}

// --- Info ---

TEST_F(MenusTest, InfoForAHeavyCruiserWithAGoldHull) {
  ship_class = 3;
  hull_colour = 5;
  holds = 30;
  cargo(1) = 5;
  cargo(3) = 10;
  fighters = 100;
  armor = 600;
  gold = 5100;
  equipment(7) = 2;
  mines = 3;
  kills = 4;
  w.Type("I\r");
  Play({game::MainPrompt});
  // Line 1 is 81 characters: too wide for a row, it goes on two, broken at
  // the last blank that fits, each in yellow.
  const std::string first = kShipName + "  Class  3 ship (Heavy Cruiser) with a Gold Crystal";
  EXPECT_NE(w.caller.bytes.find(first + "\r\n\r"), std::string::npos);
  EXPECT_EQ(w.caller.bytes.find(first + " hull."), std::string::npos);
  EXPECT_EQ(Rows(17, 6), (std::vector<std::string>{
                             kMainPromptText + " I",
                             first,
                             "hull.",
                             // 15 + 60 + 400 + 50 + 120 - 100 to move; 15 + 60 + 200 to port.
                             "Costs:  545 to move,  275 to port",
                             "Laser Cannon Class:  2   Mines:  3  Your Strength:  95   Total Kills:  4",
                             kMainPromptText,
                         }));
  EXPECT_EQ(w.caller.ColourAt(18, 1), kYellow);
  EXPECT_EQ(w.caller.ColourAt(19, 1), kYellow);
  EXPECT_EQ(w.Local(18), first);
  EXPECT_EQ(w.Local(19), "hull.");
}

TEST_F(MenusTest, InfoNamesEveryClassAndHull) {
  struct Case {
    int16_t ship_class, hull;
    std::string tail;
  };
  const Case cases[] = {
      {1, 0, " 1 ship (Scout)"},         {2, 0, " 2 ship (Light Cruiser)"},
      {3, 0, " 3 ship (Heavy Cruiser)"}, {4, 0, " 4 ship (Battleship)"},
      {5, 0, " 5 ship (Dreadnought)"},   {6, 0, " 6 ship (Ultra-Cruiser)"},
      {7, 0, " 7 ship (Ultra-Cruiser)"}, {1, 1, " 1 ship (Scout) with a Black Crystal hull."},
      {1, 2, " 1 ship (Scout) with a Grey Crystal hull."},
      {1, 3, " 1 ship (Scout) with a Clear Crystal hull."},
      {1, 4, " 1 ship (Scout) with a White Crystal hull."},
      {1, 5, " 1 ship (Scout) with a Gold Crystal hull."},
      {1, 6, " 1 ship (Scout) with a Glowing Crystal hull."},
      {1, 7, " 1 ship (Scout) with a Smoky Crystal hull."},
      {1, 8, " 1 ship (Scout) with a Yellow Crystal hull."},
      {1, 9, " 1 ship (Scout) with a Silver Crystal hull."},
      {1, 10, " 1 ship (Scout) with a Brown Crystal hull."},
      {1, 11, " 1 ship (Scout) with a Orange Crystal hull."},
      {1, 12, " 1 ship (Scout) with a Shining Crystal hull."},
      {1, 13, " 1 ship (Scout)"},  // a colour no hull has: shown as an ordinary hull
      {1, -1, " 1 ship (Scout)"},
  };
  for (const Case& c : cases) {
    ship_class = c.ship_class;
    hull_colour = c.hull;
    const auto lines = Info();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], kShipName + "  Class " + c.tail);
  }
}

// The switch line appears only when something is on, in the order scanner,
// trap, minesweeper; each part keeps its trailing blanks.
TEST_F(MenusTest, InfoSwitchLine) {
  struct Case {
    int16_t scan, trap, sweep;
    std::string line;  // "" = no line
  };
  const Case cases[] = {
      {0, 0, 0, ""},
      {0, 0, 1, "Minesweeper On"},
      {1, 0, 0, "Scanner On   "},
      {0, 1, 0, "Vampire Trap On   "},
      {1, 1, 1, "Scanner On   Vampire Trap On   Minesweeper On"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("switches " + std::to_string(c.scan) + std::to_string(c.trap) + std::to_string(c.sweep));
    scan_on = c.scan;
    trap_on = c.trap;
    sweep_on = c.sweep;
    const auto lines = Info();
    ASSERT_EQ(lines.size(), c.line.empty() ? 3u : 4u);
    EXPECT_EQ(lines[1].substr(0, 7), "Costs: ");
    EXPECT_EQ(lines.back().substr(0, 20), "Laser Cannon Class: ");
    if (!c.line.empty()) {
      EXPECT_EQ(lines[2], c.line);
    }
  }
}

// Strength = INT((gold + 300 x fighters + 100 x armor) / 1000) in single
// precision; damage lowers it, below zero as well.
TEST_F(MenusTest, InfoStrength) {
  struct Case {
    float gold, fighters, armor;
    std::string strength;
  };
  const Case cases[] = {
      {5100, 100, 0, " 35"},
      {5100, 100, -200, " 15"},  // damage
      {0, 0, -500, "-50"},
      {0, 0, -5, "-1"},  // -0.5 rounds down
      {999, 0, 0, " 0"},
      {1000, 0, 0, " 1"},
      // 16999000 + 999 is 17000000 as a single; a double sum would give 16999.
      {16999000, 0, 9.99f, " 17000"},
  };
  for (const Case& c : cases) {
    gold = c.gold;
    fighters = c.fighters;
    armor = c.armor;
    const auto lines = Info();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "Laser Cannon Class:  0   Mines:  0  Your Strength: " + c.strength + "   Total Kills:  0")
        << "gold " << c.gold << " fighters " << c.fighters << " armor " << c.armor;
  }
}

// The port cost knows no hull rule; the move cost has them all.
TEST_F(MenusTest, InfoCostsWithABlackHull) {
  hull_colour = 1;
  sweep_on = 1;
  const auto lines = Info();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Costs:  1420 to move,  260 to port");
}

// --- Quit ---

TEST_F(MenusTest, QuitAnsweredNoChangesNothing) {
  const store::PlayerRecord player = game.ReadPlayer(kSlot);
  const store::SectorRecord here = game.ReadSector(1);
  fuel = 1234;  // changed in memory only: a save would show
  sector_mines = 9;
  w.Type("q\r").Type("n\r").Type("Q\r").Type("\r");
  Play({game::MainPrompt});
  EXPECT_EQ(Rows(17, 5), (std::vector<std::string>{kMainPromptText + " q",
                                                   "Are you sure you want to quit (y/n)? n", kMainPromptText + " Q",
                                                   "Are you sure you want to quit (y/n)?", kMainPromptText}));
  EXPECT_EQ(game.ReadPlayer(kSlot), player);
  EXPECT_EQ(game.ReadSector(1), here);
}

struct QuitCase {
  int16_t sector;
  float fuel;
  bool ends;
};
void PrintTo(const QuitCase& c, std::ostream* os) {
  *os << "sector " << c.sector << ", fuel " << c.fuel << (c.ends ? ": ends" : ": refused");
}

class QuitTest : public MenusTest, public ::testing::WithParamInterface<QuitCase> {};

// At a Class 5 port (sector 7) a ship may leave with at most 1200 grams;
// elsewhere with any amount. Leaving saves both records.
TEST_P(QuitTest, Class5PortRule) {
  const QuitCase c = GetParam();
  sector = c.sector;
  game::LoadSector();
  const store::PlayerRecord player = game.ReadPlayer(kSlot);
  const store::SectorRecord here = game.ReadSector(c.sector);
  fuel = c.fuel;
  sector_mines = 4;
  w.Type("q\r").Type("Yes\r");
  const int status = Play({game::MainPrompt});
  const std::string& sent = w.caller.bytes;
  const auto thanks = sent.find("Thanks for playing Kestrava 5.0");
  if (c.ends) {
    EXPECT_EQ(status, 0);
    ASSERT_NE(thanks, std::string::npos);
    EXPECT_LT(thanks, sent.find("Now Exiting Kestrava..."));
    EXPECT_EQ(sent.find("Please do not end your game"), std::string::npos);
    const store::PlayerRecord saved = game.ReadPlayer(kSlot);
    EXPECT_EQ(saved.fuel, c.fuel);
    EXPECT_EQ(saved.sector, c.sector);
    EXPECT_EQ(game.ReadSector(c.sector).sector_mines, 4);
  } else {
    EXPECT_EQ(thanks, std::string::npos);
    EXPECT_EQ(Rows(17, 4), (std::vector<std::string>{kMainPromptText + " q",
                                                     "Are you sure you want to quit (y/n)? Yes",
                                                     "Please do not end your game at a Class 5 port...",
                                                     kMainPromptText}));
    EXPECT_EQ(game.ReadPlayer(kSlot), player);
    EXPECT_EQ(game.ReadSector(c.sector), here);
  }
}

INSTANTIATE_TEST_SUITE_P(Ports, QuitTest,
                         ::testing::Values(QuitCase{7, 1200, true}, QuitCase{7, 1201, false},
                                           QuitCase{7, 1200.5f, false}, QuitCase{7, 0, true},
                                           QuitCase{2, 50000, true},  // a Class 1 port
                                           QuitCase{1, 50000, true}));

// --- The cost of a move ---

// Each case starts from 30 empty holds, 100 fighters, no armor, an ordinary
// hull and nothing switched on: 60 + 400 + 50 = 510 grams.
TEST_F(MenusTest, MoveCost) {
  struct Case {
    const char* what;
    int16_t hull;
    float armor;
    int16_t sweep, scan;
    float fighters;
    int16_t cargo_each;
    float cost;
  };
  const Case cases[] = {
      {"ordinary", 0, 0, 0, 0, 100, 0, 510},
      {"cargo 4 x 5", 0, 0, 0, 0, 100, 5, 530},
      {"odd fighters round down", 0, 0, 0, 0, 101, 0, 510},
      {"armor 999", 0, 999, 0, 0, 100, 0, 709},
      {"damage rounds down", 0, -3, 0, 0, 100, 0, 509},
      {"minesweeper", 0, 0, 1, 0, 100, 0, 710},
      {"scanner", 0, 0, 0, 1, 100, 0, 660},
      {"both", 0, 0, 1, 1, 100, 0, 860},
      {"Black", 1, 0, 0, 0, 100, 0, 1020},
      {"Black, switches doubled too", 1, 0, 1, 1, 100, 0, 1720},
      {"White", 4, 0, 0, 0, 100, 0, 255},
      {"White rounds down", 4, 0, 0, 0, 102, 0, 255},
      {"White with minesweeper", 4, 0, 1, 0, 100, 0, 355},
      {"Gold, armor 600", 5, 600, 0, 0, 100, 0, 530},
      {"Gold, armor 500", 5, 500, 0, 0, 100, 0, 510},
      {"Gold, armor 300", 5, 300, 0, 0, 100, 0, 510},
      {"Gold, damage", 5, -10, 0, 0, 100, 0, 510},
      {"Gold, armor 499.5 takes both rules", 5, 499.5f, 0, 0, 100, 0, 410},
      {"Gold with switches", 5, 300, 1, 1, 100, 0, 860},
      {"Glowing ignores switches", 6, 0, 1, 1, 100, 0, 510},
      {"other hull", 9, 0, 1, 0, 100, 0, 710},
  };
  for (const Case& c : cases) {
    hull_colour = c.hull;
    armor = c.armor;
    sweep_on = c.sweep;
    scan_on = c.scan;
    fighters = c.fighters;
    holds = 30;
    for (int k = 1; k <= 4; ++k) cargo(k) = c.cargo_each;
    EXPECT_EQ(game::ComputeMoveCost(), c.cost) << c.what;
  }
}

TEST_F(MenusTest, MoveCostBaseIsASixteenBitSum) {
  holds = 16183;  // 32366 + 400 = 32766 still fits
  EXPECT_EQ(game::ComputeMoveCost(), 32816.0f);
  holds = 16184;
  try {
    game::ComputeMoveCost();
    ADD_FAILURE() << "no overflow";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), kOverflow);
  }
}

}  // namespace
}  // namespace kx::testing
