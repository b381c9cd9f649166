// The door's seams to the outside world: the caller's line, the local console,
// the clock and the wait for input. kx50 gives the door the real ones (a serial
// device or standard input/output, ncurses, the system clock, poll); tests give
// it fakes and play whole calls in one process.
#pragma once

#include <cstdint>
#include <string_view>

namespace kx::door {

// The caller's line: a serial device, or the connection a BBS hands the door on
// standard input and output. Failures are RunError kDeviceIo (57).
class Line {
 public:
  virtual ~Line() = default;
  // Writes all of bytes, in as few system calls as the line allows.
  virtual void Write(std::string_view bytes) = 0;
  // True when at least one byte from the caller is waiting.
  virtual bool Waiting() = 0;
  // The next byte from the caller (0..255), or -1 when none is waiting.
  virtual int ReadByte() = 0;
  // False once the carrier is gone: DCD dropped, the line hung up, or the BBS
  // sent SIGHUP or SIGTERM.
  virtual bool Carrier() = 0;
  // The descriptor to poll for input, or -1.
  virtual int PollFd() const { return -1; }
};

// A key of the local keyboard.
struct Key {
  enum Kind : uint8_t { kNone, kChar, kF1, kF10, kEsc, kOther };
  Kind kind = kNone;
  uint8_t ch = 0;  // for kChar: the byte (CR 13, BS 8, DEL 127, ...)
  bool operator==(const Key&) const = default;
};

// The sysop's 80 x 25 screen. Text bytes are in the PC character set; the
// console shows each as the matching character and never passes a control
// sequence through. Rows and columns count from 1.
class Console {
 public:
  virtual ~Console() = default;
  // The text window: the rows that scroll when a line ends on the bottom one.
  virtual void SetWindow(int top, int bottom) = 0;
  // Clears the text window and puts the cursor at its top left.
  virtual void Clear() = 0;
  virtual void MoveTo(int row, int col) = 0;
  virtual int Row() const = 0;
  virtual int Column() const = 0;
  // Foreground colour 0..15 on black.
  virtual void SetColour(int foreground) = 0;
  // Prints bytes at the cursor; a line that reaches column 80 wraps.
  virtual void Print(std::string_view bytes) = 0;
  // Ends the line: the cursor goes to column 1 of the next row, and the text
  // window scrolls up when the cursor was on its bottom row.
  virtual void NewLine() = 0;
  // Makes everything printed so far visible.
  virtual void Refresh() {}
  // The next key pressed, without waiting; kNone when there is none.
  virtual Key ReadKey() = 0;
  // The descriptor to poll for keys, or -1.
  virtual int PollFd() const { return -1; }
};

// The time of day and the calendar date (local time).
struct Date {
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int year = 1988;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds after midnight, with fractions.
  virtual double SecondsAfterMidnight() = 0;
  virtual Date Today() = 0;
  // Lets seconds pass before the game goes on (a short pause of a command).
  virtual void Sleep(double seconds) = 0;
};

// Sleeps until the line or the console may have input, or at most
// max_seconds. Real waits sleep in the kernel; a test's wait moves its clock.
class Waiter {
 public:
  virtual ~Waiter() = default;
  virtual void Wait(const Line* line, const Console& console, double max_seconds) = 0;
};

}  // namespace kx::door
