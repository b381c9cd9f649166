// The path finder (PATHFIND): the shortest route of two to eight jumps along
// the sector connections from the ship's sector to a target sector.
#pragma once

namespace kx::kxlib {

// Reads DORPCH.sector (the start S), DORPCH.target_sector (T),
// DORPCH.sector_count and GAME.connections; writes GAME.path (the sectors
// after S, ending with T; unused entries 0, all 0 when no route was found)
// and STRINGS.out_text ("Path found:  12- 5- 33- 40" or
// "Beyond current range..").
//
// The route is the first walk of the fewest jumps (2 to 8) in the order of
// the connection positions, the first jump varying slowest, where a walk
// never follows a sector's entry for itself and never jumps straight back to
// the sector it just left. A connection entry outside 1..sector_count counts
// as no connection, like the sector's own number. Touches no file and
// allocates nothing; not for use from two threads at once.
//
// The search runs from both ends over an index of the table, built on the
// first call after NewConnectionTable() (store/shared_blocks.h) announced a
// new table, and on every call while GAME.connections_version is 0.
void FindPath();

}  // namespace kx::kxlib
