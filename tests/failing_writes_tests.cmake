# A scripted game replayed with each of its record writes failing in turn, and
# files cut short while a call runs.
kx_test(failing_writes_test failing_writes_test.cc)
target_link_libraries(failing_writes_test PRIVATE kxcallharness kxgame kxgametestkit)
kx_export_blocks(failing_writes_test)
target_compile_definitions(failing_writes_test PRIVATE KXLIB_PATH="$<TARGET_FILE:kxlib>"
  KXSETUP_PATH="$<TARGET_FILE:kxsetup>")
add_dependencies(failing_writes_test kxlib kxsetup)
