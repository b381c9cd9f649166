# Several real kx50 processes on one game folder, over pseudo-terminals.
kx_test(multi_node_test multi_node_test.cc)
target_compile_definitions(multi_node_test PRIVATE KX50_PATH="$<TARGET_FILE:kx50>")
add_dependencies(multi_node_test kx50 kxlib)
