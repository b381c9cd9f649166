# The library kxlib (daily maintenance, path finder), kx50's binding of it,
# the daily trigger and the configuration utility kxconv.

# The logic of kxlib, linked directly with the blocks' storage.
kx_test(maintenance_test maintenance_test.cc)
target_link_libraries(maintenance_test PRIVATE kxlibcore kxblocks)
kx_test(path_finder_test path_finder_test.cc path_finder_oracle.cc)
target_link_libraries(path_finder_test PRIVATE kxlibcore kxblocks)

# The real kxlib.so loaded at run time, beside the two faulty builds kept in
# this folder; these test programs export the six blocks as kx50 does.
set(kx_library_paths
  KXLIB_PATH="$<TARGET_FILE:kxlib>"
  KXLIB_FOREIGN_PATH="$<TARGET_FILE:kxlib_foreign>"
  KXLIB_NO_PATHFIND_PATH="$<TARGET_FILE:kxlib_no_pathfind>")
foreach(test kxlib_binding_test daily_trigger_test)
  kx_test(${test} ${test}.cc)
  target_link_libraries(${test} PRIVATE kxgamecore)
  kx_export_blocks(${test})
  target_compile_definitions(${test} PRIVATE ${kx_library_paths})
  add_dependencies(${test} kxlib kxlib_foreign kxlib_no_pathfind)
endforeach()

kx_test(kxconv_test kxconv_test.cc)
target_link_libraries(kxconv_test PRIVATE kxconvcore)
target_compile_definitions(kxconv_test PRIVATE KXCONV_PATH="$<TARGET_FILE:kxconv>"
                                               KXSETUP_PATH="$<TARGET_FILE:kxsetup>")
add_dependencies(kxconv_test kxconv kxsetup)
