# The caller's line as a socket (fd:N, tcp:), callers on UTF-8 terminals,
# each node's own drop-file folder, and the help at the main prompt.
kx_test(socket_line_test socket_line_test.cc)
target_link_libraries(socket_line_test PRIVATE kxdoorio)
target_compile_definitions(socket_line_test PRIVATE KX50_PATH="$<TARGET_FILE:kx50>")
add_dependencies(socket_line_test kx50 kxlib)

kx_test(charset_test charset_test.cc)
target_link_libraries(charset_test PRIVATE kxgametestkit)
kx_export_blocks(charset_test)

kx_test(drop_dir_test drop_dir_test.cc)
target_link_libraries(drop_dir_test PRIVATE kxgametestkit)
kx_export_blocks(drop_dir_test)
target_compile_definitions(drop_dir_test PRIVATE KX50_PATH="$<TARGET_FILE:kx50>")
add_dependencies(drop_dir_test kx50 kxlib)

kx_test(help_test help_test.cc)
target_link_libraries(help_test PRIVATE kxgametestkit)
kx_export_blocks(help_test)
