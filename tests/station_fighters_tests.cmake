# Stationing fighters, the Chameleon engagement and the fighter report; two
# real kx50 nodes meeting one caller's group.
kx_test(station_fighters_test station_fighters_test.cc)
target_link_libraries(station_fighters_test PRIVATE kxgametestkit)
kx_export_blocks(station_fighters_test)
target_compile_definitions(station_fighters_test PRIVATE KX50_PATH="$<TARGET_FILE:kx50>")
add_dependencies(station_fighters_test kx50 kxlib)
