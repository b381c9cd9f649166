// The storage of the six shared blocks. Linked into kx50 (and the tests) only;
// kxlib refers to these symbols and gets kx50's.
#include "store/shared_blocks.h"

#include <cstring>

extern "C" {
kx::ColorsBlock COLORS;
kx::DoorStuffBlock DOORSTUF;
kx::StringsBlock STRINGS;
kx::GridsBlock GRIDS;
kx::GameBlock GAME;
kx::DorpchBlock DORPCH;
}

namespace kx {
namespace {
uint32_t last_connections_version = 0;  // the last number NewConnectionTable gave out
}

void ResetSharedBlocks() {
  COLORS = ColorsBlock{};
  DOORSTUF = DoorStuffBlock{};
  STRINGS = StringsBlock{};
  STRINGS.tab_column = 1;
  STRINGS.cur_row = 1;
  STRINGS.cur_col = 1;
  STRINGS.msg_row = 17;
  STRINGS.minutes_shown = 22222;
  GRIDS = GridsBlock{};
  GRIDS.players_fd = -1;
  GRIDS.galmap_fd = -1;
  std::memset(static_cast<void*>(&GAME), 0, sizeof GAME);  // too big for a temporary
  DORPCH = DorpchBlock{};
}

}  // namespace kx

namespace kx {

void NewConnectionTable() {
  // A number not given out in this process's last 2^32 - 1 loads, and never 0.
  if (++last_connections_version == 0) ++last_connections_version;
  GAME.connections_version = last_connections_version;
}

}  // namespace kx
