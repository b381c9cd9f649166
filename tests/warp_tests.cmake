# Warp drives, the cloak and the offers at the end of a game.
kx_test(warp_test warp_test.cc)
target_link_libraries(warp_test PRIVATE kxgametestkit)
kx_export_blocks(warp_test)
