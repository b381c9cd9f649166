# The real seams: the caller's line and the wait over pseudo-terminals, the PC
# character set, and the ncurses console run in a pseudo-terminal and rendered
# by a terminal emulator.
kx_test(caller_line_test caller_line_test.cc)
target_link_libraries(caller_line_test PRIVATE kxdoorio)
kx_test(poll_waiter_test poll_waiter_test.cc)
target_link_libraries(poll_waiter_test PRIVATE kxdoorio kxdoor)
kx_test(cp437_test cp437_test.cc)
target_link_libraries(cp437_test PRIVATE kxdoorio)

if(NOT TARGET PkgConfig::VTERM)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)
endif()
kx_test(curses_console_test curses_console_test.cc)
target_link_libraries(curses_console_test PRIVATE kxdoorio PkgConfig::VTERM)
