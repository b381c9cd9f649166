// The sysop's screen on the terminal the program runs in, driven by ncurses
// so that the terminal's type, colours and function keys come from terminfo:
// an 80 x 25 screen (on a smaller terminal the part that fits is shown), the
// PC character set shown as Unicode characters, F1, F10 and a lone ESC told
// apart.
#pragma once

#include <memory>

#include "door/seams.h"

namespace kx::door {

// The console on standard input/output, or null when either is not a terminal
// (or the terminal type is unknown): then the sysop's screen is held in memory
// only. Installs the hang-up signals first, so that ncurses does not take
// SIGTERM for itself. The terminal is given back as it was when the console
// is destroyed.
std::unique_ptr<Console> OpenCursesConsole();

}  // namespace kx::door
