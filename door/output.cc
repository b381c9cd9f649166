// Screen output: the output operations, the seven colours, the message window
// (a ring of the seven rows 17..23) and the sysop's status line on row 25.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "door/internal.h"
#include "store/numbers.h"

namespace kx::door {

namespace {

constexpr char kEsc = 27;

struct ColourEntry {
  int local;             // local console foreground
  const char* ansi;      // sent to the caller after ESC
};
constexpr ColourEntry kColours[] = {
    {9, "[1;34;40m"},  {10, "[1;32;40m"}, {11, "[1;36;40m"}, {12, "[1;31;40m"},
    {13, "[1;35;40m"}, {14, "[1;33;40m"}, {15, "[1;37;40m"},
};

BlockText<16>& SequenceOf(Colour colour) {
  switch (colour) {
    case Colour::kBlue: return COLORS.blue;
    case Colour::kGreen: return COLORS.green;
    case Colour::kCyan: return COLORS.cyan;
    case Colour::kRed: return COLORS.red;
    case Colour::kMagenta: return COLORS.magenta;
    case Colour::kYellow: return COLORS.yellow;
    case Colour::kWhite: return COLORS.white;
  }
  return COLORS.yellow;
}

std::string Decimal(int n) { return std::to_string(n); }

// Writes out_text to both sides; line_end adds the line end of SendLine.
void Send(bool line_end) {
  // A caller gone while the step sends is remembered and the bytes dropped;
  // the step goes on to its writes and the next wait ends the call.
  if (internal::Remote() && !internal::CallerGone()) {
    std::string bytes;
    if (tab_column > 1) bytes.append(static_cast<std::size_t>(tab_column - 1), ' ');
    bytes += colour_seq.view();
    bytes += out_text.view();
    if (line_end) bytes += "\r\n\r";
    internal::WritePort(bytes);
  }
  Console& console = LocalConsole();
  if (tab_column > 1) console.MoveTo(console.Row(), tab_column);
  internal::LocalPrint(out_text);
  if (line_end) internal::LocalNewLine();
  out_text.clear();
  tab_column = 1;
  colour_seq.clear();
  SetColour(Colour::kYellow);
}

// The widest message line: the window blanks 79 columns of a row, and a line
// must not wrap into the row below.
constexpr std::size_t kMessageWidth = 79;

// The next row of the message window after msg_row.
int NextMessageRow() { return msg_row == 23 ? 17 : msg_row + 1; }

// A msg_row outside the window (before start-up set it) starts it at its top.
void KeepMessageRowInWindow() {
  if (msg_row < 17 || msg_row > 23) msg_row = 17;
}

// A message line cut into lines of at most kMessageWidth characters, each
// break at the last blank that fits (the blank itself goes); a run of more
// than kMessageWidth characters without a blank is cut where it reaches it.
std::vector<std::string> BreakMessage(std::string_view text) {
  std::vector<std::string> lines;
  while (text.size() > kMessageWidth) {
    const std::size_t blank = text.rfind(' ', kMessageWidth);
    if (blank == std::string_view::npos || blank == 0) {
      lines.emplace_back(text.substr(0, kMessageWidth));
      text.remove_prefix(kMessageWidth);
    } else {
      lines.emplace_back(text.substr(0, blank));
      text.remove_prefix(blank + 1);
    }
  }
  lines.emplace_back(text);
  return lines;
}

// The colour whose sequence colour_seq begins with; yellow when none.
Colour ColourOfSequence() {
  const Colour all[] = {Colour::kBlue,    Colour::kGreen,  Colour::kCyan, Colour::kRed,
                        Colour::kMagenta, Colour::kYellow, Colour::kWhite};
  for (const Colour c : all) {
    const std::string_view seq = SequenceOf(c).view();
    if (!seq.empty() && colour_seq.view().substr(0, seq.size()) == seq) return c;
  }
  return Colour::kYellow;
}

// Steps 1-3 of ShowMessage: blank the row after the new line, both sides.
void PrepareMessageRow() {
  internal::BlankMessageRow(NextMessageRow());
  LocalConsole().MoveTo(msg_row, 1);
  colour_seq += std::string(1, kEsc) + "[" + Decimal(msg_row) + ";1H";
}

void AdvanceMessageRow() {
  ++msg_row;
  if (msg_row == 24) msg_row = 17;
}

}  // namespace

int MessageRows(std::string_view text) { return static_cast<int>(BreakMessage(text).size()); }

void internal::BlankMessageRow(int row) {
  Console& console = LocalConsole();
  console.MoveTo(row, 1);
  console.Print(std::string(79, ' '));
  colour_seq += std::string(1, kEsc) + "[" + Decimal(row) + ";1H";
  colour_seq += std::string(1, kEsc) + "[K";
}

void BuildColours() {
  BlockText<16>* sequences[] = {&COLORS.blue, &COLORS.green, &COLORS.cyan, &COLORS.red,
                                &COLORS.magenta, &COLORS.yellow, &COLORS.white};
  for (int i = 0; i < 7; ++i) *sequences[i] = std::string(1, kEsc) + kColours[i].ansi;
  COLORS.echo = std::string(1, kEsc) + "[1;36;40m";
}

void SetColour(Colour colour) {
  LocalConsole().SetColour(kColours[static_cast<int>(colour)].local);
  colour_seq = SequenceOf(colour);
}

void SendLine() { Send(true); }

void SendText() { Send(false); }

void PutAt() {
  LocalConsole().MoveTo(cur_row, cur_col);
  colour_seq += std::string(1, kEsc) + "[" + Decimal(cur_row) + ";" + Decimal(cur_col) + "H";
  SendText();
}

void ShowMessage() {
  KeepMessageRowInWindow();
  if (out_text.view().size() <= kMessageWidth) {
    PrepareMessageRow();
    SendLine();
    AdvanceMessageRow();
    return;
  }
  // Too long for one row: message lines of whole words, each in the colour
  // chosen for the text (a bell rings once, with the first).
  const Colour colour = ColourOfSequence();
  const std::vector<std::string> lines = BreakMessage(out_text.view());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) SetColour(colour);
    out_text = lines[i];
    PrepareMessageRow();
    SendLine();
    AdvanceMessageRow();
  }
}

void AskLine() {
  KeepMessageRowInWindow();
  if (out_text.view().size() > kMessageWidth) {
    // A prompt too long for one row: its leading words as message lines, the
    // prompt on the row where the answer is typed.
    const Colour colour = ColourOfSequence();
    std::vector<std::string> lines = BreakMessage(out_text.view());
    const std::string prompt = lines.back();
    lines.pop_back();
    for (const std::string& line : lines) {
      out_text = line;
      ShowMessage();
      SetColour(colour);
    }
    out_text = prompt;
  }
  PrepareMessageRow();
  ReadLine();
  AdvanceMessageRow();
  ShowMinutesLeft();
}

void PressReturn() {
  SetColour(Colour::kMagenta);
  out_text = "Hit <RETURN> to continue...";
  AskLine();
}

void StatusLine() {
  Console& console = LocalConsole();
  console.SetWindow(1, 25);
  out_text = "\f";
  SendLine();
  console.SetColour(15);
  console.MoveTo(25, 1);
  console.Print("[F1/ESC]=Chat ON/OFF");
  console.MoveTo(25, 30);
  console.Print("[F10]=Force Exit");
  console.MoveTo(25, 54);
  std::string name = caller_name.str();
  name.resize(25, ' ');
  console.Print(name);
  console.SetWindow(1, 24);
  SetColour(Colour::kYellow);
  out_text.clear();
  console.MoveTo(1, 1);
  console.Refresh();
}

void ShowMinutesLeft() {
  const float minutes = std::floor((time_allowed - elapsed) / 60.0f);
  if (minutes == STRINGS.minutes_shown) return;
  const int16_t row = cur_row, col = cur_col;
  const std::string text = out_text.str();
  SetColour(Colour::kWhite);
  cur_row = 24;
  cur_col = 1;
  std::string shown = NumText(minutes);
  shown.resize(4, ' ');
  out_text = shown;
  PutAt();
  cur_row = row;
  cur_col = col;
  out_text = text;
  STRINGS.minutes_shown = minutes;
}

}  // namespace kx::door
