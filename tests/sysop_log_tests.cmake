# The sysop's log beside kx50.ERR: its line, and what real failures leave in
# it, in-process and through the real kx50.
kx_test(sysop_log_test sysop_log_test.cc)
target_link_libraries(sysop_log_test PRIVATE kxgametestkit ${CMAKE_DL_LIBS})
kx_export_blocks(sysop_log_test)
target_compile_definitions(sysop_log_test PRIVATE KXLIB_PATH="$<TARGET_FILE:kxlib>"
                                                KX50_PATH="$<TARGET_FILE:kx50>")
add_dependencies(sysop_log_test kx50 kxlib)
