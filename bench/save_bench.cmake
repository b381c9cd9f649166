# save_bench: a save through the save path (lock, read, merge, write, unlock)
# beside the plain record write. Run it from a Release build for figures; the
# smoke test only shows that it runs and that every save left the right record.
add_executable(save_bench ${CMAKE_CURRENT_LIST_DIR}/save_bench.cc)
target_link_libraries(save_bench PRIVATE kxstore benchmark::benchmark)
set_target_properties(save_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

add_test(NAME save_bench_smoke COMMAND save_bench --benchmark_min_time=0.01)
set_tests_properties(save_bench_smoke PROPERTIES LABELS bench TIMEOUT 60)
