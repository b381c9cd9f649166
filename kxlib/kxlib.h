// What the library kxlib exports to kx50, which loads it at start-up: the two
// operations and the identity of the build it belongs to. Neither operation
// takes arguments or returns anything; all data crosses through the six
// shared blocks (store/shared_blocks.h), and a run-time error the library
// meets is left in DORPCH.library_error for the game to raise again.
#pragma once

#include <cstdint>

#include "kxlib/build_identity.h"
#include "store/shared_blocks.h"

namespace kx::kxlib {

// The build a kxlib belongs to, as the library compiled it. kx50 compares it
// with its own before it calls anything of the library.
struct LibraryIdentity {
  char build[64];             // the build identity, ended by a NUL
  uint32_t block_sizes[6];    // bytes of COLORS, DOORSTUF, STRINGS, GRIDS, GAME, DORPCH
};

// The names of the blocks, in the order of LibraryIdentity::block_sizes.
inline constexpr const char* kBlockNames[6] = {"COLORS", "DOORSTUF", "STRINGS", "GRIDS", "GAME", "DORPCH"};

// The identity of the build this file is compiled in.
inline constexpr LibraryIdentity kThisBuild = {
    KX_BUILD_IDENTITY,
    {sizeof(ColorsBlock), sizeof(DoorStuffBlock), sizeof(StringsBlock), sizeof(GridsBlock),
     sizeof(GameBlock), sizeof(DorpchBlock)}};
static_assert(sizeof(KX_BUILD_IDENTITY) <= sizeof(LibraryIdentity::build));

// The exported names, as looked up in the loaded library.
inline constexpr const char* kIdentitySymbol = "KXLIB_IDENTITY";
inline constexpr const char* kMaintenanceSymbol = "KXMAINT";
inline constexpr const char* kPathFinderSymbol = "PATHFIND";

using Operation = void (*)();

}  // namespace kx::kxlib
