// Reading answers: echo, typed-ahead answers, the line limit, erasing, the
// time limit and idle time-out, sysop chat, F10 and the carrier.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/door_fixture.h"

namespace kx::testing {
namespace {

using door::Colour;

// Keys are laid down in a script before the door code runs, so a test types first and asks
// afterwards; AskLine then meets the keys in that order. The door's state (out_text, answer,
// type_ahead, warn_level and others) is shared with the code under test, which is why the tests
// read and set it directly.
class InputTest : public DoorTest {
 protected:
  // Passes the prompt in through out_text and takes the reply from answer. The reply is handed
  // back as a string of its own, so the next prompt cannot change one already taken.
  std::string Ask(const std::string& prompt) {
    out_text = prompt;
    door::AskLine();
    return answer.str();
  }
  // Plays door code that must end the call; returns its exit status.
  template <class F>
  int EndsCall(F f) {
    // Door code ends a call by throwing CallEnded with the exit status. Only that type is caught:
    // a RunError goes through to the test framework and fails the test. The -1 below is a status
    // no test here expects.
    try {
      f();
    } catch (const door::CallEnded& end) {
      return end.status;
    }
    ADD_FAILURE() << "the call did not end";
    return -1;
  }
};

TEST_F(InputTest, AnswersTypedAheadServeTheNextPromptsWithoutWaiting) {
  Start();
  // One return brings three answers: "m" is given at once and the rest is kept as "5;y;", each
  // waiting answer closed by a semicolon. The next two prompts take "5" and then "y" from there,
  // leaving it empty.
  w().Type("m;5;y\r");
  EXPECT_EQ(Ask("Option? "), "m");
  EXPECT_EQ(type_ahead.view(), "5;y;");
  const int waits = w().script.waits;
  EXPECT_EQ(Ask("Amount? "), "5");
  EXPECT_EQ(Ask("Sure? "), "y");
  EXPECT_EQ(w().script.waits, waits) << "typed-ahead answers need no wait";
  EXPECT_TRUE(type_ahead.empty());
  EXPECT_EQ(w().caller.Row(18), "Amount? 5");
  EXPECT_EQ(w().caller.Row(19), "Sure? y");
  EXPECT_EQ(w().Local(18), "Amount? 5");
  EXPECT_EQ(w().Local(19), "Sure? y");

  w().Type("a;\r");
  EXPECT_EQ(Ask("First? "), "a");
  EXPECT_EQ(Ask("Second? "), "") << "a; leaves an empty answer for the next prompt";
  EXPECT_TRUE(type_ahead.empty());

  // A comma parts answers just as a semicolon does.
  w().Type("x,y\r");
  EXPECT_EQ(Ask("Comma? "), "x");
  EXPECT_EQ(Ask("Then? "), "y");
}

TEST_F(InputTest, EchoGoesInCyanToTheCallerAndTheAnswerEndsOnReturn) {
  Start();
  w().Type("hi\r");
  // Sent() yields what went out since its last call, so this one drops the bytes of the start and
  // leaves the next to hold this prompt alone.
  Sent();
  EXPECT_EQ(Ask("Name? "), "hi");
  const std::string sent = Sent();
  EXPECT_NE(sent.find("Name? "), std::string::npos);
  // The colour code is sent anew before every echoed key, the return included, so the text cannot
  // be searched for as a plain "hi".
  EXPECT_NE(sent.find(kCyan + "h" + kCyan + "i" + kCyan + "\r"), std::string::npos);
  EXPECT_EQ(w().caller.Row(17), "Name? hi");
  // "Name? " fills columns 1 to 6, so the h stands in column 7; 6 is cyan in the ANSI numbering.
  EXPECT_EQ(w().caller.ColourAt(17, 7), 6);
  EXPECT_EQ(w().Local(17), "Name? hi");
}

TEST_F(InputTest, TheLineHoldsAtMost254Characters) {
  Start();
  const std::string full(254, 'x');
  w().Type(full + "\r");
  EXPECT_EQ(Ask("? "), full);
  // The 254 x's fill the line, y ends it in place of a return and is dropped, and z with the
  // return is left for the next prompt.
  w().Type(full + "yz\r");
  EXPECT_EQ(Ask("? "), full) << "the 255th character ends the line unstored";
  EXPECT_EQ(Ask("? "), "z") << "what follows is the next answer";
}

TEST_F(InputTest, ErasingOnAnEmptyAnswerEchoesNothing) {
  Start();
  // The first BS finds nothing to erase, the second removes b and the DEL removes a, leaving c.
  // The literal is split because c is a hex digit and would otherwise be read as part of \x7f.
  w().Type("\bab\b\x7f" "c\r");
  Sent();
  EXPECT_EQ(Ask("? "), "c");
  const std::string sent = Sent();
  // Each echoed erasure is three bytes, so first and last match lie exactly 3 apart only when
  // there are two, back to back. One, three or none would fail the comparison.
  EXPECT_EQ(sent.find("\b \b"), sent.rfind("\b \b") - 3)
      << "two erasures echoed, the first BS on an empty answer none";
  EXPECT_EQ(w().caller.Row(17), "? c");
  EXPECT_EQ(w().Local(17), "? c");
}

TEST_F(InputTest, APromptWiderThanARowAsksOnItsLastWords) {
  Start();
  const std::string words = std::string(70, 'w') + " and more words";  // 85 characters
  w().Type("yes\r");
  door::SetColour(Colour::kMagenta);
  EXPECT_EQ(Ask(words + "? "), "yes");
  for (auto row : {std::function<std::string(int)>([&](int r) { return w().caller.Row(r); }),
                   std::function<std::string(int)>([&](int r) { return w().Local(r); })}) {
    // The 70 w's and " and more" make 79 characters; "words" no longer fits, so the break falls at
    // the blank before it and the answer is typed behind "words? ".
    EXPECT_EQ(row(17), std::string(70, 'w') + " and more");
    EXPECT_EQ(row(18), "words? yes");
  }
  EXPECT_EQ(w().caller.ColourAt(18, 1), 5) << "the prompt keeps its colour";
  // The prompt took rows 17 and 18, so after the return the next message belongs on 19; counting
  // the prompt as one row would overwrite its second half.
  EXPECT_EQ(msg_row, 19);
}

TEST_F(InputTest, ControlKeysAndBytesAbove127AreIgnored) {
  Start();
  w().Type("a\x01\x1b\x80\xff" "b\r");
  EXPECT_EQ(Ask("? "), "ab");
}

TEST_F(InputTest, TimeWarningsComeOnceEachInTheirOrder) {
  // The call gets 450 seconds. After 150 about 300 are left, which is under six minutes and gives
  // level 2; after 290 more about 10 are left, which goes straight to level 5 past the two
  // warnings between.
  Start("2400", 7 * 60 + 30);
  w().Type("a\r");
  Ask("? ");
  EXPECT_EQ(warn_level, 0) << "seven minutes left: nothing";
  w().clock.Advance(150);  // 5 minutes left
  w().Type("b\r");
  Ask("? ");
  EXPECT_EQ(warn_level, 2);
  EXPECT_NE(w().caller.bytes.find("WARNING: Your time expires in 5 minutes..."), std::string::npos);
  EXPECT_NE(w().caller.bytes.find(kEsc + "[1;31;40m\a"), std::string::npos)
      << "red with a bell for the caller";
  w().clock.Advance(290);  // under a minute left: straight to expiry
  w().Type("c\r");
  EXPECT_EQ(EndsCall([&] { Ask("? "); }), 0);
  EXPECT_EQ(warn_level, 5);
  const std::string& all = w().caller.bytes;
  EXPECT_EQ(all.find("WARNING: Your time expires in 2 minutes"), std::string::npos);
  EXPECT_EQ(all.find("WARNING: Your time expires in 1 minute"), std::string::npos);
  EXPECT_NE(all.find("Your time has expired!"), std::string::npos);
  EXPECT_LT(all.find("Your time has expired!"), all.find("Now Exiting Kestrava..."));
  EXPECT_EQ(Log(), "") << "running out of time is no error";
}

TEST_F(InputTest, ElapsedAndIdleTimeAreMeasuredAcrossMidnight) {
  Start("2400", 3600);
  // Both differences come out negative and need a day added: 120 - 85320 + 86400 = 1200 seconds
  // elapsed, and 120 - 86340 + 86400 = 180 idle. At 300 on the clock the idle time is 360, over
  // the limit of 300.
  call_start = 86400 - 1080;   // the call began at 23:42
  w().clock.seconds = 120;      // now 00:02
  last_key_time = 86400 - 60;   // the last key at 23:59: three minutes idle
  door::CheckIdleAndTime();
  EXPECT_FLOAT_EQ(elapsed, 1200);
  EXPECT_EQ(warn_level, 0) << "40 minutes are left";
  w().clock.seconds = 300;  // 00:05: six minutes idle
  EXPECT_THROW(door::CheckIdleAndTime(), door::CallEnded);
}

TEST_F(InputTest, TimesKeptAsSinglesOrAClockSetBackALittleAreNoMidnight) {
  Start();
  // The nearest single is about 46000.3008, so the clock seems to be a fraction of a second behind
  // the stored time. If every negative difference counted as midnight, a day would be added and
  // the call would end as idle.
  w().clock.seconds = 46000.3;  // as a single this rounds up, above the clock
  w().Type("a\r");
  EXPECT_EQ(Ask("? "), "a");
  w().clock.seconds -= 2;  // the system clock is set back two seconds
  w().Type("b\r");
  EXPECT_EQ(Ask("? "), "b");
}

// The time limit: seconds left at a check, the warning level already given,
// and what the check leaves pending.
struct LimitCase {
  double seconds_left;
  // Levels seen here: 0 for no warning yet, 2 under six minutes, 3 under three, 4 under two and 5
  // under one, when the time is up.
  int16_t level_before;
  int16_t level_after;
  const char* pending;  // "" when nothing new is pending
};
// The bounds are strict: 360 seconds left give nothing, 359.5 give the five-minute warning. A
// check that finds the level already reached leaves nothing pending, as with 180 seconds at level
// 2, or -100 at level 5. From level 0, 119.5 seconds jump to level 4 and only that text is
// pending.
constexpr LimitCase kLimitCases[] = {
    {7 * 60, 0, 0, ""},
    {6 * 60, 0, 0, ""},
    {6 * 60 - 0.5, 0, 2, "WARNING: Your time expires in 5 minutes..."},
    {3 * 60, 2, 2, ""},
    {3 * 60 - 0.5, 2, 3, "WARNING: Your time expires in 2 minutes..."},
    {2 * 60 - 0.5, 3, 4, "WARNING: Your time expires in 1 minute..."},
    {2 * 60 - 0.5, 0, 4, "WARNING: Your time expires in 1 minute..."},
    {60 - 0.5, 4, 5, "Your time has expired!"},
    {60 - 0.5, 0, 5, "Your time has expired!"},
    {-100, 5, 5, ""},
};

TEST_F(InputTest, TheTimeLimitGivesEachWarningOnceAndJumpsToTheLatest) {
  Start("2400", 3600);
  for (const LimitCase& c : kLimitCases) {
    SCOPED_TRACE(c.seconds_left);
    // Level and pending text outlive a check, so each row sets them afresh; otherwise the level of
    // the row before would hold back the warning.
    warn_level = c.level_before;
    STRINGS.warning_pending = 0;
    STRINGS.warning_text.clear();
    // The check works from elapsed, so no clock has to move. The half seconds in the table are
    // exact in a single, which keeps the rows beside a bound on their side of it.
    elapsed = static_cast<float>(3600 - c.seconds_left);
    door::CheckTimeLimit();
    EXPECT_EQ(warn_level, c.level_after);
    EXPECT_EQ(STRINGS.warning_pending, *c.pending ? 1 : 0);
    EXPECT_EQ(STRINGS.warning_text.view(), c.pending);
  }
}

// Idle time: the call ends only once more than five minutes have passed
// without a key.
struct IdleCase {
  double pause;
  bool ends;
};
constexpr IdleCase kIdleCases[] = {{299, false}, {300, false}, {300.5, true}, {301, true}};

TEST_F(InputTest, IdleTimeOutStartsAfterFiveMinutes) {
  for (const IdleCase& c : kIdleCases) {
    SCOPED_TRACE(c.pause);
    Start();
    w().Pause(c.pause);
    w().Type("a\r");
    bool ended = false;
    // EndsCall will not do here, since it reports a failure when the call goes on, as it must for
    // 299 and 300 seconds.
    try {
      Ask("? ");
    } catch (const door::CallEnded&) {
      ended = true;
    }
    EXPECT_EQ(ended, c.ends);
    door::Detach();
  }
}

TEST_F(InputTest, FiveIdleMinutesEndTheCall) {
  Start();
  w().Pause(299);
  w().Type("a\r");
  EXPECT_EQ(Ask("? "), "a") << "299 seconds idle are allowed";
  // No keys are left in the script, so this prompt waits until the idle limit ends the call.
  EXPECT_EQ(EndsCall([&] { Ask("? "); }), 0);
  EXPECT_NE(w().caller.bytes.find("Keyboard timeout after five minutes . . ."), std::string::npos);
  EXPECT_NE(w().caller.bytes.find("Please stand by while the BBS is reloaded..."), std::string::npos);
}

TEST_F(InputTest, F10DuringAPromptSendsTheCallerBack) {
  Start();
  // There is no return after ab, so the prompt is still open when F10 comes.
  w().Type("ab");
  w().Press(F10());
  EXPECT_EQ(EndsCall([&] { Ask("Option? "); }), 0);
  const std::string& all = w().caller.bytes;
  const auto back = all.find("The Sysop has called you back to the BBS...");
  ASSERT_NE(back, std::string::npos);
  EXPECT_LT(back, all.find("Now Exiting Kestrava..."));
  EXPECT_LT(all.find("Now Exiting Kestrava..."), all.find(kEsc + "[22;1HPlease stand by while the BBS is reloaded..."));
  EXPECT_EQ(Log(), "");
}

TEST_F(InputTest, ChatEchoesBothSidesAndAddsNothingToTheAnswer) {
  Start();
  // From F1 to Esc both sides' keys are chat: the caller's "hello" and the sysop's "ok" are echoed
  // but not stored, so only "go" becomes the answer.
  w().Press(F1());
  w().Type("hello\r");
  w().Press(Char('o'));
  w().Press(Char('k'));
  w().Press(Esc());
  w().Type("go\r");
  EXPECT_EQ(Ask("Option? "), "go");
  const std::string& all = w().caller.bytes;
  EXPECT_NE(all.find("Sysop CHAT is now active.."), std::string::npos);
  EXPECT_NE(all.find(kCyan + "h" + kCyan + "e"), std::string::npos);
  EXPECT_NE(all.find(kCyan + "\r\n"), std::string::npos) << "a return in chat also moves down";
  EXPECT_NE(all.find(kCyan + "o" + kCyan + "k"), std::string::npos) << "the sysop's keys reach the caller";
  EXPECT_NE(all.find("Sysop CHAT has now ended..."), std::string::npos);
  EXPECT_NE(all.find("Kestrava is now resuming...   Press <D> to redraw screen.."), std::string::npos);
  EXPECT_EQ(chat_active, 0);
}

TEST_F(InputTest, CarrierLossAtAPromptEndsTheCallWithoutAWord) {
  Start();
  w().Type("ab");
  w().HangUp();
  Sent();
  EXPECT_EQ(EndsCall([&] { Ask("Option? "); }), 0);
  const std::string after = Sent();
  EXPECT_EQ(after.find("Now Exiting"), std::string::npos);
  EXPECT_EQ(Log(), "");
}

// How a caller goes while a step sends its lines: the carrier drops, or the
// BBS sends its hang-up signal (in a local call too).
struct GoneCase {
  const char* name;
  const char* speed;
  bool drop_carrier;
  bool signal;
};
// The exact speed "Local" marks a call without a carrier, so only the signal can end it. "LoCal"
// must still count as a remote call, which a test of the first letter alone would get wrong.
constexpr GoneCase kGoneCases[] = {
    {"carrier lost", "2400", true, false},
    {"hang-up signal, remote", "2400", false, true},
    {"hang-up signal, local", "Local", false, true},
    {"carrier lost on a speed beginning with L", "LoCal", true, false},
};

TEST_F(InputTest, ACallerGoneWhileAStepSendsLetsTheStepFinishAndEndsAtTheNextPrompt) {
  for (const GoneCase& c : kGoneCases) {
    SCOPED_TRACE(c.name);
    Start(c.speed);
    door::ShowMessage("before");
    // The flags are set directly so that the caller is gone before the next send, not at some
    // point in the key script.
    if (c.drop_carrier) w().caller.carrier = false;
    if (c.signal) w().caller.signalled = true;
    Sent();
    // The rest of the step: its lines, and the writes between them.
    int writes_done = 0;
    door::ShowMessage("report of the step");
    ++writes_done;
    door::SendLine();
    ++writes_done;
    EXPECT_EQ(writes_done, 2) << "no send stops the step";
    EXPECT_EQ(Sent(), "") << "nothing goes to a dead line";
    EXPECT_EQ(EndsCall([&] { Ask("Option? "); }), 0);
    EXPECT_EQ(Sent(), "") << "no prompt and no exit texts";
    EXPECT_EQ(w().Local(18), "report of the step") << "the sysop still sees the step's lines";
    // The prompt must look at the line before it waits for a key; "before" and the report have
    // taken rows 17 and 18 by then.
    EXPECT_EQ(w().script.waits, 0) << "the call ends before it waits";
    EXPECT_EQ(Log(), "");
    door::Detach();
  }
}

TEST_F(InputTest, AHangUpWhileWaitingEndsEveryCallThatOpenedALineAndLocalOnesOnTheSignal) {
  for (const GoneCase& c : kGoneCases) {
    SCOPED_TRACE(c.name);
    Start(c.speed);
    w().Type("ab");
    if (c.drop_carrier) w().HangUp();
    if (c.signal) w().Signal();
    EXPECT_EQ(EndsCall([&] { Ask("Option? "); }), 0);
    // The idle time-out would also end the call with status 0, so the clock is what tells the two
    // apart.
    EXPECT_LT(w().clock.seconds - call_start, 10) << "at once, not by the idle time-out";
    EXPECT_EQ(w().caller.bytes.find("Keyboard timeout"), std::string::npos);
    door::Detach();
  }
}

TEST_F(InputTest, FourteenLineErrorsAreRetriedSilentlyAndTheFifteenthEndsTheCall) {
  Start();
  w().caller.failing_writes = 14;
  out_text = "still here";
  door::ShowMessage();
  EXPECT_EQ(w().caller.Row(17), "still here");
  // The count is not cleared by the send that at last succeeds, so errors add up over the call and
  // a single further one is the fifteenth.
  EXPECT_EQ(STRINGS.port_errors, 14);
  w().caller.failing_writes = 1;
  try {
    out_text = "one more";
    door::SendLine();
    FAIL() << "the fifteenth error must reach the trap";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), kDeviceIo);
    // The line works again from here, so that the trap's report can reach the caller. An error
    // ends the call with status 1, where time-outs, F10 and a hang-up give 0.
    w().caller.failing_writes = 0;
    EXPECT_EQ(EndsCall([&] { door::ErrorTrap(e); }), 1);
  }
  EXPECT_NE(w().caller.bytes.find("Comm Port I/O Error"), std::string::npos);
  EXPECT_NE(w().caller.bytes.find("Please notify SYSOP: Program failure"), std::string::npos);
  EXPECT_NE(w().caller.bytes.find("Error  57 in line "), std::string::npos);
  // The first 19 characters stop just before the line number, which changes whenever the door code
  // does.
  EXPECT_EQ(Log().substr(0, 19), "ERROR  57  AT LINE ");
}

TEST_F(InputTest, ASecondErrorWhileReportingOneIsNotTrappedAgain) {
  Start();
  // With 14 errors already counted, the first failed write of the report raises an error inside
  // the trap itself. It must end the call there: another round would use up more failing writes
  // and log a second error.
  STRINGS.port_errors = 14;
  w().caller.failing_writes = 1000;  // the line is dead from here on
  EXPECT_EQ(EndsCall([&] { door::ErrorTrap(RunError(kFileNotFound, "a file is missing")); }), 1);
  EXPECT_EQ(w().caller.failing_writes, 999) << "one failed write, no retries and no second report";
  const std::string log = Log();
  EXPECT_EQ(log.substr(0, 19), "ERROR  53  AT LINE ") << "the first error is the one logged";
  EXPECT_EQ(log.find("ERROR", 1), std::string::npos) << "and only once";
}

TEST_F(InputTest, TheTrapsLinesTakeTheMessageWindowFromItsTopAndScrollNothing) {
  Start();
  door::PutAt(1, 1, "top row");
  // The trap's first line is shorter than this one, so row 17 matches only if the rest of the row
  // is cleared.
  door::PutAt(17, 1, "an old answer on the window's top row, longer than the error line");
  // Six rows are needed, and from row 22 they would run past the window's last row, 23; so the
  // trap has to go back to row 17. The text left in out_text must not turn up among them either.
  msg_row = 22;  // a prompt was answered on row 22
  w().caller.failing_writes = 0;
  out_text = "what was on its way";
  EXPECT_EQ(EndsCall([&] { door::ErrorTrap(RunError(kFileNotFound, "galmap.fil: gone")); }), 1);
  for (auto row : {std::function<std::string(int)>([&](int r) { return w().caller.Row(r); }),
                   std::function<std::string(int)>([&](int r) { return w().Local(r); })}) {
    EXPECT_EQ(row(1), "top row") << "nothing scrolled";
    EXPECT_EQ(row(17), "File not found");
    EXPECT_EQ(row(18), "Please notify SYSOP: Program failure");
    EXPECT_TRUE(row(19).starts_with("Error  53 in line  ")) << row(19);
    EXPECT_EQ(row(20), "");
    EXPECT_EQ(row(21), "Now Exiting Kestrava...");
    EXPECT_EQ(row(22), "Please stand by while the BBS is reloaded...");
  }
  EXPECT_TRUE(w().Local(25).starts_with("galmap.fil: gone")) << "the detail on the sysop's row only";
  ASSERT_EQ(w().sysop_notes.size(), 1u) << "and once more for the sysop, after the screen";
  EXPECT_TRUE(w().sysop_notes[0].starts_with("error 53 at line ")) << w().sysop_notes[0];
  EXPECT_TRUE(w().sysop_notes[0].ends_with(": galmap.fil: gone")) << w().sysop_notes[0];
  EXPECT_EQ(w().caller.bytes.find("galmap.fil"), std::string::npos);
}

// Each number carries a blank on both sides, hence the double blanks around 53 and 120. The date
// is given as month, day, year, and 5.75 seconds are cut to 05, not rounded.
TEST(ErrorLogLine, EveryNumberStandsBetweenBlanks) {
  EXPECT_EQ(door::ErrorLogLine(53, 120, door::Date{3, 7, 2026}, 13 * 3600 + 4 * 60 + 5.75),
            "ERROR  53  AT LINE  120  ON 03-07-2026 AT 13:04:05 IN KESTRAVA 5.0\r\n");
}

// A valid time runs from 0 up to but not including 86400. NaN compares false with everything and
// has no defined conversion to an integer, so it has to be turned away before the hours are worked
// out.
TEST(ErrorLogLine, ATimeOfDayOutsideTheDayIsLoggedAsMidnight) {
  for (const double seconds : {-5.0, -0.5, 86400.0, 1e9, std::nan("")}) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(door::ErrorLogLine(62, 7, door::Date{12, 31, 2025}, seconds),
              "ERROR  62  AT LINE  7  ON 12-31-2025 AT 00:00:00 IN KESTRAVA 5.0\r\n");
  }
}

}  // namespace
}  // namespace kx::testing
