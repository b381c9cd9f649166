# One long scripted game replayed with the carrier dropping at each of its questions.
kx_test(hangup_every_question_test hangup_every_question_test.cc)
target_link_libraries(hangup_every_question_test PRIVATE kxgametestkit)
kx_export_blocks(hangup_every_question_test)
target_compile_definitions(hangup_every_question_test PRIVATE KXLIB_PATH="$<TARGET_FILE:kxlib>")
add_dependencies(hangup_every_question_test kxlib)
