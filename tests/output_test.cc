// Screen output and the message window, on the caller's terminal and the
// sysop's screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/door_fixture.h"

namespace kx::testing {
namespace {

using door::Colour;

// Drives the door's output calls and compares the bytes sent, the caller's terminal as those bytes
// leave it, and the sysop's local screen. The calls work on shared variables such as out_text,
// cur_row, cur_col, msg_row and colour_seq, so the tests set these first and often check what a
// call leaves in them. Start() has to come before any output. Sent() returns what went out since
// it was last asked, so a bare Sent() drops earlier bytes ahead of an exact comparison.
class OutputTest : public DoorTest {};

TEST_F(OutputTest, MessageOnTheLastWindowRowBlanksTheFirstAndWrapsAround) {
  Start();
  for (int r = 17; r <= 23; ++r) {
    out_text = "line " + std::to_string(r);
    door::ShowMessage();
  }
  EXPECT_EQ(msg_row, 17);
  EXPECT_EQ(w().caller.Row(23), "line 23");
  EXPECT_EQ(w().caller.Row(17), "") << "the row after the newest line is blank";
  EXPECT_EQ(w().Local(23), "line 23");
  EXPECT_EQ(w().Local(17), "");
  // Row 17 is erased before the cursor goes to row 23 for the text.
  EXPECT_NE(Sent().find(kEsc + "[17;1H" + kEsc + "[K" + kEsc + "[23;1H"), std::string::npos);

  out_text = "newest";
  door::ShowMessage();
  EXPECT_EQ(msg_row, 18);
  EXPECT_EQ(w().caller.Row(17), "newest");
  EXPECT_EQ(w().caller.Row(18), "");
  EXPECT_EQ(w().caller.Row(19), "line 19") << "older lines stay until overwritten";
  EXPECT_EQ(w().Local(17), "newest");
  EXPECT_EQ(w().Local(19), "line 19");
}

// A message row outside the window (none set yet, or past its last row)
// starts the window at its top; nothing lands on the rows below it.
TEST_F(OutputTest, AMessageRowOutsideTheWindowStartsAtItsTop) {
  // 0 and 16 lie above the window, 24 and 25 below it. Each value gets a session of its own,
  // closed by Detach() before the next Start().
  for (const int row : {0, 16, 24, 25}) {
    SCOPED_TRACE(row);
    Start();
    msg_row = static_cast<int16_t>(row);
    door::ShowMessage("first");
    EXPECT_EQ(w().caller.Row(17), "first");
    EXPECT_EQ(w().Local(17), "first");
    EXPECT_EQ(msg_row, 18);
    for (const int r : {16, 24, 25}) EXPECT_EQ(w().caller.Row(r), "") << r;
    door::Detach();
  }
}

// A message line and the rows it takes, from msg_row 23 (so a second row
// wraps round to 17).
struct BreakCase {
  const char* name;
  std::string text;
  std::vector<std::string> rows;
};

TEST_F(OutputTest, AMessageWiderThanARowGoesOnTwoRowsBrokenAtABlank) {
  const std::string name(24, 'N');
  const std::string info = name + "  Class  3 ship (Heavy Cruiser) with a Shining Crystal hull.";  // 84
  const std::string solid(100, 'x');
  // A row takes 79 characters, and the blank at the break is dropped. The 84 characters split into
  // 78 and "hull."; a blank right after 79 characters still serves as the break, so the first row
  // stays full. Without a blank the text is cut at 79, leaving 21 for the second row.
  const BreakCase cases[] = {
      {"79 characters fit", std::string(78, 'a') + "b", {std::string(78, 'a') + "b"}},
      {"84 characters", info, {name + "  Class  3 ship (Heavy Cruiser) with a Shining Crystal", "hull."}},
      {"80 characters, blank at 79", std::string(79, 'c') + " d", {std::string(79, 'c'), "d"}},
      {"no blank at all", solid, {solid.substr(0, 79), solid.substr(79)}},
  };
  for (const BreakCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    // A marker on the top row: it would move or vanish if writing on the lower rows scrolled
    // either screen.
    door::PutAt(1, 1, "top row");
    msg_row = 23;
    door::SetColour(Colour::kRed);
    // The bell waits in colour_seq together with the colour. Both rows must come out red but the
    // bell may sound only once, so the second row cannot simply repeat the whole sequence.
    colour_seq += '\a';
    door::ShowMessage(c.text);
    const int rows = static_cast<int>(c.rows.size());
    // One row uses 23 and wraps to 17; two rows use 23 and 17, which leaves 18 as the next.
    EXPECT_EQ(msg_row, rows == 1 ? 17 : 18);
    for (int i = 0; i < rows; ++i) {
      const int r = i == 0 ? 23 : 16 + i;
      EXPECT_EQ(w().caller.Row(r), c.rows[i]) << r;
      EXPECT_EQ(w().Local(r), c.rows[i]) << r;
      EXPECT_EQ(w().caller.ColourAt(r, 1), 1) << "every part in the chosen colour";
    }
    EXPECT_EQ(w().caller.Row(1), "top row") << "nothing scrolled";
    EXPECT_EQ(w().Local(1), "top row");
    const std::string sent = Sent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), '\a'), 1) << "one bell";
    door::Detach();
  }
}

TEST_F(OutputTest, SendLineBytesAndYellowAfterEveryOutput) {
  Start();
  Sent();
  door::SetColour(Colour::kRed);
  out_text = "red text";
  door::SendLine();
  EXPECT_EQ(Sent(), kEsc + "[1;31;40m" + "red text\r\n\r");
  // A chosen colour lasts for one output. SendLine leaves yellow waiting, which is why the next
  // two sends begin with kYellow though no colour is set for them.
  EXPECT_EQ(colour_seq.view(), kYellow);
  EXPECT_TRUE(out_text.empty());

  out_text = "";
  door::SendLine();
  EXPECT_EQ(Sent(), kYellow + "\r\n\r") << "an empty line still sends its colour and line end";

  out_text = "no end";
  door::SendText();
  EXPECT_EQ(Sent(), kYellow + "no end");
}

TEST_F(OutputTest, TabColumnIndentsOnceOnBothScreens) {
  Start();
  cur_row = 5;
  cur_col = 1;
  out_text = "";
  // With empty text this only brings the cursor to a known place; the Sent() after it drops those
  // bytes.
  door::PutAt();
  Sent();
  // Column 19 means 18 blanks, sent ahead of the colour sequence. The call puts tab_column back to
  // 1, so the next line starts at the left edge.
  tab_column = 19;
  out_text = "Kestrava 5.0";
  door::SendLine();
  EXPECT_EQ(Sent(), std::string(18, ' ') + kYellow + "Kestrava 5.0\r\n\r");
  EXPECT_EQ(w().caller.Row(5), std::string(18, ' ') + "Kestrava 5.0");
  EXPECT_EQ(w().Local(5), std::string(18, ' ') + "Kestrava 5.0");
  EXPECT_EQ(tab_column, 1);
  out_text = "next";
  door::SendLine();
  EXPECT_EQ(w().caller.Row(6), "next");
  EXPECT_EQ(w().Local(6), "next");
}

TEST_F(OutputTest, PutAtSendsTheCursorSequenceWithoutSpacesOrZeros) {
  Start();
  Sent();
  door::SetColour(Colour::kCyan);
  cur_row = 7;
  cur_col = 48;
  out_text = "here";
  door::PutAt();
  EXPECT_EQ(Sent(), kCyan + kEsc + "[7;48Hhere");
  EXPECT_EQ(w().caller.Row(7), std::string(47, ' ') + "here");
  EXPECT_EQ(w().caller.ColourAt(7, 48), 6);
  EXPECT_TRUE(w().caller.BoldAt(7, 48));
  EXPECT_EQ(w().Local(7), std::string(47, ' ') + "here");
  // The console keeps brightness in the colour number, 3 + 8 = 11 for bright cyan, while the
  // caller's terminal keeps ANSI colour 6 and bold apart.
  EXPECT_EQ(w().console.At(7, 48).colour, 11);
}

TEST_F(OutputTest, LocalModeWritesNoLineAndTheSameLocalScreen) {
  Start("Local");
  EXPECT_EQ(local_mode, 1);
  EXPECT_EQ(w().lines_opened, 0);
  cur_row = 7;
  cur_col = 48;
  out_text = "here";
  door::PutAt();
  out_text = "message";
  door::ShowMessage();
  // The same calls that draw the local screen must leave the caller's side without a single byte.
  EXPECT_EQ(w().caller.bytes, "");
  EXPECT_EQ(w().Local(7), std::string(47, ' ') + "here");
  EXPECT_EQ(w().Local(17), "message");
}

TEST_F(OutputTest, StatusLineClearsBothScreensAndDrawsRow25ForTheSysopOnly) {
  Start();
  out_text = "old text";
  door::ShowMessage();
  Sent();
  door::StatusLine();
  EXPECT_EQ(Sent(), kYellow + "\f\r\n\r") << "the caller's terminal clears on form feed";
  EXPECT_EQ(w().Local(17), "");
  EXPECT_EQ(w().Local(25), "[F1/ESC]=Chat ON/OFF         [F10]=Force Exit        Test Caller");
  // Offset 53 is column 54. The name's 11 characters and 16 blanks fill the row to column 80;
  // Local() above shows no trailing blanks, so the padding is checked on the raw row.
  EXPECT_EQ(w().console.RowBytes(25).substr(53), "Test Caller" + std::string(16, ' '));
  EXPECT_EQ(w().console.At(25, 1).colour, 15);
  // Row 25 never scrolls away.
  for (int i = 0; i < 30; ++i) {
    out_text = "scroll";
    door::SendLine();
  }
  EXPECT_EQ(w().Local(25).substr(0, 20), "[F1/ESC]=Chat ON/OFF");
}

TEST_F(OutputTest, MinutesLeftIsWrittenOnlyWhenItChanges) {
  Start("2400", 3600);
  door::CheckTimeLimit();
  Sent();
  door::ShowMinutesLeft();
  EXPECT_EQ(Sent(), kEsc + "[1;37;40m" + kEsc + "[24;1H 60 ");
  door::ShowMinutesLeft();
  EXPECT_EQ(Sent(), "") << "the same minute is not written again";
  // 3600 - 61 = 3539 seconds are 58.98 minutes, shown as 58: a part of a minute is not rounded up.
  w().clock.Advance(61);
  door::CheckIdleAndTime();
  door::ShowMinutesLeft();
  EXPECT_EQ(w().caller.Row(24), " 58");
  // Any value other than the minutes now left makes the next call write again, though the minute
  // itself has not changed.
  STRINGS.minutes_shown = 22222;  // a redrawn status screen
  door::ShowMinutesLeft();
  EXPECT_NE(Sent(), "");
}

TEST_F(OutputTest, MinutesLeftBeyondSixteenBitsShowAsTheirTextCutToFourColumns) {
  struct {
    // The sign column counts among the four: " 32767" is cut to " 327" and " 1E+07" to " 1E+".
    double minutes;
    const char* shown;
  } cases[] = {{32767, " 327"}, {32768, " 327"}, {40000, " 400"}, {1e7, " 1E+"}, {-40000, "-400"}, {1e36, " 1E+"}};
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minutes);
    // The extra 30 seconds show which way part minutes go. -40000 becomes -39999.5 minutes, which
    // must go down to -40000; cutting toward zero would show "-399". The largest case, 6e37
    // seconds, still fits a float.
    time_allowed = static_cast<float>(c.minutes * 60 + 30);
    elapsed = 0;
    door::ShowMinutesLeft();
    EXPECT_EQ(w().caller.Row(24), c.shown);
    EXPECT_EQ(w().Local(24), c.shown);
  }
  // 40000 and 40001 minutes both read " 400", but each is a new value.
  time_allowed = 40000 * 60.0f;
  door::ShowMinutesLeft();
  Sent();
  time_allowed = 40001 * 60.0f;
  door::ShowMinutesLeft();
  EXPECT_NE(Sent(), "");
}

}  // namespace
}  // namespace kx::testing
