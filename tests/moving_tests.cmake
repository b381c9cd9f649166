# Moving between sectors: the Move command and the way to the next sector.
kx_test(moving_test moving_test.cc)
target_link_libraries(moving_test PRIVATE kxgametestkit)
kx_export_blocks(moving_test)
