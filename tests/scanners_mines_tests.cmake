# The Scan and Mines options of the advanced menu.
kx_test(scanners_test scanners_test.cc)
target_link_libraries(scanners_test PRIVATE kxgametestkit)
kx_export_blocks(scanners_test)

kx_test(mines_test mines_test.cc)
target_link_libraries(mines_test PRIVATE kxgametestkit)
kx_export_blocks(mines_test)
