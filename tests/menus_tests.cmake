# The command menus, Info and Quit, and the cost of a move.
kx_test(menus_test menus_test.cc)
target_link_libraries(menus_test PRIVATE kxgametestkit)
kx_export_blocks(menus_test)
