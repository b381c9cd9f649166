# Attacks on ships, the cruiser, sector fighters and colonies, and Land.
kx_test(combat_test combat_test.cc)
target_link_libraries(combat_test PRIVATE kxgametestkit)
kx_export_blocks(combat_test)
