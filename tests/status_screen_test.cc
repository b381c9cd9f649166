// The status screen on the caller's terminal and the sysop's screen: the frame,
// the value fields, the equipment highlights and the three goods-table forms.
//
// The caller's terminal emulator does not show PC character set drawing bytes
// as their characters (it drops their high bit), so drawing characters are
// checked byte for byte on the sysop's screen, which holds PC character set
// bytes, and in the bytes sent to the caller; on the caller's screen they are
// only required to be there (non-blank).
#include "game/status_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/arrival.h"
#include "tests/game_fixture.h"

namespace kx::testing {
namespace {

using door::Colour;

// The frame as the game draws it, one 78-character row each (rows 1-16).
const char* const kFrame[16] = {
    "Sector                                 │ Port/Planet Info  Gold:              ",
    "Paths to:                              │             holds of food       ($  )",
    "                                       │             holds of minerals   ($  )",
    "                                       │             holds of electronics($  )",
    "                                       │             holds of computers  ($  )",
    "                                       │──────────────────────────────────────",
    "                                       │                ┌──────────┐        ╗ ",
    "───────────────────────────────────────│┌─────┐Stas Genr│Holds:    │MineSwp ╚╗",
    "                                       ││     ├─────────┤ Food:    ├───────┐ ║",
    "                                       ││Warp │Vamp Trap│  Min:    │Scanner╞══",
    "                                       ││Gener├─────────┤ Elec:    ├───────┘ ║",
    "                                       │└─────┘Stas Disr│ Comp:    │MineDis ╔╝",
    "                                       │                └──────────┘        ╝ ",
    "                                       │Armor:           Laser Shield:        ",
    "                                       │Fuel:            Fighters:            ",
    "──────────────────────────────────────────────────────────────────────────────",
};

// A new player's screen (gold 5100, 30 holds, no cargo, armor 0, no laser
// shielding, 50000 fuel, 100 fighters), trailing blanks removed.
const char* const kNewPlayer[16] = {
    "Sector                                 │ Port/Planet Info  Gold: 5100",
    "Paths to:                              │             holds of food       ($  )",
    "                                       │             holds of minerals   ($  )",
    "                                       │             holds of electronics($  )",
    "                                       │             holds of computers  ($  )",
    "                                       │──────────────────────────────────────",
    "                                       │                ┌──────────┐        ╗",
    "───────────────────────────────────────│┌─────┐Stas Genr│Holds: 30 │MineSwp ╚╗",
    "                                       ││     ├─────────┤ Food: 0  ├───────┐ ║",
    "                                       ││Warp │Vamp Trap│  Min: 0  │Scanner╞══",
    "                                       ││Gener├─────────┤ Elec: 0  ├───────┘ ║",
    "                                       │└─────┘Stas Disr│ Comp: 0  │MineDis ╔╝",
    "                                       │                └──────────┘        ╝",
    "                                       │Armor:  0        Laser Shield:  0",
    "                                       │Fuel:  50000     Fighters:  100",
    "──────────────────────────────────────────────────────────────────────────────",
};

const char* const kTitleRule =
    "     minutes left  ═════════ Kestrava 5.0 ═══════════════════════════════════";

// Rows whose columns 1-38 hold the menu box, which another unit draws.
bool MenuRow(int r) { return r == 9 || (r >= 11 && r <= 15); }

// The drawing characters of the screen and their PC character set bytes.
struct Drawing {
  std::string_view utf8;
  uint8_t pc;
};
constexpr Drawing kDrawing[] = {
    {"│", 179}, {"─", 196}, {"┌", 218}, {"┐", 191}, {"└", 192}, {"┘", 217}, {"├", 195}, {"┤", 180},
    {"╗", 187}, {"╚", 200}, {"║", 186}, {"╞", 198}, {"═", 205}, {"╔", 201}, {"╝", 188},
};

// Text written with drawing characters, as the PC character set bytes sent.
std::string Pc(std::string_view utf8) {
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size();) {
    if (static_cast<uint8_t>(utf8[i]) < 128) {
      bytes += utf8[i++];
      continue;
    }
    const Drawing* found = nullptr;
    for (const Drawing& d : kDrawing) {
      if (utf8.substr(i, d.utf8.size()) == d.utf8) found = &d;
    }
    if (found == nullptr) {
      ADD_FAILURE() << "not a drawing character at " << i << " of " << utf8;
      return bytes;
    }
    bytes += static_cast<char>(found->pc);
    i += found->utf8.size();
  }
  return bytes;
}

struct Shade {
  int ansi;   // caller's terminal: ANSI colour index, bold
  int local;  // sysop's screen: foreground
};
Shade ShadeOf(Colour colour) {
  constexpr Shade kShades[] = {{4, 9}, {2, 10}, {6, 11}, {1, 12}, {5, 13}, {3, 14}, {7, 15}};
  return kShades[static_cast<int>(colour)];
}

class StatusScreenTest : public GameTest {
 protected:
  // n cells of the sysop's screen from (r, c), as PC character set bytes.
  std::string LocalCells(int r, int c, int n) const {
    return w.console.RowBytes(r).substr(static_cast<std::size_t>(c - 1), static_cast<std::size_t>(n));
  }
  // n cells of the caller's screen from (r, c).
  std::string CallerCells(int r, int c, int n) const {
    std::string row = w.caller.Row(r);
    row.resize(80, ' ');
    return row.substr(static_cast<std::size_t>(c - 1), static_cast<std::size_t>(n));
  }
  // Expects the caller's screen to show pc (PC character set bytes) from
  // (r, c): text as it is, a drawing character as any visible mark ("#").
  void ExpectCallerShows(int r, int c, const std::string& pc) const {
    std::string want = pc, seen = CallerCells(r, c, static_cast<int>(pc.size()));
    for (std::size_t i = 0; i < pc.size(); ++i) {
      if (static_cast<uint8_t>(pc[i]) < 128) continue;
      want[i] = '#';
      if (seen[i] != ' ') seen[i] = '#';
    }
    EXPECT_EQ(seen, want) << "caller's row " << r << " from column " << c;
  }
  // Expects both screens to show utf8 from (r, c).
  void ExpectShows(int r, int c, std::string_view utf8) const {
    const std::string pc = Pc(utf8);
    EXPECT_EQ(LocalCells(r, c, static_cast<int>(pc.size())), pc) << "sysop's row " << r << " from column " << c;
    ExpectCallerShows(r, c, pc);
  }
  // Expects the cell (r, c) in colour on both screens.
  void ExpectColour(int r, int c, Colour colour) const {
    const Shade shade = ShadeOf(colour);
    EXPECT_EQ(w.caller.ColourAt(r, c), shade.ansi) << "caller's (" << r << ", " << c << ")";
    EXPECT_TRUE(w.caller.BoldAt(r, c)) << "caller's (" << r << ", " << c << ")";
    EXPECT_EQ(w.console.At(r, c).colour, shade.local) << "sysop's (" << r << ", " << c << ")";
  }
  void ExpectColour(int r, int c, int n, Colour colour) const {
    for (int i = 0; i < n; ++i) ExpectColour(r, c + i, colour);
  }
};

TEST_F(StatusScreenTest, ANewPlayersScreenShowsTheValuesAndEveryLabelInYellow) {
  game::RedrawScreen();
  for (int r = 1; r <= 16; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    std::string want = Pc(kNewPlayer[r - 1]);
    const int from = MenuRow(r) ? 40 : 1;
    want.resize(80, ' ');
    want = want.substr(static_cast<std::size_t>(from - 1));
    ExpectCallerShows(r, from, want);
    EXPECT_EQ(LocalCells(r, from, 81 - from), want);
    for (int c = from; c <= 78; ++c) {
      if (want[static_cast<std::size_t>(c - from)] != ' ') ExpectColour(r, c, Colour::kYellow);
    }
  }
}

TEST_F(StatusScreenTest, TheFrameReachesTheCallerAsPcCharacterSetBytesInYellow) {
  game::RedrawScreen();
  const std::string& sent = w.caller.bytes;
  for (int r = 1; r <= 16; ++r) {
    const std::string row = "\x1b[1;33;40m\x1b[" + std::to_string(r) + ";1H" + Pc(kFrame[r - 1]);
    EXPECT_NE(sent.find(row), std::string::npos) << "frame row " << r << " as sent";
  }
  EXPECT_EQ(sent.find("\xe2\x94"), std::string::npos) << "no UTF-8 box drawing reaches the caller";
}

TEST_F(StatusScreenTest, RedrawClearsBothScreensDrawsRow24AndRestartsTheMessageWindow) {
  msg_row = 19;
  out_text = "an old message";
  door::ShowMessage();
  w.console.MoveTo(25, 1);
  w.console.Print("sysop's status line");
  door::ShowMinutesLeft();  // the counter is up to date: the next prompt would not write it
  ASSERT_EQ(w.caller.Row(19), "an old message");

  game::RedrawScreen();
  EXPECT_NE(w.caller.bytes.find("\x1b[H\x1b[2J\x1b[1;1H"), std::string::npos);
  EXPECT_EQ(msg_row, 17);
  for (int r = 17; r <= 23; ++r) {
    EXPECT_EQ(w.caller.Row(r), "") << "caller's row " << r;
    EXPECT_EQ(w.Local(r), "") << "sysop's row " << r;
  }
  EXPECT_EQ(w.Local(25), "sysop's status line") << "row 25 is the sysop's own";
  ExpectShows(24, 1, kTitleRule);
  EXPECT_EQ(w.caller.Row(24).size(), 77u);
  ExpectColour(24, 6, 12, Colour::kWhite);  // minutes left
  ExpectColour(24, 20, 9, Colour::kWhite);
  ExpectColour(24, 77, Colour::kWhite);

  w.Type("x\r");
  out_text = "Option? ";
  door::AskLine();
  EXPECT_EQ(w.caller.Row(17), "Option? x");
  EXPECT_EQ(w.Local(17), "Option? x");
  EXPECT_EQ(msg_row, 18);
  EXPECT_EQ(CallerCells(24, 1, 17), " 60  minutes left") << "the counter is written again";
  EXPECT_EQ(LocalCells(24, 1, 17), " 60  minutes left");
}

TEST_F(StatusScreenTest, GoldComesFromTheSavedRecordInExponentFormWithinItsField) {
  game::gold = 12345678;
  game::SavePlayer();
  game::gold = 1;  // not saved: the redraw shows the record
  game::RedrawScreen();
  EXPECT_EQ(game::gold, 12345678);
  ExpectShows(1, 60, "Gold: 1.234568E+07 ");
  EXPECT_EQ(w.caller.Row(1).size(), 77u) << "the 14-character field ends in column 78";
  ExpectColour(1, 66, 12, Colour::kYellow);

  game::gold = 5;
  game::DrawGold();
  ExpectShows(1, 60, "Gold: 5            ");
}

TEST_F(StatusScreenTest, ArmorLineShowsDamageInRedAndArmorInYellow) {
  struct Case {
    float armor;
    const char* text;  // from (14, 41)
    Colour colour;
  };
  const Case cases[] = {
      {-150, "Damage:15.0%   ", Colour::kRed},  {-5, "Damage:0.5%   ", Colour::kRed},
      {-153.7f, "Damage:15.3%   ", Colour::kRed}, {-999, "Damage:99.9%   ", Colour::kRed},
      {250, "Armor:  250     ", Colour::kYellow}, {1234567890.0f, "Armor:  1.234568", Colour::kYellow},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    game::RedrawScreen();  // "Armor:  0" from the record
    game::armor = k.armor;
    game::DrawShipPanel();
    const std::string text = k.text;
    std::string row = "│" + text;
    row.resize(row.size() + 17 - text.size(), ' ');  // up to column 57
    ExpectShows(14, 40, row + "Laser Shield:  0");
    ExpectColour(14, 41, static_cast<int>(text.size()), k.colour);
    ExpectColour(14, 58, Colour::kYellow);
    ExpectColour(14, 73, Colour::kYellow);
    ExpectColour(15, 48, Colour::kYellow);
  }
}

TEST_F(StatusScreenTest, ValueFieldsArePaddedOrCutOnTheRight) {
  game::RedrawScreen();
  game::fuel = 123456789;
  game::fighters = -3;
  game::laser_shield = 1234567;
  game::holds = 1000;
  game::cargo(1) = 5;
  game::cargo(4) = -7;
  game::DrawShipPanel();
  game::DrawHoldsPanel();
  ExpectShows(15, 40, "│Fuel:  1.234568  Fighters: -3       ");
  ExpectShows(14, 58, "Laser Shield:  123456");
  ExpectShows(8, 57, "│Holds: 100│");  // four columns before the frame
  ExpectShows(9, 59, "Food: 5  ├");
  ExpectShows(10, 60, "Min: 0  │");
  ExpectShows(12, 59, "Comp:-7  │");
}

// Holds and cargo of three digits fill columns 64-67 and meet the frame.
TEST_F(StatusScreenTest, HoldsAndCargoOfThreeDigitsAreShownInFull) {
  game::RedrawScreen();
  game::holds = 120;
  game::cargo(1) = 100;
  game::cargo(2) = 160;
  game::cargo(3) = 999;
  game::cargo(4) = 5;
  game::DrawHoldsPanel();
  ExpectShows(8, 57, "│Holds: 120│MineSwp");
  ExpectShows(9, 57, "┤ Food: 100├───");
  ExpectShows(10, 57, "│  Min: 160│Scanner");
  ExpectShows(11, 57, "┤ Elec: 999├───");
  ExpectShows(12, 57, "│ Comp: 5  │MineDis");
  // Fewer digits later leave nothing of the longer numbers behind.
  game::holds = 30;
  game::cargo(3) = 0;
  game::DrawHoldsPanel();
  ExpectShows(8, 57, "│Holds: 30 │");
  ExpectShows(11, 57, "┤ Elec: 0  ├");
}

// The sector panel's six paths on row 2 under the frame: every number in full
// and the frame's "│" at column 40 kept, for galaxies of every size; a
// description after one with longer numbers leaves nothing of them behind.
TEST_F(StatusScreenTest, PathsAreShownInFullWithinTheFrame) {
  struct Case {
    int16_t sectors;
    std::vector<int16_t> paths;
    const char* row;
  };
  const std::vector<Case> cases = {
      {10, {2, 3, 4, 1, 9, 10}, "Paths to: 2    3    4    1    9    10  │"},
      {999, {999, 100, 12, 7, 1, 998}, "Paths to: 999  100  12   7    1    998 │"},
      {9999, {1000, 9999, 5000, 12, 7, 1234}, "Paths to: 1000 9999 5000 12   7    1234│"},
      {10000, {10000, 9999, 1, 12, 7, 123}, "To: 10000 9999  1     12    7     123  │"},
      {32767, {32767, 10000, 1, 99, 12345, 20000}, "To: 32767 10000 1     99    12345 20000│"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.sectors << " sectors");
    sector_count = c.sectors;
    game::RedrawScreen();
    for (int j = 1; j <= 6; ++j) connections(1)(j) = c.sectors;  // the longest numbers first
    game::DescribeSector();
    for (int j = 1; j <= 6; ++j) connections(1)(j) = c.paths[static_cast<std::size_t>(j - 1)];
    game::DescribeSector();
    ExpectShows(2, 1, c.row);
    EXPECT_EQ(LocalCells(2, 41, 13), std::string(13, ' ')) << "the goods table's cells untouched";
  }
}

TEST_F(StatusScreenTest, EquipmentLightsUpOnlyForItsLevels) {
  struct Lit {
    int row, col;
    const char* text;
    Colour colour;
  };
  struct Case {
    int slot, level;
    std::vector<Lit> lit;
  };
  const Colour kG = Colour::kGreen;
  const std::vector<Case> cases = {
      {1, 1, {{10, 69, "Scanner", kG}}},
      {1, 2, {{10, 69, "Scanner", Colour::kCyan}}},
      {1, 3, {{10, 69, "Scanner", Colour::kRed}}},
      {1, 4, {}},
      {2, 1, {{8, 48, "Stas Genr", kG}}},
      {2, 2, {{8, 48, "StG/Ramsc", Colour::kCyan}}},
      {2, 3, {}},
      {3, 1, {{12, 48, "Stas Disr", kG}}},
      {3, 2, {{12, 48, "Stas Disr", kG}, {10, 48, "Vamp Trap", Colour::kWhite}}},
      {3, 3, {{12, 48, "Stas Disr", kG}, {10, 48, "Vamp Trap", Colour::kMagenta}}},
      {4, 1, {{10, 42, "Warp", kG}, {11, 42, "Gener", kG}}},
      {4, 2, {{10, 42, "Warp", kG}, {11, 42, "Gener", kG}, {9, 42, "Mega-", kG}}},
      {4, 3, {{10, 42, "Warp", kG}, {11, 42, "Gener", kG}, {9, 42, "Ultra", kG}}},
      {5, 1, {{12, 69, "MineDis", kG}}},
      {5, 2, {{12, 69, "MineDis", kG}, {8, 69, "MineSwp", kG}}},
      {6, 1,
       {{7, 77, "╗", Colour::kRed},
        {8, 77, "╚╗", Colour::kRed},
        {9, 77, " ║", Colour::kRed},
        {11, 77, " ║", Colour::kRed},
        {12, 77, "╔╝", Colour::kRed},
        {13, 77, "╝", Colour::kRed}}},
      {7, 1, {{10, 77, "══", kG}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("equipment(" + std::to_string(k.slot) + ") = " + std::to_string(k.level));
    game::RedrawScreen();  // no equipment in the record: all yellow
    game::equipment(k.slot) = static_cast<int16_t>(k.level);
    game::DrawShipPanel();
    bool lit_cell[17][81] = {};
    for (const Lit& l : k.lit) {
      const std::string pc = Pc(l.text);
      ExpectShows(l.row, l.col, l.text);
      ExpectColour(l.row, l.col, static_cast<int>(pc.size()), l.colour);
      for (std::size_t i = 0; i < pc.size(); ++i) lit_cell[l.row][l.col + static_cast<int>(i)] = true;
    }
    for (int r = 7; r <= 15; ++r) {
      for (int c = 40; c <= 78; ++c) {
        if (!lit_cell[r][c] && w.console.At(r, c).ch != ' ') ExpectColour(r, c, Colour::kYellow);
      }
    }
  }
}

TEST_F(StatusScreenTest, GoodsTableInItsPortPlanetAndNeutralForms) {
  game::RedrawScreen();
  const auto expect_neutral = [&] {
    ExpectShows(1, 40, "│ Port/Planet Info");
    ExpectColour(1, 42, 11, Colour::kYellow);
  };

  sector = 3;  // Class 2: sells minerals
  game::LoadSector();
  game::DrawPortPanel();
  ExpectShows(1, 40, "│ Port/Planet Info");
  ExpectColour(1, 42, 4, Colour::kGreen);
  ExpectColour(1, 46, 7, Colour::kYellow);
  ExpectShows(2, 40, "│Buying 70    holds of food       ($16)");
  ExpectShows(3, 40, "│Sell   140   holds of minerals   ($13)");
  ExpectShows(4, 40, "│Buying 210   holds of electronics($36)");
  ExpectShows(5, 40, "│Buying 280   holds of computers  ($46)");
  ExpectColour(2, 41, 12, Colour::kYellow);
  ExpectColour(3, 76, 2, Colour::kYellow);

  game::ClearGoodsPanel();  // leaving the port: the frame as it was
  expect_neutral();
  for (int r = 2; r <= 5; ++r) ExpectShows(r, 40, std::string(kNewPlayer[r - 1]).substr(39));

  sector = 6;  // a planet: goods 50 40 30 20
  game::LoadSector();
  game::planet_goods(4) = 1234;
  game::DrawPlanetPanel();
  ExpectShows(1, 40, "│ Port/Planet Info");
  ExpectColour(1, 42, 5, Colour::kYellow);
  ExpectColour(1, 47, 6, Colour::kGreen);
  ExpectShows(2, 40, "│          50 holds of food       ($  )");
  ExpectShows(3, 40, "│          40 holds of minerals   ($  )");
  ExpectShows(4, 40, "│          30 holds of electronics($  )");
  ExpectShows(5, 40, "│          123holds of computers  ($  )");
  ExpectColour(2, 51, 2, Colour::kYellow);

  game::ClearGoodsPanel();  // every value cell blank again, up to column 53
  expect_neutral();
  for (int r = 2; r <= 5; ++r) ExpectShows(r, 40, std::string(kNewPlayer[r - 1]).substr(39));
}

}  // namespace
}  // namespace kx::testing
