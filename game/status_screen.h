// The status screen: rows 1-16 show the sector, the menu, the goods table, the
// gold and a drawing of the ship whose fitted equipment lights up; row 24 the
// minutes left and the title rule. RedrawScreen draws it all; the other
// operations rewrite one part after a value changed.
#pragma once

namespace kx::game {

// Full redraw from the player record as last saved (UnpackPlayer first): both
// screens cleared, the frame, row 24, the values and the menu box; the message
// window starts again at row 17. The goods table and the sector are left blank.
void RedrawScreen();
// The gold field at (1, 65), 14 characters.
void DrawGold();
// Equipment highlights, the armor line, laser shielding, fuel and fighters.
// Fitted equipment is lit up in its colour; nothing is put back to yellow.
void DrawShipPanel();
// Holds and the four cargo kinds, 4 characters each from column 64.
void DrawHoldsPanel();
// The goods table (rows 1-5 of the right half) in its port, planet and
// neutral forms, for the sector loaded.
void DrawPortPanel();
void DrawPlanetPanel();
void ClearGoodsPanel();

// Where the sector panel writes path j (1..6) on row 2: fields of 5 columns
// from column 10 after "Paths to:"; in galaxies of 10000 sectors and more,
// whose numbers have five digits, fields of 6 columns from column 4 after the
// shorter label "To:". Either way the last field ends at column 39.
struct PathField {
  int col;
  int width;
};
PathField PathFieldOf(int j);

}  // namespace kx::game
