# Gamble (the lottery and the bet) and the special options: Rebel, the
# Crystal Vortex, the RamScoop, the path finder, mail order and the player list.
kx_test(lottery_test lottery_test.cc)
target_link_libraries(lottery_test PRIVATE kxgametestkit)
kx_export_blocks(lottery_test)

kx_test(specials_test specials_test.cc path_finder_oracle.cc)
target_link_libraries(specials_test PRIVATE kxgametestkit kxgamecore)
kx_export_blocks(specials_test)
target_compile_definitions(specials_test PRIVATE KXLIB_PATH="$<TARGET_FILE:kxlib>")
add_dependencies(specials_test kxlib)
