// The path finder as it was before the search from both ends, for the
// benchmark's comparison only: same inputs and outputs as kxlib's FindPath.
#pragma once

namespace kx::bench {

// Reads DORPCH.sector, DORPCH.target_sector, DORPCH.sector_count and
// GAME.connections; writes GAME.path and STRINGS.out_text.
void FindPathBefore();

}  // namespace kx::bench
