// Plays calls in-process: the caller's side of the line (keys in, bytes out,
// rendered by a real terminal emulator), the sysop's screen in memory, a clock
// the test moves and a script of what happens while the door waits.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/memory_console.h"

struct VTerm;
struct VTermScreen;

namespace kx::testing {

class FakeClock : public door::Clock {
 public:
  double SecondsAfterMidnight() override { return seconds; }
  door::Date Today() override { return date; }
  // A pause moves the clock on instead of sleeping.
  void Sleep(double s) override {
    sleeps.push_back(s);
    Advance(s);
  }
  // Moves the clock on, across midnight into the next day when it gets there.
  void Advance(double s);

  double seconds = 12 * 3600.0;
  door::Date date{1, 2, 2025};
  std::vector<double> sleeps;  // seconds of each pause asked for
};

// The caller: what the door writes reaches a real terminal emulator screen of
// 25 rows and 80 columns; what the caller types waits in input.
class Caller {
 public:
  Caller();
  ~Caller();
  Caller(const Caller&) = delete;
  Caller& operator=(const Caller&) = delete;

  void Receive(std::string_view bytes);
  // Row r (1..25) of the caller's screen, trailing blanks removed.
  std::string Row(int r) const;
  // The ANSI colour index (0..7) and boldness of the character at (r, c).
  int ColourAt(int r, int c) const;
  bool BoldAt(int r, int c) const;
  // The cursor position, 1-based.
  int CursorRow() const;
  int CursorCol() const;

  std::string bytes;           // everything the door sent
  std::deque<uint8_t> input;   // typed, not yet read by the door
  bool carrier = true;
  bool signalled = false;      // the BBS sent SIGHUP or SIGTERM
  std::string hang_up_on;      // the carrier drops as soon as this text has arrived
  int failing_writes = 0;      // the next n writes fail with a device error
  int writes = 0;              // write operations the door made

 private:
  VTerm* vt_;
  VTermScreen* screen_;
};

// A door line on the caller above.
std::unique_ptr<door::Line> LineTo(Caller& caller);

// What happens, in order, each time the door waits for input.
struct Event {
  enum Kind { kType, kPress, kPause, kHangUp, kSignal };
  Kind kind = kHangUp;
  std::string text;    // kType: the caller types text
  door::Key key;       // kPress: the sysop presses a key
  double seconds = 0;  // kPause: time passes
};

class Script : public door::Waiter {
 public:
  Script(FakeClock& clock, Caller& caller, door::MemoryConsole& console)
      : clock_(clock), caller_(caller), console_(console) {}
  void Add(Event e) { events_.push_back(std::move(e)); }
  bool done() const { return events_.empty(); }
  void Wait(const door::Line* line, const door::Console& console, double max_seconds) override;
  int waits = 0;
  int answers = 0;  // typed answers handed to the door so far
  // Called as the door waits with a typed answer next in the script, before
  // it is typed; the argument is that answer's number, from 1.
  std::function<void(int)> before_answer;
  // When set, answers the door once the events have run out: the text to
  // type (an answer, sent with its RETURN), or nothing for the carrier to drop.
  std::function<std::optional<std::string>()> respond;

 private:
  FakeClock& clock_;
  Caller& caller_;
  door::MemoryConsole& console_;
  std::deque<Event> events_;
};

// One call's world: the seams, a caller, the sysop's screen and the script.
struct CallWorld {
  explicit CallWorld(const store::Folder* folder = nullptr);
  door::Seams seams();

  // The script's shorthand.
  CallWorld& Type(std::string text) { return Add({Event::kType, std::move(text), {}, 0}); }
  CallWorld& Press(door::Key key) { return Add({Event::kPress, {}, key, 0}); }
  CallWorld& Pause(double s) { return Add({Event::kPause, {}, {}, s}); }
  CallWorld& HangUp() { return Add({Event::kHangUp, {}, {}, 0}); }
  CallWorld& Signal() { return Add({Event::kSignal, {}, {}, 0}); }
  CallWorld& Add(Event e) {
    script.Add(std::move(e));
    return *this;
  }

  // Local screen row r, trailing blanks removed.
  std::string Local(int r) const { return console.RowText(r); }

  const store::Folder* folder;
  FakeClock clock;
  Caller caller;
  door::MemoryConsole console;
  Script script{clock, caller, console};
  int lines_opened = 0;
  int failing_opens = 0;            // the next n opens of the line fail with a device error
  std::string opened_port;          // the port name and speed of the last open
  int opened_baud = -1;
  bool local_call_on_line = false;  // as kx50 with its line on standard input/output
  std::vector<std::string> reports; // the error trap's lines for nobody's screen
  std::vector<std::string> sysop_notes;  // the error trap's notes for the sysop
};

inline door::Key F1() { return {door::Key::kF1, 0}; }
inline door::Key F10() { return {door::Key::kF10, 0}; }
inline door::Key Esc() { return {door::Key::kEsc, 0}; }
inline door::Key Char(char c) { return {door::Key::kChar, static_cast<uint8_t>(c)}; }

}  // namespace kx::testing
