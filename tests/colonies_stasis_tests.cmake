# Colonies, stasis fields and the vampire trap.
kx_test(colonies_test colonies_test.cc)
target_link_libraries(colonies_test PRIVATE kxgametestkit)
kx_export_blocks(colonies_test)
kx_test(stasis_test stasis_test.cc)
target_link_libraries(stasis_test PRIVATE kxgametestkit)
kx_export_blocks(stasis_test)
