# The status screen: frame, value fields, equipment highlights, goods table.
kx_test(status_screen_test status_screen_test.cc)
target_link_libraries(status_screen_test PRIVATE kxgametestkit)
kx_export_blocks(status_screen_test)
