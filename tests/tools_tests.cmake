# The sysop's tools: the drop-file converter kxdrop, the scores bulletin
# kxscores, and an install with cmake --install into a temporary prefix.
kx_test(kxdrop_test kxdrop_test.cc)
target_link_libraries(kxdrop_test PRIVATE kxdropcore kxdoor)
target_compile_definitions(kxdrop_test PRIVATE KXDROP_PATH="$<TARGET_FILE:kxdrop>")
add_dependencies(kxdrop_test kxdrop)

kx_test(kxscores_test kxscores_test.cc)
target_link_libraries(kxscores_test PRIVATE kxscorescore)
target_compile_definitions(kxscores_test PRIVATE KXSCORES_PATH="$<TARGET_FILE:kxscores>")
add_dependencies(kxscores_test kxscores)

# The install needs every installed target built first.
kx_test(install_test install_test.cc)
target_compile_definitions(install_test PRIVATE
  CMAKE_COMMAND="${CMAKE_COMMAND}"
  BUILD_DIR="${CMAKE_BINARY_DIR}"
  BIN_DIR="${CMAKE_INSTALL_BINDIR}"
  GAME_DIR="${KX_INSTALL_GAME_DIR}"
  KX_LIBRARY_INSTALL_DIR="${KX_LIBRARY_INSTALL_DIR}")
add_dependencies(install_test kx50 kxlib kxconv kxsetup kxdrop kxscores)
