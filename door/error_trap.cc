// The error trap and the one way out of a call: ExitGame, the kx50.ERR log,
// and the door's hold on its seams (attach, the caller's line, the clock).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>

#include "door/cp437.h"
#include "door/internal.h"
#include "store/game_files.h"

namespace kx::door {

namespace internal {

World& world() {
  static World the_world;
  return the_world;
}

double Now() { return world().seams.clock->SecondsAfterMidnight(); }

bool Remote() { return port_open == 1 && world().line != nullptr; }

bool CallerGone() {
  World& w = world();
  if (w.caller_gone) return true;
  if (w.seams.hangup_signalled && w.seams.hangup_signalled()) w.caller_gone = true;
  if (!w.caller_gone && Remote() && !w.line->Carrier()) w.caller_gone = true;
  return w.caller_gone;
}

void WritePort(std::string_view bytes) {
  World& w = world();
  if (w.caller_gone) return;  // nobody is there to read it
  Line* line = w.line.get();
  if (w.utf8_output) {
    const std::string encoded = Cp437ToUtf8(bytes);
    WithRetries([&] { line->Write(encoded); });
    return;
  }
  WithRetries([&] { line->Write(bytes); });
}

int ReadPort() {
  Line* line = world().line.get();
  return WithRetries([&] { return line->ReadByte(); });
}

bool PortWaiting() {
  if (!Remote()) return false;
  Line* line = world().line.get();
  return WithRetries([&] { return line->Waiting(); });
}

void LocalPrint(std::string_view text) {
  Console& console = LocalConsole();
  std::size_t start = 0;
  auto flush = [&](std::size_t end) {
    if (end > start) console.Print(text.substr(start, end - start));
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch != '\r' && ch != '\n' && ch != '\f' && ch != '\a' && ch != 29) continue;
    flush(i);
    start = i + 1;
    switch (ch) {
      case '\r': console.MoveTo(console.Row(), 1); break;
      case '\n': console.NewLine(); break;
      case '\f': console.Clear(); break;
      case 29: console.MoveTo(console.Row(), console.Column() > 1 ? console.Column() - 1 : 1); break;
      default: break;  // BEL: only the caller's terminal rings
    }
  }
  flush(text.size());
}

void LocalNewLine() { LocalConsole().NewLine(); }

namespace {
// Appends the error's line to kx50.ERR in the game folder.
void AppendErrorLog() {
  if (STRINGS.error_code <= 0) return;
  const Date date = CallClock().Today();
  const std::string line =
      ErrorLogLine(STRINGS.error_code, STRINGS.error_location, date, Now());
  const int fd = ::openat(GameFolder().fd(), "kx50.ERR", O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;  // an error while logging is not handled further
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}
}  // namespace

void EndWithoutWords() {
  world().exiting = true;
  AppendErrorLog();
  throw CallEnded{STRINGS.error_code > 0 ? 1 : 0};
}

}  // namespace internal

void Attach(const Seams& seams) {
  internal::World& w = internal::world();
  w.line.reset();
  w.seams = seams;
  w.exiting = false;
  w.caller_gone = false;
  w.utf8_output = false;
  static const store::Folder kCurrentFolder;
  if (!w.seams.folder) w.seams.folder = &kCurrentFolder;
  LocalConsole().SetWindow(1, 24);
}

void Detach() {
  internal::World& w = internal::world();
  w.line.reset();
  port_open = 0;
  w.seams = Seams{};
}

Console& LocalConsole() { return *internal::world().seams.console; }
Clock& CallClock() { return *internal::world().seams.clock; }
const store::Folder& GameFolder() { return *internal::world().seams.folder; }
Line* CallerLine() { return internal::world().line.get(); }

std::string ErrorLogLine(int code, int location, const Date& date, double seconds) {
  auto number = [](long n) {
    std::string text(n < 0 ? "" : " ");
    text += std::to_string(n);
    text += ' ';
    return text;
  };
  // A time of day outside 0..86400 (or none) is shown as midnight.
  const long whole = seconds >= 0 && seconds < 86400 ? static_cast<long>(std::floor(seconds)) : 0;
  char when[64];
  std::snprintf(when, sizeof when, "%02d-%02d-%04d AT %02ld:%02ld:%02ld", date.month, date.day,
                date.year, (whole / 3600) % 24, (whole / 60) % 60, whole % 60);
  return "ERROR " + number(code) + " AT LINE " + number(location) + " ON " + when +
         " IN KESTRAVA 5.0\r\n";
}

void ErrorTrap(const RunError& error) {
  internal::World& w = internal::world();
  if (w.exiting) internal::EndWithoutWords();
  STRINGS.error_code = static_cast<int16_t>(error.code());
  STRINGS.error_location = error.location();
  w.exiting = true;
  try {
    std::string first = ErrorFirstLine(error.code());
    if (first.empty()) first = out_text.str();
    const std::string lines[] = {
        first,
        "Please notify SYSOP: Program failure",
        "Error  " + std::to_string(error.code()) + " in line  " + std::to_string(error.location()) +
            " of Kestrava 5.0",
    };
    // The report takes the message window from its top, so that it and the
    // exit's lines below it (down to row 22) are all seen and nothing scrolls.
    msg_row = 17;
    internal::BlankMessageRow(msg_row);
    for (const std::string& text : lines) {
      ShowMessage(text);
      if (!internal::Remote() && w.seams.report) w.seams.report(text);
    }
    // The sysop's row 25 alone also says what failed (a file and its record,
    // say), so the sysop knows what to repair; the caller is not shown it.
    const std::string detail = error.what();
    if (w.seams.sysop_note) {
      std::string note = "error " + std::to_string(error.code()) + " at line " + std::to_string(error.location());
      if (!detail.empty()) note += ": " + detail;
      w.seams.sysop_note(note);
    }
    if (!detail.empty()) {
      std::string row = detail.substr(0, 80);
      row.resize(80, ' ');
      Console& console = LocalConsole();
      console.MoveTo(25, 1);
      console.SetColour(15);
      console.Print(row);
      if (!internal::Remote() && w.seams.report) w.seams.report(detail);
    }
  } catch (const RunError&) {
    // A second error while reporting one is not trapped again.
    internal::EndWithoutWords();
  }
  out_text.clear();
  ExitGame();
}

void ExitGame() {
  internal::World& w = internal::world();
  w.exiting = true;
  try {
    // What out_text holds (normally nothing) as a message line: the exit
    // never scrolls either screen.
    ShowMessage();
    SetColour(Colour::kGreen);
    out_text = "Now Exiting Kestrava...";
    ShowMessage();
    SetColour(Colour::kCyan);
    cur_row = 22;
    cur_col = 1;
    out_text = "Please stand by while the BBS is reloaded...";
    PutAt();
    LocalConsole().Refresh();
  } catch (const RunError&) {
    // not trapped again: the call ends all the same
  }
  internal::EndWithoutWords();
}

}  // namespace kx::door
