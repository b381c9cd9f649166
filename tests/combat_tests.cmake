# Attacks on ships, the cruiser, sector fighters and colonies, and Land.
kx_test(combat_test combat_test.cc)
target_link_libraries(combat_test PRIVATE kxgametestkit)
kx_export_blocks(combat_test)
kx_test(colony_attack_test colony_attack_test.cc)
target_link_libraries(colony_attack_test PRIVATE kxgametestkit)
kx_export_blocks(colony_attack_test)

# A whole fight through the real program over a pseudo-terminal.
kx_test(combat_pty_test combat_pty_test.cc)
target_compile_definitions(combat_pty_test PRIVATE KX50_PATH="$<TARGET_FILE:kx50>")
add_dependencies(combat_pty_test kx50 kxlib)
