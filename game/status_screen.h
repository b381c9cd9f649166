// The status screen: rows 1-16 show the sector, the menu, the goods table, the
// gold and a drawing of the ship whose fitted equipment lights up; row 24 the
// minutes left and the title rule. RedrawScreen draws it all; the other
// operations rewrite one part after a value changed.
#pragma once

namespace kx::game {

// Full redraw from the player record as last saved (UnpackPlayer first).
void RedrawScreen();
// The gold field.
void DrawGold();
// Equipment highlights, the armor line, laser shielding, fuel and fighters.
void DrawShipPanel();
// Holds and cargo.
void DrawHoldsPanel();
// The goods table in its port, planet and neutral forms.
void DrawPortPanel();
void DrawPlanetPanel();
void ClearGoodsPanel();

}  // namespace kx::game
