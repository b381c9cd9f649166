# The five drop-file readers and the local/remote decision.
kx_test(drop_files_test drop_files_test.cc)
target_link_libraries(drop_files_test PRIVATE kxdoor)
