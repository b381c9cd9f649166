# kxlib_bench: the daily maintenance beside plain reads and writes of the same
# files, and the path finder's cases, each beside the path finder as it was
# before and the plain enumeration. Run it from a Release
# build for figures; the smoke test only shows that it runs and that every
# benchmark got the right answers.
add_executable(kxlib_bench ${CMAKE_CURRENT_LIST_DIR}/kxlib_bench.cc ${CMAKE_CURRENT_LIST_DIR}/path_finder_before.cc
               ${CMAKE_SOURCE_DIR}/tests/path_finder_oracle.cc)
target_link_libraries(kxlib_bench PRIVATE kxlibcore kxblocks kxsetupcore benchmark::benchmark)
set_target_properties(kxlib_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

add_test(NAME kxlib_bench_smoke COMMAND kxlib_bench --benchmark_min_time=0.01)
set_tests_properties(kxlib_bench_smoke PROPERTIES LABELS bench TIMEOUT 120)
