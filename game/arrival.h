// Arriving in a sector: the effects of signing on, the sector's gravitic
// mines, the challenge of another player's sector fighters, and the sector
// panel with the minesweeper's and the scanner's reports.
#pragma once

#include "game/step_loop.h"

namespace kx::game {

// Once a game, after the status screen: absolute sector and devices, the
// vortex drawn, the crystal hull's effects, the Imperial escort's growth;
// a game whose sector 1 has no free place ends here. Then the arrival.
Step SignOnArrival();
// The arrival: the mines strike, then the sector fighters.
Step ArriveInSector();
// The arrival without the mines: another player's fighters that challenge
// start the encounter; otherwise the sector is described.
Step MeetSectorFighters();
// Reads the names of the sector fighters' owner into fighter_owner_name and
// fighter_owner_ship (blanks for an owner no record has).
void ReadFighterOwner();
// Paints the sector panel, reports mines and fighters next door when the
// gear is switched on, then the main prompt.
Step DescribeSector();

// Clears the sector fighter group once no fighter of it is left.
void ClearEmptyGroup();
// Entry j (1..6) of the ship's sector's paths as the sector panel shows it:
// the connection table's entry, 0 for one outside the galaxy.
int PathEntry(int j);
// The neighbour along path j (1..6) of the ship's sector; 0 for no
// connection (0, an entry outside the galaxy, or the sector's own number,
// with which galcon.fil marks a missing path).
int Neighbour(int j);

}  // namespace kx::game
