#include "door/curses_console.h"

#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "door/cp437.h"
#include "door/hangup_signals.h"

namespace kx::door {

namespace {

constexpr int kRows = 25;
constexpr int kCols = 80;
constexpr int kEscDelayMs = 25;  // a lone ESC is told from a key's sequence in this time

// The curses colour of each of the eight PC colours (black, blue, green, cyan,
// red, magenta, brown, light grey); 8..15 are their bright forms.
constexpr std::array<short, 8> kCursesColour = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The Unicode characters need a UTF-8 locale. One the sysop chose is kept;
// with none chosen (the C locale) the terminal is taken to speak UTF-8.
void ChooseCharacterSet() {
  const char* name = std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  if (name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
}

class CursesConsole final : public Console {
 public:
  CursesConsole(SCREEN* screen, WINDOW* pad) : screen_(screen), pad_(pad) {
    // Colour pairs 1..16 are the PC colours on black; with fewer than 16
    // terminal colours the bright ones are the eight in bold.
    if (has_colors() && start_color() == OK) {
      bright_colours_ = COLORS >= 16 && COLOR_PAIRS > 16;
      const int pairs = bright_colours_ ? 16 : 8;
      if (COLOR_PAIRS > pairs) {
        colours_ = true;
        for (int c = 0; c < pairs; ++c) {
          const short fg = static_cast<short>(kCursesColour[static_cast<std::size_t>(c & 7)] + (c >= 8 ? 8 : 0));
          init_pair(static_cast<short>(c + 1), fg, COLOR_BLACK);
        }
      }
    }
    raw();  // every key reaches the door; the sysop ends a call with F10
    noecho();
    nonl();
    keypad(pad_, TRUE);
    nodelay(pad_, TRUE);
    set_escdelay(kEscDelayMs);
    scrollok(pad_, TRUE);
    wsetscrreg(pad_, top_ - 1, bottom_ - 1);
    cchar_t blank = Cell(' ');
    wbkgrndset(pad_, &blank);
    werase(pad_);
    clearok(curscr, TRUE);
    Refresh();
  }

  ~CursesConsole() override {
    delwin(pad_);
    endwin();
    delscreen(screen_);
  }

  void SetWindow(int top, int bottom) override {
    top_ = std::clamp(top, 1, kRows);
    bottom_ = std::clamp(bottom, top_, kRows);
    wsetscrreg(pad_, top_ - 1, bottom_ - 1);
  }

  void Clear() override {
    const cchar_t blank = Cell(' ');
    wbkgrndset(pad_, &blank);
    for (int r = top_; r <= bottom_; ++r) {
      wmove(pad_, r - 1, 0);
      wclrtoeol(pad_);
    }
    row_ = top_;
    col_ = 1;
  }

  void MoveTo(int row, int col) override {
    row_ = std::clamp(row, 1, kRows);
    col_ = std::clamp(col, 1, kCols);
  }

  int Row() const override { return row_; }
  int Column() const override { return col_; }
  void SetColour(int foreground) override { colour_ = foreground & 15; }

  void Print(std::string_view bytes) override {
    // Each byte is put in its cell as a character; nothing is interpreted, so
    // no byte of the text can act on the terminal.
    std::array<cchar_t, kCols + 1> run{};
    std::size_t i = 0;
    while (i < bytes.size()) {
      if (col_ > kCols) NewLine();
      const int start = col_;
      std::size_t n = 0;
      while (i < bytes.size() && col_ <= kCols) {
        run[n++] = Cell(Cp437ToUnicode(static_cast<uint8_t>(bytes[i++])));
        ++col_;
      }
      mvwadd_wchnstr(pad_, row_ - 1, start - 1, run.data(), static_cast<int>(n));
    }
  }

  void NewLine() override {
    col_ = 1;
    if (row_ == bottom_) {
      wsetscrreg(pad_, top_ - 1, bottom_ - 1);
      wscrl(pad_, 1);
    } else if (row_ < kRows) {
      ++row_;
    }
  }

  void Refresh() override {
    // The top left part of the 80 x 25 screen that fits on the terminal.
    const int shown_rows = std::min(LINES, kRows);
    const int shown_cols = std::min(COLS, kCols);
    if (shown_rows < 1 || shown_cols < 1) return;
    wmove(pad_, row_ - 1, std::min(col_, kCols) - 1);
    pnoutrefresh(pad_, 0, 0, 0, 0, shown_rows - 1, shown_cols - 1);
    doupdate();
  }

  Key ReadKey() override {
    for (;;) {
      wint_t ch = 0;
      const int got = wget_wch(pad_, &ch);
      if (got == ERR) return Key{};
      if (got == KEY_CODE_YES) {
        switch (ch) {
          case KEY_F(1): return Key{Key::kF1, 0};
          case KEY_F(10): return Key{Key::kF10, 0};
          case KEY_BACKSPACE: return Key{Key::kChar, 8};
          case KEY_ENTER: return Key{Key::kChar, 13};
          case KEY_RESIZE:
            // The terminal changed size: draw the part that fits now.
            clearok(curscr, TRUE);
            Refresh();
            continue;
          default: return Key{Key::kOther, 0};
        }
      }
      if (ch == 27) return Key{Key::kEsc, 0};
      if (ch == '\n' || ch == '\r') return Key{Key::kChar, 13};
      if (ch < 0x80) return Key{Key::kChar, static_cast<uint8_t>(ch)};
      // A character typed beyond ASCII is its PC byte, where it has one.
      const int byte = UnicodeToCp437(static_cast<char32_t>(ch));
      if (byte >= 0) return Key{Key::kChar, static_cast<uint8_t>(byte)};
      return Key{Key::kOther, 0};
    }
  }

  int PollFd() const override { return STDIN_FILENO; }

 private:
  // A cell of the character in the current colour on black.
  cchar_t Cell(char32_t ch) const {
    attr_t attr = A_NORMAL;
    short pair = 0;
    if (colours_) {
      pair = static_cast<short>((bright_colours_ ? colour_ : (colour_ & 7)) + 1);
      if (!bright_colours_ && colour_ >= 8) attr = A_BOLD;
    } else if (colour_ >= 8) {
      attr = A_BOLD;
    }
    const wchar_t text[2] = {static_cast<wchar_t>(ch), L'\0'};
    cchar_t cell{};
    setcchar(&cell, text, attr, pair, nullptr);
    return cell;
  }

  SCREEN* screen_;
  WINDOW* pad_;                  // the 80 x 25 screen, shown from its top left
  bool colours_ = false;         // the terminal has colour pairs for the PC colours
  bool bright_colours_ = false;  // 16 terminal colours, else bright is bold
  int top_ = 1, bottom_ = 24;    // the text window that scrolls
  int row_ = 1, col_ = 1;        // the cursor, 1-based (col_ 81: the row is full)
  int colour_ = 7;               // the foreground, 0..15
};

}  // namespace

std::unique_ptr<Console> OpenCursesConsole() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return nullptr;
  InstallHangupSignals();
  ChooseCharacterSet();
  std::fflush(stdout);
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) return nullptr;
  WINDOW* pad = newpad(kRows, kCols);
  if (pad == nullptr) {
    endwin();
    delscreen(screen);
    return nullptr;
  }
  return std::make_unique<CursesConsole>(screen, pad);
}

}  // namespace kx::door
