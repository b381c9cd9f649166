# Control bytes on the sysop's terminal: the real kx50's standard error.
kx_test(hostile_text_test hostile_text_test.cc)
target_compile_definitions(hostile_text_test PRIVATE KX50_PATH="$<TARGET_FILE:kx50>")
add_dependencies(hostile_text_test kx50 kxlib)
