# The encounter with another player's sector fighters.
kx_test(sector_fighters_test sector_fighters_test.cc)
target_link_libraries(sector_fighters_test PRIVATE kxgametestkit)
kx_export_blocks(sector_fighters_test)
