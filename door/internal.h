// Private to the door: the attached world and the helpers the door's units
// share. Game code uses door.h only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "door/door.h"

namespace kx::door::internal {

struct World {
  Seams seams;
  std::unique_ptr<Line> line;  // the caller's line, once opened
  bool exiting = false;        // ExitGame has begun: a second error is not trapped
  // The caller is gone (the carrier dropped, or the BBS sent SIGHUP or SIGTERM).
  // Noticed while sending it is only remembered: output to the dead line is
  // dropped, the step goes on with its writes, and the call ends at the next
  // wait for input.
  bool caller_gone = false;
  // The caller's terminal reads UTF-8 (KX50_CHARSET=utf-8): the PC character
  // set's bytes from 128 on go out as their UTF-8 characters.
  bool utf8_output = false;
  // The error being handled, for the sysop's log: its own words and the
  // source file that raised it.
  std::string error_detail;
  std::string error_source;
};
World& world();

// Seconds after midnight now.
double Now();
// True when output goes to the caller's line: the line is open (a remote
// call, or a local one played on standard input/output).
bool Remote();
// True once the caller is gone; looks at the hang-up signals and, with a line
// open, at its carrier, and remembers what it found.
bool CallerGone();
// Writes bytes (in the PC character set; in UTF-8 for a caller whose terminal
// reads it) to the caller's line in one operation, retrying a failing line
// up to 14 times in the run before the error is let through. Nothing is
// written once the caller is gone.
void WritePort(std::string_view bytes);
// Reads one byte from the line (-1 when none), with the same retries.
int ReadPort();
bool PortWaiting();

// Runs one operation on the caller's line, retrying device errors (code 57)
// while the run has seen fewer than 15 of them; the fifteenth goes to the trap.
template <class Op>
auto WithRetries(Op op) {
  for (;;) {
    try {
      return op();
    } catch (const RunError& e) {
      if (e.code() != kDeviceIo) throw;
      STRINGS.port_errors = static_cast<int16_t>(STRINGS.port_errors + 1);
      if (STRINGS.port_errors >= 15) throw;
    }
  }
}

// Prints text on the local console, acting on the few control characters the
// game itself prints (CR, LF, form feed, BEL, cursor left); every other byte
// is shown as its character.
void LocalPrint(std::string_view text);
// Ends the line on the local console.
void LocalNewLine();

// Blanks row of the message window on both sides (the caller's side with the
// next output) before a line is shown there out of the window's order.
void BlankMessageRow(int row);

// The end of a call whose carrier is gone: the error line is logged if an error
// is being handled, nothing is shown, and the call ends.
[[noreturn]] void EndWithoutWords();

}  // namespace kx::door::internal
