# Planet goods, port trading and the shipyard of a Class 5 port.
kx_test(port_trading_test port_trading_test.cc)
target_link_libraries(port_trading_test PRIVATE kxgametestkit)
kx_export_blocks(port_trading_test)
