# The contract between kx50 and the library it loads at start-up, kxlib:
#
# - one build identity per build folder, stamped into the program and the
#   library alike (the interface target kxidentity carries the generated
#   header kxlib/build_identity.h); kx50 refuses a kxlib of another build;
# - kx_export_blocks(target): an executable that defines the six shared blocks
#   COLORS, DOORSTUF, STRINGS, GRIDS, GAME and DORPCH and exports exactly those
#   six symbols, so that a kxlib it loads uses the program's blocks.
#
# Included from the top CMakeLists.txt before any folder is added.

include(GNUInstallDirs)

# Drawn when the build folder is first configured and kept in its cache, so a
# new configure run keeps it and two build folders never share one.
if(NOT KX_BUILD_IDENTITY)
  string(TIMESTAMP kx_stamp "%Y%m%d%H%M%S" UTC)
  string(RANDOM LENGTH 16 ALPHABET 0123456789abcdef kx_random)
  set(KX_BUILD_IDENTITY "kx50-${PROJECT_VERSION}-${kx_stamp}-${kx_random}"
      CACHE INTERNAL "The build identity kx50 and kxlib of this build folder carry")
endif()

set(KX_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${KX_GENERATED_DIR}/kxlib/build_identity.h CONTENT [[
// Made when the build folder was configured: the identity of this build, which
// kx50 and kxlib both carry. Do not edit; it lives in the build folder only.
#pragma once
#ifndef KX_BUILD_IDENTITY
#define KX_BUILD_IDENTITY "@KX_BUILD_IDENTITY@"
#endif
]] @ONLY)
add_library(kxidentity INTERFACE)
target_include_directories(kxidentity INTERFACE ${KX_GENERATED_DIR})

# The folder kxlib is installed in; kx50 looks there when no kxlib.so lies
# beside it.
set(KX_LIBRARY_INSTALL_DIR ${CMAKE_INSTALL_FULL_LIBDIR}/kestrava)

set(KX_BLOCK_SYMBOLS COLORS DOORSTUF STRINGS GRIDS GAME DORPCH)
set(KX_BLOCKS_DYNAMIC_LIST ${KX_GENERATED_DIR}/kx_blocks.dynlist)
list(JOIN KX_BLOCK_SYMBOLS ";\n  " kx_block_lines)
file(CONFIGURE OUTPUT ${KX_BLOCKS_DYNAMIC_LIST} CONTENT "{\n  ${kx_block_lines};\n};\n")

# kx_export_blocks(target): links the blocks' storage (kxblocks) into the
# executable target, keeps all six even where the program itself names none,
# and puts exactly those six into its dynamic symbol table.
function(kx_export_blocks target)
  target_link_libraries(${target} PRIVATE kxblocks)
  set(undefined "")
  foreach(symbol IN LISTS KX_BLOCK_SYMBOLS)
    list(APPEND undefined "LINKER:--undefined=${symbol}")
  endforeach()
  target_link_options(${target} PRIVATE "LINKER:--dynamic-list=${KX_BLOCKS_DYNAMIC_LIST}" ${undefined})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${KX_BLOCKS_DYNAMIC_LIST})
endfunction()
