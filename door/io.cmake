# The real seams of kx50: the caller's line (a serial device or standard
# input/output), the hang-up signals, the sysop's screen with ncurses, the
# system clock and the wait on both inputs.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NCURSESW REQUIRED IMPORTED_TARGET ncursesw)

add_library(kxdoorio STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/caller_line.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/hangup_signals.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/curses_console.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system_clock.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/poll_waiter.cc
)
target_link_libraries(kxdoorio PUBLIC kxstore kxcp437 PRIVATE PkgConfig::NCURSESW)
