// The status screen: the frame of rows 1-16 and 24 and the value fields written
// into it. Line and corner characters are PC character set bytes, sent to the
// caller as they are.
#include "game/status_screen.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>

#include "door/door.h"
#include "game/game_state.h"
#include "game/goods.h"
#include "game/menus.h"
#include "store/numbers.h"
#include "store/shared_blocks.h"

namespace kx::game {
namespace {

using door::Colour;

constexpr int kFrameWidth = 78;        // every frame row, from column 1
constexpr int kClearRows = 23;         // the local console rows blanked by a redraw
constexpr int kClearColumns = 79;
constexpr int16_t kShowMinutesNext = 22222;  // minutes_shown: write the counter on the next call

// PC character set bytes of the drawing.
constexpr char kVert = '\xB3';        // │
constexpr char kHoriz = '\xC4';       // ─
constexpr char kDoubleHoriz = '\xCD'; // ═

constexpr int kWidePathsSectors = 10000;  // galaxies from this size have five-digit paths
constexpr int kHoldsWidth = 4;            // holds and cargo: columns 64-67

// A piece of a frame row: text starting at a column.
struct Piece {
  int col;
  std::string_view text;
};

// A 78-character frame row of blanks with the pieces laid over it.
std::string FrameRow(std::initializer_list<Piece> pieces) {
  std::string row(kFrameWidth, ' ');
  for (const Piece& p : pieces) row.replace(static_cast<std::size_t>(p.col - 1), p.text.size(), p.text);
  return row;
}

std::string Repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// Rows 1-16 of the frame, in order.
std::string Frame(int row) {
  const std::string vert(1, kVert);
  switch (row) {
    case 1: return FrameRow({{1, "Sector"}, {40, "\xB3 Port/Planet Info"}, {60, "Gold:"}});
    case 2:
      return FrameRow({{1, sector_count >= kWidePathsSectors ? "To:" : "Paths to:"}, {40, vert}, {54, "holds of food"}, {74, "($"}, {78, ")"}});
    case 3: return FrameRow({{40, vert}, {54, "holds of minerals"}, {74, "($"}, {78, ")"}});
    case 4: return FrameRow({{40, vert}, {54, "holds of electronics($"}, {78, ")"}});
    case 5: return FrameRow({{40, vert}, {54, "holds of computers"}, {74, "($"}, {78, ")"}});
    case 6: return FrameRow({{40, vert + Repeat(kHoriz, 38)}});
    case 7: return FrameRow({{40, vert}, {57, "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF"}, {77, "\xBB"}});
    case 8:
      return FrameRow({{1, Repeat(kHoriz, 39) + "\xB3\xDA\xC4\xC4\xC4\xC4\xC4\xBFStas Genr\xB3Holds:"},
                       {68, "\xB3MineSwp \xC8\xBB"}});
    case 9:
      return FrameRow({{40, "\xB3\xB3"},
                       {47, "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4 Food:"},
                       {68, "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF \xBA"}});
    case 10:
      return FrameRow({{40, "\xB3\xB3Warp \xB3Vamp Trap\xB3"}, {60, "Min:"}, {68, "\xB3Scanner\xC6\xCD\xCD"}});
    case 11:
      return FrameRow({{40, "\xB3\xB3Gener\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4 Elec:"},
                       {68, "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9 \xBA"}});
    case 12:
      return FrameRow({{40, "\xB3\xC0\xC4\xC4\xC4\xC4\xC4\xD9Stas Disr\xB3 Comp:"}, {68, "\xB3MineDis \xC9\xBC"}});
    case 13: return FrameRow({{40, vert}, {57, "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9"}, {77, "\xBC"}});
    case 14: return FrameRow({{40, vert + "Armor:"}, {58, "Laser Shield:"}});
    case 15: return FrameRow({{40, vert + "Fuel:"}, {58, "Fighters:"}});
    default: return Repeat(kHoriz, kFrameWidth);  // row 16
  }
}

// Row 24: the title rule; the minutes-left counter goes over columns 1-4.
std::string TitleRule() {
  std::string rule = "     minutes left  " + Repeat(kDoubleHoriz, 9) + " Kestrava 5.0 ";
  rule.resize(77, kDoubleHoriz);  // up to and including column 77
  return rule;
}

// Writes text at (row, col) in the colour selected.
void WriteAt(int row, int col, std::string_view text) {
  cur_row = static_cast<int16_t>(row);
  cur_col = static_cast<int16_t>(col);
  out_text = text;
  door::PutAt();
}

void WriteAt(Colour colour, int row, int col, std::string_view text) {
  door::SetColour(colour);
  WriteAt(row, col, text);
}

// A number as the game writes it, padded with spaces or cut to width.
std::string Field(double x, std::size_t width) {
  std::string text = NumText(x);
  text.resize(width, ' ');
  return text;
}

// A number as the game writes it, without the blank before a positive value.
std::string Bare(double x) {
  std::string text = NumText(x);
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  return text;
}

// The armor line at (14, 41): the armor left, or the hull damage in red.
void DrawArmorLine() {
  if (armor >= 0) {
    WriteAt(14, 41, "Armor: " + Field(armor, 9));
    return;
  }
  const double damage = -static_cast<double>(armor);  // tenths of a percent
  const double tenths = std::fmod(Int(damage), 10.0);
  WriteAt(Colour::kRed, 14, 41, "Damage:" + Bare(Int(damage / 10)) + "." + Bare(tenths) + "%   ");
}

// The fitted equipment lit up over the frame labels, in the order of the
// equipment slots.
void DrawEquipment() {
  const int scanner_level = equipment(1);
  if (scanner_level >= 1 && scanner_level <= 3) {
    constexpr Colour kScannerColour[3] = {Colour::kGreen, Colour::kCyan, Colour::kRed};
    WriteAt(kScannerColour[scanner_level - 1], 10, 69, "Scanner");
  }

  const int stasis_gear = equipment(2);
  if (stasis_gear == 1) WriteAt(Colour::kGreen, 8, 48, "Stas Genr");
  if (stasis_gear == 2) WriteAt(Colour::kCyan, 8, 48, "StG/Ramsc");

  const int trap_gear = equipment(3);  // 2 = trap full, 3 = trap empty
  if (trap_gear != 0) WriteAt(Colour::kGreen, 12, 48, "Stas Disr");
  if (trap_gear == 2) WriteAt(Colour::kWhite, 10, 48, "Vamp Trap");
  if (trap_gear == 3) WriteAt(Colour::kMagenta, 10, 48, "Vamp Trap");

  const int warp_level = equipment(4);
  if (warp_level != 0) {
    WriteAt(Colour::kGreen, 10, 42, "Warp");
    WriteAt(Colour::kGreen, 11, 42, "Gener");
  }
  if (warp_level == 2) WriteAt(Colour::kGreen, 9, 42, "Mega-");
  if (warp_level == 3) WriteAt(Colour::kGreen, 9, 42, "Ultra");

  const int mine_gear = equipment(5);
  if (mine_gear != 0) WriteAt(Colour::kGreen, 12, 69, "MineDis");
  if (mine_gear == 2) WriteAt(Colour::kGreen, 8, 69, "MineSwp");

  if (equipment(6) != 0) {  // cloak: the double line around the ship's right side
    WriteAt(Colour::kRed, 7, 77, "\xBB");
    WriteAt(Colour::kRed, 8, 77, "\xC8\xBB");
    WriteAt(Colour::kRed, 9, 77, " \xBA");
    WriteAt(Colour::kRed, 11, 77, " \xBA");
    WriteAt(Colour::kRed, 12, 77, "\xC9\xBC");
    WriteAt(Colour::kRed, 13, 77, "\xBC");
  }

  if (equipment(7) != 0) WriteAt(Colour::kGreen, 10, 77, "\xCD\xCD");  // laser cannon
}

}  // namespace

void RedrawScreen() {
  // 1. The player state as last saved.
  UnpackPlayer();

  // 2. Clear both screens: the caller's with home and erase, the sysop's rows
  //    1-23 with blanks.
  colour_seq += "\x1B[H\x1B[2J";
  WriteAt(1, 1, "");
  door::Console& console = door::LocalConsole();
  for (int r = 1; r <= kClearRows; ++r) {
    console.MoveTo(r, 1);
    console.Print(std::string(kClearColumns, ' '));
  }

  // 3. The frame.
  for (int r = 1; r <= 16; ++r) WriteAt(Colour::kYellow, r, 1, Frame(r));

  // 4. The message window starts again at its top; the minutes counter is
  //    written afresh by the next prompt.
  msg_row = 17;
  STRINGS.minutes_shown = kShowMinutesNext;
  WriteAt(Colour::kWhite, 24, 1, TitleRule());

  // 5. The values.
  DrawGold();
  DrawMenuBox();
  DrawShipPanel();
  DrawHoldsPanel();
}

void DrawGold() { WriteAt(1, 65, Field(gold, 14)); }

void DrawShipPanel() {
  DrawEquipment();
  door::SetColour(Colour::kYellow);
  DrawArmorLine();
  WriteAt(14, 72, Field(laser_shield, 7));
  WriteAt(15, 47, Field(fuel, 9));
  WriteAt(15, 68, Field(fighters, 9));
}

void DrawHoldsPanel() {
  door::SetColour(Colour::kYellow);
  WriteAt(8, 64, Field(holds, kHoldsWidth));
  for (int k = 1; k <= 4; ++k) WriteAt(8 + k, 64, Field(cargo(k), kHoldsWidth));
}

PathField PathFieldOf(int j) {
  if (sector_count >= kWidePathsSectors) return {4 + 6 * (j - 1), 6};
  return {5 + 5 * j, 5};
}

void DrawPortPanel() {
  WriteAt(Colour::kGreen, 1, 42, "Port");
  WriteAt(Colour::kYellow, 1, 47, "Planet");
  for (int k = 1; k <= 4; ++k) {
    const bool sold_here = port_class == k;
    WriteAt(k + 1, 41, (sold_here ? "Sell  " : "Buying") + Field(port_goods(k), 6));
    // The kind the port sells costs its base price; the others fetch double.
    const int price = BasePrice(k) * (sold_here ? 1 : 2);
    WriteAt(k + 1, 76, Bare(price));
  }
}

void DrawPlanetPanel() {
  WriteAt(Colour::kYellow, 1, 42, "Port");
  WriteAt(Colour::kGreen, 1, 47, "Planet");
  for (int k = 1; k <= 4; ++k) {
    std::string goods = Bare(planet_goods(k));
    goods.resize(3, ' ');
    WriteAt(k + 1, 41, std::string(10, ' ') + goods);
    WriteAt(k + 1, 76, "  ");
  }
}

// Blanks every value cell: columns 41-53, as wide as the planet form writes,
// so no digit of a planet's or a port's goods is left behind.
void ClearGoodsPanel() {
  WriteAt(Colour::kYellow, 1, 42, "Port/Planet");
  for (int k = 1; k <= 4; ++k) {
    WriteAt(k + 1, 41, std::string(13, ' '));
    WriteAt(k + 1, 76, "  ");
  }
}

}  // namespace kx::game
