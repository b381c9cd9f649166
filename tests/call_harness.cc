/*
 * Joins a call's fakes so that a whole call can run without a real device, sleep or keyboard. The
 * door gets its callbacks from seams(); the line it opens feeds the terminal emulator and reads
 * from the caller's input queue. When the door waits, Script::Wait() plays one event, or part of a
 * pause, which queues bytes, presses a sysop key, moves the clock or ends the call. The fakes
 * share one Caller by reference, so a test sets failures beforehand and reads the screen and
 * counters afterwards.
 */
#include "tests/call_harness.h"

#include <vterm.h>

#include "store/run_error.h"

namespace kx::testing {

void FakeClock::Advance(double s) {
  seconds += s;
  // From 86390, Advance(20) gives 86410, which becomes 10 on the next day; exactly 86400 becomes
  // 0.
  while (seconds >= 86400) {
    seconds -= 86400;
    ++date.day;  // good enough for the dates tests use: no month ends
  }
}

Caller::Caller() : vt_(vterm_new(25, 80)) {
  vterm_set_utf8(vt_, 0);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
}

Caller::~Caller() { vterm_free(vt_); }

void Caller::Receive(std::string_view data) {
  bytes.append(data);
  vterm_input_write(vt_, data.data(), data.size());
  // Searching all the bytes so far finds a text split over several writes. Later bytes are still
  // recorded after the drop.
  if (!hang_up_on.empty() && bytes.find(hang_up_on) != std::string::npos) carrier = false;
}

std::string Caller::Row(int r) const {
  std::string row;
  for (int c = 0; c < 80; ++c) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{r - 1, c}, &cell);
    const uint32_t ch = cell.chars[0];
    row += ch == 0 ? ' ' : (ch < 128 ? static_cast<char>(ch) : '?');
  }
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

int Caller::ColourAt(int r, int c) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &cell);
  if (!VTERM_COLOR_IS_INDEXED(&cell.fg)) return -1;
  return cell.fg.indexed.idx;
}

bool Caller::BoldAt(int r, int c) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &cell);
  return cell.attrs.bold != 0;
}

int Caller::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int Caller::CursorCol() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

namespace {
class FakeLine : public door::Line {
 public:
  explicit FakeLine(Caller& caller) : caller_(caller) {}
  void Write(std::string_view bytes) override {
    // A failing write throws before it is counted, and none of its bytes reach the caller.
    if (caller_.failing_writes > 0) {
      --caller_.failing_writes;
      throw RunError(kDeviceIo, "test line fails");
    }
    ++caller_.writes;
    caller_.Receive(bytes);
  }
  bool Waiting() override { return !caller_.input.empty(); }
  int ReadByte() override {
    if (caller_.input.empty()) return -1;
    const int b = caller_.input.front();
    caller_.input.pop_front();
    return b;
  }
  bool Carrier() override { return caller_.carrier; }

 private:
  Caller& caller_;
};
}  // namespace

std::unique_ptr<door::Line> LineTo(Caller& caller) { return std::make_unique<FakeLine>(caller); }

void Script::Wait(const door::Line*, const door::Console&, double max_seconds) {
  ++waits;
  if (events_.empty() && respond) {
    const std::optional<std::string> text = respond();
    if (!text) {
      caller_.carrier = false;
      return;
    }
    ++answers;
    // The RETURN is added here, while a kType text must bring its own.
    for (const char ch : *text + "\r") caller_.input.push_back(static_cast<uint8_t>(ch));
    return;
  }
  if (events_.empty()) {
    clock_.Advance(max_seconds);
    return;
  }
  Event& e = events_.front();
  switch (e.kind) {
    case Event::kPause: {
      // A pause of 10 seconds with waits of at most 4 takes three waits: 4, 4 and 2.
      const double step = e.seconds < max_seconds ? e.seconds : max_seconds;
      clock_.Advance(step);
      e.seconds -= step;
      if (e.seconds <= 0) events_.pop_front();
      return;
    }
    case Event::kType:
      ++answers;
      if (before_answer) before_answer(answers);
      for (const char ch : e.text) caller_.input.push_back(static_cast<uint8_t>(ch));
      break;
    case Event::kPress:
      console_.PushKey(e.key);
      break;
    case Event::kHangUp:
      caller_.carrier = false;
      break;
    case Event::kSignal:
      caller_.signalled = true;
      break;
  }
  // A pause has returned above, because it may still have time left; the other kinds are used up
  // by one wait.
  events_.pop_front();
}

CallWorld::CallWorld(const store::Folder* f) : folder(f) {}

door::Seams CallWorld::seams() {
  // The callbacks hold this, so the CallWorld must outlive the call. The folder and
  // local_call_on_line are read here, so set them before calling seams().
  door::Seams s;
  s.console = &console;
  s.clock = &clock;
  s.waiter = &script;
  s.folder = folder;
  s.open_line = [this](std::string_view port, int baud) {
    if (failing_opens > 0) {
      --failing_opens;
      throw RunError(kDeviceIo, "test line does not open");
    }
    ++lines_opened;
    opened_port = port;
    opened_baud = baud;
    return LineTo(caller);
  };
  s.hangup_signalled = [this] { return caller.signalled; };
  s.local_call_on_line = local_call_on_line;
  s.report = [this](std::string_view text) { reports.emplace_back(text); };
  s.sysop_note = [this](std::string_view text) { sysop_notes.emplace_back(text); };
  return s;
}

}  // namespace kx::testing
