// Private to the door: the attached world and the helpers the door's units
// share. Game code uses door.h only.
#pragma once

#include <memory>
#include <string_view>

#include "door/door.h"

namespace kx::door::internal {

struct World {
  Seams seams;
  std::unique_ptr<Line> line;  // the caller's line, once opened
  bool exiting = false;        // ExitGame has begun: a second error is not trapped
};
World& world();

// Seconds after midnight now.
double Now();
// Seconds from earlier to now (times of day), across midnight when now is the
// smaller by more than half a day; never negative.
double Since(double earlier, double now);

// True when output goes to the caller's line: remote mode with the line open.
bool Remote();
// Writes bytes to the caller's line in one operation, retrying a failing line
// up to 14 times in the run before the error is let through.
void WritePort(std::string_view bytes);
// Reads one byte from the line (-1 when none), with the same retries.
int ReadPort();
bool PortWaiting();

// Prints text on the local console, acting on the few control characters the
// game itself prints (CR, LF, form feed, BEL, cursor left); every other byte
// is shown as its character.
void LocalPrint(std::string_view text);
// Ends the line on the local console.
void LocalNewLine();

// The end of a call whose carrier is gone: the error line is logged if an error
// is being handled, nothing is shown, and the call ends.
[[noreturn]] void EndWithoutWords();

}  // namespace kx::door::internal
