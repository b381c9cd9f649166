# door_bench: the real kx50 over a pseudo-terminal: CPU time idle at a prompt
# and the time from a key to its echo. Run it from a Release build for figures.
add_executable(door_bench ${CMAKE_CURRENT_SOURCE_DIR}/door_bench.cc)
target_compile_definitions(door_bench PRIVATE
  KX50_PATH="$<TARGET_FILE:kx50>" KXSETUP_PATH="$<TARGET_FILE:kxsetup>")
add_dependencies(door_bench kx50 kxsetup)
set_target_properties(door_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

# The smoke test only shows that kx50 reaches its prompt over a
# pseudo-terminal, echoes every key and ends on hang-up; its figures are not
# judged.
add_test(NAME door_bench_smoke COMMAND door_bench --idle 1 --keys 50 --no-floor)
set_tests_properties(door_bench_smoke PROPERTIES LABELS bench TIMEOUT 90)
