# A scripted game replayed with each of its record writes failing in turn, and
# files cut short while a call runs.
kx_test(failing_writes_test failing_writes_test.cc)
target_link_libraries(failing_writes_test PRIVATE kxcallharness kxgame kxgametestkit)
kx_export_blocks(failing_writes_test)
target_compile_definitions(failing_writes_test PRIVATE KXLIB_PATH="$<TARGET_FILE:kxlib>"
  KXSETUP_PATH="$<TARGET_FILE:kxsetup>")
add_dependencies(failing_writes_test kxlib kxsetup)

# The real kx50 with a preloaded shim that fails its n-th pwrite.
add_library(kx_write_fault_shim MODULE write_fault_shim.cc)
target_link_libraries(kx_write_fault_shim PRIVATE ${CMAKE_DL_LIBS})
kx_test(failing_writes_pty_test failing_writes_pty_test.cc)
target_compile_definitions(failing_writes_pty_test PRIVATE KX50_PATH="$<TARGET_FILE:kx50>"
  KXSETUP_PATH="$<TARGET_FILE:kxsetup>" WRITE_FAULT_SHIM="$<TARGET_FILE:kx_write_fault_shim>")
add_dependencies(failing_writes_pty_test kx50 kxlib kxsetup kx_write_fault_shim)
