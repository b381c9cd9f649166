# skirmish_bench: the exchange loop of every fight, small to the largest sides.
# Run it from a Release build for figures; the smoke test only shows that it
# runs and that every fight ended with one side at its stop.
add_executable(skirmish_bench ${CMAKE_CURRENT_LIST_DIR}/skirmish_bench.cc)
target_link_libraries(skirmish_bench PRIVATE kxgame benchmark::benchmark)
kx_export_blocks(skirmish_bench)
set_target_properties(skirmish_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

add_test(NAME skirmish_bench_smoke COMMAND skirmish_bench --benchmark_min_time=0.01)
set_tests_properties(skirmish_bench_smoke PROPERTIES LABELS bench TIMEOUT 60)
