// The error trap and the one way out of a call: ExitGame, the kx50.ERR log,
// and the door's hold on its seams (attach, the caller's line, the clock).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// Writes bytes to the file name in the game folder, appended in one write, so
// that lines of two nodes never run into each other. A failure to write is
// not handled further.
void AppendToLog(const char* name, const std::string& bytes) {
  const int fd = ::openat(GameFolder().fd(), name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  while (::write(fd, bytes.data(), bytes.size()) < 0 && errno == EINTR) {
  }
  ::close(fd);
}

// The source file of a raising place as the sysop reads it: its folder and
// name within the project ("store/record_file.cc").
std::string SourceName(const char* file) {
  const std::string path = file != nullptr ? file : "";
  const std::size_t last = path.rfind('/');
  if (last == std::string::npos || last == 0) return path;
  const std::size_t folder = path.rfind('/', last - 1);
  return folder == std::string::npos ? path : path.substr(folder + 1);
}

// The error being handled, as the sysop's log tells it.
ErrorNote NoteOfError() {
  const World& w = world();
  ErrorNote note;
  note.code = STRINGS.error_code;
  note.location = STRINGS.error_location;
  note.source = w.error_source;
  if (const char* dir = std::getenv("KX50_DROP_DIR")) note.node = dir;
  if (local_mode == 1) {
    note.line = "local";
  } else {
    note.line = com_port.str();
  }
  note.pid = static_cast<long>(::getpid());
  note.player = caller_name.str();
  note.slot = player_slot;
  note.detail = w.error_detail;
  return note;
}

// Appends the error's line to kx50.ERR in the game folder, and the same
// error, at the same time stamp, with what failed to the sysop's log.
void AppendErrorLog() {
  if (STRINGS.error_code <= 0) return;
  const Date date = CallClock().Today();
  const double now = Now();
  AppendToLog("kx50.ERR", ErrorLogLine(STRINGS.error_code, STRINGS.error_location, date, now));
  AppendToLog(kSysopLogFile, SysopLogLine(NoteOfError(), date, now));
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
  w.error_detail.clear();
  w.error_source.clear();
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

namespace {

// The date and time of an error as both logs write them: "03-14-2025" and
// "21:07:45". A time of day outside 0..86400 (or none) is midnight.
struct Stamp {
  char date[16];
  char time[16];
};
Stamp StampOf(const Date& date, double seconds) {
  const long whole = seconds >= 0 && seconds < 86400 ? static_cast<long>(std::floor(seconds)) : 0;
  Stamp stamp;
  std::snprintf(stamp.date, sizeof stamp.date, "%02d-%02d-%04d", date.month % 100, date.day % 100,
                date.year % 10000);
  std::snprintf(stamp.time, sizeof stamp.time, "%02ld:%02ld:%02ld", (whole / 3600) % 24,
                (whole / 60) % 60, whole % 60);
  return stamp;
}

// True when text is all UTF-8 without the C1 controls (U+0080..U+009F),
// which a terminal may act on as it acts on ESC.
bool PlainUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    if (!NextUtf8Character(text, i, c)) return false;
    if (c >= 0x80 && IsControlCharacter(c)) return false;
  }
  return true;
}

// text quoted for the sysop's log: control bytes as \xHH, a backslash as
// \\ and a quote as \"; text in UTF-8 kept, any other text read as the PC
// character set. At most limit bytes between the quotes; a longer text is
// cut at a whole character and ends in "...".
std::string Quoted(std::string_view text, std::size_t limit) {
  const bool utf8 = PlainUtf8(text);
  const std::size_t room = limit >= 3 ? limit - 3 : 0;  // bytes of text before a "..."
  std::string body;
  std::size_t cut = 0;  // the longest whole-piece start of body within room
  std::size_t i = 0;
  while (i < text.size() && body.size() <= limit) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    std::size_t step = 1;
    if (b < 0x20 || b == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      body += hex;
    } else if (b == '\\' || b == '"') {
      body += '\\';
      body += static_cast<char>(b);
    } else if (b < 0x80) {
      body += static_cast<char>(b);
    } else if (utf8) {
      std::size_t next = i;
      char32_t c = 0;
      NextUtf8Character(text, next, c);  // whole: the text was found plain UTF-8
      step = next - i;
      body += text.substr(i, step);
    } else {
      AppendUtf8(body, Cp437ToUnicode(b));
    }
    i += step;
    if (body.size() <= room) cut = body.size();
  }
  if (i < text.size() || body.size() > limit) body = body.substr(0, cut) + "...";
  return "\"" + body + "\"";
}

}  // namespace

std::string ErrorLogLine(int code, int location, const Date& date, double seconds) {
  auto number = [](long n) {
    std::string text(n < 0 ? "" : " ");
    text += std::to_string(n);
    text += ' ';
    return text;
  };
  const Stamp stamp = StampOf(date, seconds);
  return "ERROR " + number(code) + " AT LINE " + number(location) + " ON " + stamp.date + " AT " +
         stamp.time + " IN KESTRAVA 5.0\r\n";
}

std::string SysopLogLine(const ErrorNote& note, const Date& date, double seconds) {
  // Room for each free text between its quotes: with the numbers and names
  // the line stays below kMaxSysopLogLine however long the texts.
  constexpr std::size_t kSourceRoom = 64, kNodeRoom = 160, kLineRoom = 16, kPlayerRoom = 96;
  constexpr std::size_t kDetailRoom = 512;
  const Stamp stamp = StampOf(date, seconds);
  std::string line = std::string(stamp.date) + " " + stamp.time;
  line += " code=" + std::to_string(note.code);
  line += " at=" + std::to_string(note.location);
  line += " source=" + Quoted(note.source, kSourceRoom);
  line += " node=" + Quoted(note.node, kNodeRoom);
  line += " line=" + Quoted(note.line, kLineRoom);
  line += " pid=" + std::to_string(note.pid);
  line += " player=" + Quoted(note.player, kPlayerRoom);
  line += " slot=" + std::to_string(note.slot);
  line += " detail=" + Quoted(note.detail, kDetailRoom);
  line += '\n';
  return line;
}

void ErrorTrap(const RunError& error) {
  internal::World& w = internal::world();
  if (w.exiting) internal::EndWithoutWords();
  STRINGS.error_code = static_cast<int16_t>(error.code());
  STRINGS.error_location = error.location();
  w.error_detail = error.what();
  w.error_source = internal::SourceName(error.file());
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
