# start_up_bench: the game's start-up to the first command prompt on the
# largest galaxy, with the connection table load and the sign-on scan on their
# own. Run it from a Release build for figures; the smoke test only shows that
# it runs and that every call reached the prompt the expected way.
add_executable(start_up_bench ${CMAKE_CURRENT_LIST_DIR}/start_up_bench.cc)
target_link_libraries(start_up_bench PRIVATE kxgame kxsetupcore benchmark::benchmark)
# The game's own kxlib of this build, bound as kx50 binds it.
target_compile_definitions(start_up_bench PRIVATE KXLIB_PATH="$<TARGET_FILE:kxlib>")
add_dependencies(start_up_bench kxlib)
kx_export_blocks(start_up_bench)
set_target_properties(start_up_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

add_test(NAME start_up_bench_smoke COMMAND start_up_bench --benchmark_min_time=0.01)
set_tests_properties(start_up_bench_smoke PROPERTIES LABELS bench TIMEOUT 60)
