# The game's record state and whole calls from start-up to the prompt.
add_library(kxgametestkit INTERFACE)
target_link_libraries(kxgametestkit INTERFACE kxcallharness kxgame)

kx_test(game_state_test game_state_test.cc)
target_link_libraries(game_state_test PRIVATE kxgametestkit)
kx_export_blocks(game_state_test)

kx_test(sign_on_test sign_on_test.cc)
target_link_libraries(sign_on_test PRIVATE kxgametestkit)
kx_export_blocks(sign_on_test)
target_compile_definitions(sign_on_test PRIVATE KXLIB_PATH="$<TARGET_FILE:kxlib>")
add_dependencies(sign_on_test kxlib)
