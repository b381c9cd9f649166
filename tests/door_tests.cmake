# The door and whole calls played in-process through the call harness.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
add_library(kxcallharness STATIC ${CMAKE_CURRENT_SOURCE_DIR}/call_harness.cc)
target_link_libraries(kxcallharness PUBLIC kxdoor PkgConfig::VTERM GTest::gtest)

kx_test(output_test output_test.cc)
target_link_libraries(output_test PRIVATE kxcallharness)
kx_test(input_test input_test.cc)
target_link_libraries(input_test PRIVATE kxcallharness)
kx_test(call_test call_test.cc)
target_link_libraries(call_test PRIVATE kxcallharness kxgame)
kx_export_blocks(call_test)
target_compile_definitions(call_test PRIVATE KXLIB_PATH="$<TARGET_FILE:kxlib>")
add_dependencies(call_test kxlib)

# The real program over a pseudo-terminal.
kx_test(kx50_pty_test kx50_pty_test.cc)
target_link_libraries(kx50_pty_test PRIVATE PkgConfig::VTERM util)
target_compile_definitions(kx50_pty_test PRIVATE KX50_PATH="$<TARGET_FILE:kx50>"
                                               KXSETUP_PATH="$<TARGET_FILE:kxsetup>")
add_dependencies(kx50_pty_test kx50 kxlib kxsetup)
