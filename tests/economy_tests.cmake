# Planet goods, port trading and the shipyard of a Class 5 port.
kx_test(port_trading_test port_trading_test.cc)
target_link_libraries(port_trading_test PRIVATE kxgametestkit)
kx_export_blocks(port_trading_test)
kx_test(shipyard_test shipyard_test.cc)
target_link_libraries(shipyard_test PRIVATE kxgametestkit)
kx_export_blocks(shipyard_test)
# Two real kx50 nodes trading at one port.
kx_test(economy_nodes_test economy_nodes_test.cc)
target_compile_definitions(economy_nodes_test PRIVATE KX50_PATH="$<TARGET_FILE:kx50>")
add_dependencies(economy_nodes_test kx50 kxlib)
