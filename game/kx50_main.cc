// kx50: the game program the BBS starts for each caller, in the game folder,
// with the caller's line named on the command line (COM1 or COM2).
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "door/caller_line.h"
#include "door/cp437.h"
#include "door/curses_console.h"
#include "door/hangup_signals.h"
#include "door/memory_console.h"
#include "door/poll_waiter.h"
#include "door/system_clock.h"
#include "game/call.h"
#include "game/kxlib_binding.h"

int main(int argc, char** argv) {
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }

  // The library first: a missing or foreign kxlib stops the game before the
  // caller sees anything and before any game file is opened.
  std::optional<kx::game::KxlibBinding> kxlib;
  try {
    kxlib.emplace(kx::game::KxlibBinding::Load());
  } catch (const kx::game::LibraryRefused& refused) {
    std::fprintf(stderr, "kx50: %s\n", refused.what());
    return 2;
  }

  kx::door::InstallHangupSignals();

  // The sysop's screen is the terminal kx50 runs in, unless that terminal is
  // the caller's line; without one the local screen is kept in memory only.
  bool stdio_line = false;
  try {
    stdio_line = kx::door::CallerLineIsStdio(std::string_view(command_line).substr(0, 4));
  } catch (const kx::RunError&) {
    // not a line name: start-up reports it
  }
  std::unique_ptr<kx::door::Console> console;
  if (!stdio_line) console = kx::door::OpenCursesConsole();
  if (!console) console = std::make_unique<kx::door::MemoryConsole>();

  kx::door::SystemClock clock;
  kx::door::PollWaiter waiter;
  kx::door::Seams seams;
  seams.console = console.get();
  seams.clock = &clock;
  seams.waiter = &waiter;
  seams.open_line = [](std::string_view com_port, int baud) {
    return kx::door::OpenCallerLine(com_port, baud);
  };
  seams.hangup_signalled = [] { return kx::door::HangupSignalled(); };
  if (stdio_line) {
    // Nobody sees the local console: a local call plays on the line too, and
    // a failure before the line is open goes to standard error.
    seams.local_call_on_line = true;
    seams.report = [](std::string_view text) {
      // Texts may hold bytes of the game's files: escaped, never raw.
      std::string line = "kx50: ";
      line += kx::door::EscapedControls(text);
      line += '\n';
      std::fwrite(line.data(), 1, line.size(), stderr);
      std::fflush(stderr);
    };
  }
  // The sysop's screen goes when the program ends; what failed is written to
  // the terminal again after it.
  std::vector<std::string> notes;
  if (!stdio_line) seams.sysop_note = [&notes](std::string_view text) { notes.emplace_back(text); };
  const int status = kx::game::RunCall(seams, *kxlib, command_line);
  console.reset();  // gives the terminal back before the program ends
  for (const std::string& note : notes) {
    std::fprintf(stderr, "kx50: %s\n", kx::door::EscapedControls(note).c_str());
  }
  return status;
}
