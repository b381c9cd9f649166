// The ncurses console run for real: a child process draws on it inside a
// pseudo-terminal of type xterm-256color, and a terminal emulator renders what
// reached the terminal, so the checks read rows, columns, characters and
// colours as the sysop would see them. Keys are typed into the terminal as
// xterm sends them.
#include "door/curses_console.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "door/cp437.h"
#include "door/hangup_signals.h"

namespace kx::door {
namespace {

// The child's side: the console and a way to tell the parent where it is.
class Child {
 public:
  Child(Console& console, int report_fd) : console_(console), report_fd_(report_fd) {}
  Console& console() { return console_; }
  // Shows everything so far, then marks the place in the terminal's output
  // with a window-title sequence the parent waits for.
  void Sync() {
    console_.Refresh();
    const std::string mark = "\x1b]2;kxsync-" + std::to_string(++syncs_) + "\x07";
    if (::write(STDOUT_FILENO, mark.data(), mark.size()) < 0) std::_Exit(5);
  }
  // Waits (up to five seconds) for the next key and hands it to the parent.
  void ReportNextKey() {
    Key key;
    for (int i = 0; i < 50 && key.kind == Key::kNone; ++i) {
      key = console_.ReadKey();
      if (key.kind != Key::kNone) break;
      pollfd p{console_.PollFd(), POLLIN, 0};
      ::poll(&p, 1, 100);
    }
    const uint8_t bytes[2] = {key.kind, key.ch};
    if (::write(report_fd_, bytes, 2) != 2) std::_Exit(6);
  }

 private:
  Console& console_;
  int report_fd_;
  int syncs_ = 0;
};

// A child process with the console on a pseudo-terminal of rows x cols, and
// the terminal emulator that shows what it wrote.
class ConsoleInPty {
 public:
  ConsoleInPty(int rows, int cols, const std::function<void(Child&)>& body, const char* term = "xterm-256color")
      : vt_(vterm_new(rows, cols)), rows_(rows), cols_(cols) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    int report[2];
    if (::pipe(report) != 0) std::abort();
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
      ::close(report[0]);
      ::setenv("TERM", term, 1);
      for (const char* v : {"LINES", "COLUMNS", "LC_ALL", "LC_CTYPE", "LANG", "ESCDELAY"}) ::unsetenv(v);
      int status = 0;
      try {
        std::unique_ptr<Console> console = OpenCursesConsole();
        if (!console) std::_Exit(3);
        Child child(*console, report[1]);
        body(child);
      } catch (...) {
        status = 4;
      }
      std::_Exit(status);
    }
    ::close(report[1]);
    report_fd_ = report[0];
  }

  ~ConsoleInPty() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(master_);
    ::close(report_fd_);
    vterm_free(vt_);
  }

  // Renders the child's output until its n-th sync mark.
  void AwaitSync(int n) {
    const std::string mark = "\x1b]2;kxsync-" + std::to_string(n) + "\x07";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::size_t at;
    while ((at = unshown_.find(mark)) == std::string::npos) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no sync mark " << n;
      ASSERT_TRUE(ReadSome(100)) << "the child ended before sync mark " << n;
    }
    // What came after the mark (the next steps, the end of the program) is
    // shown later.
    Show(at + mark.size());
  }

  // Types bytes as the sysop's terminal sends them.
  void Type(std::string_view bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // The key the child read next.
  Key AwaitKey() {
    pollfd p{report_fd_, POLLIN, 0};
    uint8_t bytes[2] = {Key::kNone, 0};
    // Keep the terminal's output flowing while the child reads keys.
    for (int i = 0; i < 60; ++i) {
      ReadSome(0);
      Show(unshown_.size());
      if (::poll(&p, 1, 100) > 0) {
        if (::read(report_fd_, bytes, 2) != 2) break;
        break;
      }
    }
    return Key{static_cast<Key::Kind>(bytes[0]), bytes[1]};
  }

  // Lets the child finish; its exit status (0 when all went well).
  int Finish() {
    while (ReadSome(100)) {
    }
    Show(unshown_.size());
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  char32_t CharAt(int r, int c) const {
    const VTermScreenCell cell = Cell(r, c);
    return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  }
  // Row r from column from, trailing blanks removed (ASCII, '?' for others).
  std::string Row(int r, int from = 1) const {
    std::string row;
    for (int c = from; c <= cols_; ++c) {
      const char32_t ch = CharAt(r, c);
      row += ch < 128 ? static_cast<char>(ch) : '?';
    }
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
  }
  // The terminal's colour index of the cell's foreground / background, -1
  // for the default.
  int Foreground(int r, int c) const {
    const VTermScreenCell cell = Cell(r, c);
    return VTERM_COLOR_IS_INDEXED(&cell.fg) ? cell.fg.indexed.idx : -1;
  }
  int Background(int r, int c) const {
    const VTermScreenCell cell = Cell(r, c);
    return VTERM_COLOR_IS_INDEXED(&cell.bg) ? cell.bg.indexed.idx : -1;
  }
  int CursorRow() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row + 1;
  }
  int CursorCol() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col + 1;
  }
  int rows() const { return rows_; }

 private:
  VTermScreenCell Cell(int r, int c) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &cell);
    return cell;
  }
  // Reads what is there (waiting up to timeout_ms); false once the child's
  // side is closed.
  bool ReadSome(int timeout_ms) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return true;
    char buf[8192];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    unshown_.append(buf, static_cast<std::size_t>(n));
    return true;
  }
  // Hands the first n bytes read to the terminal emulator.
  void Show(std::size_t n) {
    vterm_input_write(vt_, unshown_.data(), n);
    unshown_.erase(0, n);
  }

  VTerm* vt_;
  VTermScreen* screen_;
  int rows_, cols_;
  pid_t pid_ = -1;
  int master_ = -1;
  int report_fd_ = -1;
  std::string unshown_;  // read from the terminal, not yet shown by the emulator
};

TEST(CursesConsoleTest, TextLandsAtItsRowAndColumnInItsColour) {
  ConsoleInPty pty(25, 80, [](Child& child) {
    Console& con = child.console();
    con.SetColour(14);
    con.MoveTo(3, 10);
    con.Print("Hello");
    con.SetColour(1);
    con.MoveTo(17, 1);
    con.Print("blue");
    // The sixteen PC colours, one letter each.
    con.MoveTo(5, 1);
    for (int c = 0; c < 16; ++c) {
      con.SetColour(c);
      con.Print(std::string(1, static_cast<char>('a' + c)));
    }
    // A line that reaches column 80 goes on in the next row.
    con.SetColour(7);
    con.MoveTo(20, 1);
    con.Print(std::string(85, 'w'));
    con.MoveTo(25, 54);
    con.Print("Test Caller");
    child.Sync();
  });
  pty.AwaitSync(1);
  EXPECT_EQ(pty.Row(3), "         Hello");
  EXPECT_EQ(pty.Foreground(3, 10), 11);  // bright yellow
  EXPECT_EQ(pty.Background(3, 10), 0);   // on black
  EXPECT_EQ(pty.Row(17), "blue");
  EXPECT_EQ(pty.Foreground(17, 1), 4);  // PC blue is terminal colour 4
  EXPECT_EQ(pty.Row(5), "abcdefghijklmnop");
  const int terminal_colour[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(pty.Foreground(5, c + 1), terminal_colour[c]) << "PC colour " << c;
    EXPECT_EQ(pty.Background(5, c + 1), 0) << "PC colour " << c;
  }
  EXPECT_EQ(pty.Row(20), std::string(80, 'w'));
  EXPECT_EQ(pty.Row(21), "wwwww");
  EXPECT_EQ(pty.Row(25, 54), "Test Caller");
  // The terminal's cursor is where the console's is.
  EXPECT_EQ(pty.CursorRow(), 25);
  EXPECT_EQ(pty.CursorCol(), 65);
  EXPECT_EQ(pty.Finish(), 0);
}

TEST(CursesConsoleTest, TextWindowScrollsWhileRowTwentyFiveStays) {
  ConsoleInPty pty(25, 80, [](Child& child) {
    Console& con = child.console();
    con.SetWindow(1, 24);
    con.MoveTo(25, 1);
    con.Print("[F1/ESC]=Chat ON/OFF");
    con.MoveTo(1, 1);
    for (int i = 1; i <= 30; ++i) {
      con.Print("L" + std::to_string(i));
      con.NewLine();
    }
    child.Sync();
    con.Clear();
    con.Print("top");
    child.Sync();
    // With the window at 17..23 only those rows move.
    con.SetWindow(17, 23);
    con.MoveTo(16, 1);
    con.Print("above");
    con.MoveTo(23, 1);
    con.Print("last");
    con.NewLine();
    child.Sync();
  });
  pty.AwaitSync(1);
  // Thirty lines in a 24-row window: the last is on row 23, row 24 is the
  // fresh blank line, and the first seven scrolled away.
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(pty.Row(r), "L" + std::to_string(r + 7)) << "row " << r;
  EXPECT_EQ(pty.Row(24), "");
  EXPECT_EQ(pty.Row(25), "[F1/ESC]=Chat ON/OFF");
  EXPECT_EQ(pty.CursorRow(), 24);
  EXPECT_EQ(pty.CursorCol(), 1);

  pty.AwaitSync(2);
  EXPECT_EQ(pty.Row(1), "top");
  for (int r = 2; r <= 24; ++r) EXPECT_EQ(pty.Row(r), "") << "row " << r;
  EXPECT_EQ(pty.Row(25), "[F1/ESC]=Chat ON/OFF");

  pty.AwaitSync(3);
  EXPECT_EQ(pty.Row(16), "above");
  EXPECT_EQ(pty.Row(22), "last");
  EXPECT_EQ(pty.Row(23), "");
  EXPECT_EQ(pty.Row(1), "top");
  EXPECT_EQ(pty.Row(25), "[F1/ESC]=Chat ON/OFF");
  EXPECT_EQ(pty.Finish(), 0);
}

TEST(CursesConsoleTest, EveryPcByteShowsAsItsCharacterAndNoneActsOnTheTerminal) {
  ConsoleInPty pty(25, 80, [](Child& child) {
    Console& con = child.console();
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    con.MoveTo(2, 1);
    con.Print(all.substr(0, 128));  // rows 2 and 3
    con.MoveTo(5, 1);
    con.Print(all.substr(128));  // rows 5 and 6
    // What would clear the screen and turn the text red, if it got through.
    con.MoveTo(10, 1);
    con.Print("\x1b[2J\x1b[31mX\r\n\a\b");
    child.Sync();
  });
  pty.AwaitSync(1);
  for (int b = 0; b < 256; ++b) {
    const int row = (b < 128 ? 2 : 5) + (b % 128) / 80;
    const int col = (b % 128) % 80 + 1;
    EXPECT_EQ(pty.CharAt(row, col), Cp437ToUnicode(static_cast<uint8_t>(b))) << "byte " << b;
  }
  EXPECT_EQ(pty.CharAt(10, 1), U'←');
  EXPECT_EQ(pty.Row(10, 2).substr(0, 3), "[2J");
  EXPECT_EQ(pty.CharAt(10, 5), U'←');
  EXPECT_EQ(pty.Row(10, 6).substr(0, 4), "[31m");
  EXPECT_EQ(pty.CharAt(10, 10), U'X');
  EXPECT_EQ(pty.CharAt(10, 11), U'♪');
  EXPECT_EQ(pty.CharAt(10, 12), U'◙');
  EXPECT_EQ(pty.CharAt(10, 13), U'•');
  EXPECT_EQ(pty.CharAt(10, 14), U'◘');
  EXPECT_NE(pty.Foreground(10, 10), 1);  // not turned red
  EXPECT_EQ(pty.CharAt(2, 1), U' ');     // not cleared: byte 0 is a blank ...
  EXPECT_EQ(pty.CharAt(2, 2), U'☺');     // ... and byte 1 still there
  EXPECT_EQ(pty.Finish(), 0);
}

TEST(CursesConsoleTest, FunctionKeysALoneEscapeAndPlainKeysAreToldApart) {
  const struct {
    const char* typed;  // as xterm sends it
    Key key;
  } cases[] = {
      {"\x1bOP", {Key::kF1, 0}},      {"\x1b[21~", {Key::kF10, 0}}, {"\x1b", {Key::kEsc, 0}},
      {"a", {Key::kChar, 'a'}},       {"\r", {Key::kChar, 13}},     {"\n", {Key::kChar, 13}},
      {"\x7f", {Key::kChar, 8}},      {"\x08", {Key::kChar, 8}},    {"\x1b[15~", {Key::kOther, 0}},
      {"\xc3\xa9", {Key::kChar, 0x82}},  // é typed in UTF-8 is PC byte 0x82
      {"\x1bOP", {Key::kF1, 0}},
  };
  const int count = static_cast<int>(std::size(cases));
  ConsoleInPty pty(25, 80, [count](Child& child) {
    for (int i = 0; i < count; ++i) child.ReportNextKey();
  });
  for (const auto& c : cases) {
    const auto typed_at = std::chrono::steady_clock::now();
    pty.Type(c.typed);
    const Key got = pty.AwaitKey();
    // Even a lone ESC is known at once, not after a long escape delay.
    EXPECT_LT(std::chrono::steady_clock::now() - typed_at, std::chrono::milliseconds(400));
    EXPECT_EQ(got.kind, c.key.kind) << "typed " << ::testing::PrintToString(std::string(c.typed));
    EXPECT_EQ(got.ch, c.key.ch) << "typed " << ::testing::PrintToString(std::string(c.typed));
  }
  EXPECT_EQ(pty.Finish(), 0);
}

TEST(CursesConsoleTest, SmallerTerminalShowsTheTopLeftOfTheScreen) {
  ConsoleInPty pty(20, 60, [](Child& child) {
    Console& con = child.console();
    con.MoveTo(3, 10);
    con.Print("Hello");
    con.MoveTo(1, 55);
    con.Print("0123456789");
    con.MoveTo(25, 1);
    con.Print("STATUS");  // below what the terminal shows
    if (con.Row() != 25 || con.Column() != 7) std::_Exit(7);
    con.MoveTo(20, 1);
    con.Print("row20");
    child.Sync();
  });
  pty.AwaitSync(1);
  EXPECT_EQ(pty.Row(3), "         Hello");
  EXPECT_EQ(pty.Row(1, 55), "012345");
  EXPECT_EQ(pty.Row(20), "row20");
  EXPECT_EQ(pty.Finish(), 0);
}

TEST(CursesConsoleTest, SigtermStaysTheDoorsHangUpSignalNotCursesOwn) {
  // ncurses takes SIGTERM for itself (to end the program) unless the program
  // has a handler already: the console must leave the BBS's signal to the door.
  ConsoleInPty pty(25, 80, [](Child&) {
    ResetHangupSignal();
    std::raise(SIGTERM);
    std::_Exit(HangupSignalled() ? 0 : 8);
  });
  EXPECT_EQ(pty.Finish(), 0);
}

TEST(CursesConsoleTest, NoConsoleWithoutATerminalOrWithAnUnknownOne) {
  // Standard input and output are no terminal.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(null_fd, STDOUT_FILENO);
    std::_Exit(OpenCursesConsole() == nullptr ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // A terminal whose type terminfo does not know.
  ConsoleInPty pty(25, 80, [](Child&) { std::_Exit(1); }, "no-such-terminal-type");
  EXPECT_EQ(pty.Finish(), 3);  // the child found no console
}

}  // namespace
}  // namespace kx::door
