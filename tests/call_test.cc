// Whole calls played in-process: start-up to the first prompt, and the ways a
// call ends before it gets there.
#include <gtest/gtest.h>

#include <pthread.h>

#include <fstream>
#include <regex>

#include "game/call.h"
#include "store/numbers.h"
#include "store/record_file.h"
#include "tests/call_harness.h"
#include "tests/game_folder.h"

namespace kx::testing {
namespace {

// Gives each test its own game folder with one player, whose name is the one WriteDropFile() puts
// on the first line. A test writes the drop file, or leaves it out to provoke the error, then
// scripts the events on w and calls Play(). Tests that need a second call build another CallWorld
// on the same folder, so only what was stored on disk carries over through the fixture.
class CallTest : public ::testing::Test {
 protected:
  void SetUp() override { game.AddPlayer(1, "Test Caller", "Test Ship"); }
  void WriteDropFile(const std::string& speed, int seconds = 3600) {
    std::ofstream(game.File("kx.def")) << "Test Caller\n" << speed << "\n" << seconds << "\n";
  }
  int Play(const std::string& command_line = "COM1") {
    // Static, so the library is loaded once for all the calls made through Play().
    static const game::KxlibBinding kxlib = game::KxlibBinding::LoadFrom(KXLIB_PATH);
    return game::RunCall(w.seams(), kxlib, command_line);
  }
  std::string Log() const {
    // Binary mode keeps the CR LF line ends as they are in the file, which the log test matches.
    std::ifstream in(game.File("kx50.ERR"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  GameFolder game;
  // Must stay below game: members are built in order of declaration, and this one takes the folder
  // from game.
  CallWorld w{&game.folder()};
};

TEST_F(CallTest, ARemoteCallReachesThePromptAndEndsOnHangUp) {
  WriteDropFile("9600");
  // The final hang-up ends the call. Without it the script would run empty and further waits would
  // just move the clock on.
  w.Type("\r").Type("x\r").HangUp();
  EXPECT_EQ(Play(), 0);
  EXPECT_EQ(w.lines_opened, 1);
  EXPECT_EQ(w.caller.Row(17), "Option (H=help)? x");
  EXPECT_EQ(w.Local(17), "Option (H=help)? x");
  // The prompt ends in a blank, which Row() trims.
  EXPECT_EQ(w.caller.Row(18), "Option (H=help)?");
  EXPECT_EQ(w.Local(25).substr(0, 20), "[F1/ESC]=Chat ON/OFF");
  EXPECT_EQ(Log(), "");
}

TEST_F(CallTest, TheFirstCallOfADayRunsTheMaintenanceThroughKxlibOnce) {
  WriteDropFile("9600");
  w.HangUp();
  EXPECT_EQ(Play(), 0);
  const std::string& sent = w.caller.bytes;
  const auto running = sent.find("Running Maintenance... Please Stand By (this may take a while)..");
  ASSERT_NE(running, std::string::npos);
  EXPECT_LT(sent.find("Loading info.. stand by..."), running);
  EXPECT_LT(running, sent.find("Maintenance complete...."));
  EXPECT_EQ(sent.find("Sectors indicated"), std::string::npos) << "that line is the sysop's only";
  // The sysop's screen: the library's line between the caller's two.
  std::vector<std::string> rows;
  for (int r = 1; r <= 24; ++r) rows.push_back(w.Local(r));
  // Gives the index from 0, so screen row r is r - 1, and 24 stands for a text that no row holds.
  const auto at = [&](const std::string& text) { return std::find(rows.begin(), rows.end(), text) - rows.begin(); };
  const auto indicated = at(" 10  Sectors indicated");
  ASSERT_LT(indicated, 24);
  EXPECT_LT(at("Running Maintenance... Please Stand By (this may take a while).."), indicated);
  EXPECT_LT(indicated, at("Maintenance complete...."));
  const store::RecordFile info = store::RecordFile::Open("kx50info", 62, store::Access::kReadOnly, game.folder());
  EXPECT_EQ(info.Read<store::MaintenanceRecord>(2).last_maintenance_day, DayNumber(1, 2, 2025));

  // The new world's clock starts on the same date as the first, so the day stored in the folder is
  // what keeps the maintenance from running again.
  CallWorld again{&game.folder()};
  again.HangUp();
  EXPECT_EQ(game::RunCall(again.seams(), game::KxlibBinding::LoadFrom(KXLIB_PATH), "COM1"), 0);
  EXPECT_EQ(again.caller.bytes.find("Running Maintenance"), std::string::npos) << "once a day";
}

TEST_F(CallTest, AHangUpDuringTheMaintenancesClosingLineLeavesTheDayStored) {
  WriteDropFile("9600");
  // No event is scripted: the carrier drops inside the write that completes this text, in the
  // middle of start-up.
  w.caller.hang_up_on = "Running Maintenance";
  EXPECT_EQ(Play(), 0);
  EXPECT_EQ(w.caller.bytes.find("Maintenance complete...."), std::string::npos) << "not sent to a dead line";
  const store::RecordFile info = store::RecordFile::Open("kx50info", 62, store::Access::kReadOnly, game.folder());
  EXPECT_EQ(info.Read<store::MaintenanceRecord>(2).last_maintenance_day, DayNumber(1, 2, 2025));
  // Start-up went on to the sign-on's first question, for the sysop alone.
  bool found = false;
  for (int r = 17; r <= 23; ++r) found = found || w.Local(r).ends_with(" found!");
  EXPECT_TRUE(found);
  // The fake line would have recorded these bytes even with the carrier down, so their absence
  // shows that the door did not write them.
  EXPECT_EQ(w.caller.bytes.find("found!"), std::string::npos);
  EXPECT_EQ(w.script.waits, 0) << "the call ended at that question";

  CallWorld again{&game.folder()};
  again.HangUp();
  EXPECT_EQ(game::RunCall(again.seams(), game::KxlibBinding::LoadFrom(KXLIB_PATH), "COM1"), 0);
  EXPECT_EQ(again.caller.bytes.find("Running Maintenance"), std::string::npos) << "no second run the same day";
}

TEST_F(CallTest, PortNamesInAnyCaseNameTheSameLine) {
  WriteDropFile("9600");
  for (const char* name : {"com1", "Com1", "cOM2", "COM2"}) {
    SCOPED_TRACE(name);
    // A fresh world for each name keeps lines_opened at 1 and gives each call its own hang-up.
    CallWorld call{&game.folder()};
    call.HangUp();
    EXPECT_EQ(game::RunCall(call.seams(), game::KxlibBinding::LoadFrom(KXLIB_PATH), name), 0);
    EXPECT_EQ(call.lines_opened, 1);
    EXPECT_EQ(call.opened_port, std::string(name).substr(3) == "1" ? "COM1:" : "COM2:");
  }
}

TEST_F(CallTest, SpeedsThatAreNoLineSpeedOpenTheLineAtItsDefault) {
  struct {
    const char* speed;
    // Text and negative speeds are expected to reach the line as 0, which caller_line_test.cc
    // expects to set the device to 9600. A huge positive speed comes through as 9600 itself.
    int baud;
  } cases[] = {{"2400", 2400}, {"-1e30", 0}, {"1e30", 9600}, {"-5", 0}, {"fast", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    WriteDropFile(c.speed);
    CallWorld call{&game.folder()};
    call.HangUp();
    EXPECT_EQ(game::RunCall(call.seams(), game::KxlibBinding::LoadFrom(KXLIB_PATH), "COM1"), 0);
    EXPECT_EQ(call.opened_baud, c.baud);
  }
}

TEST_F(CallTest, ALineThatFailsToOpenIsRetriedFourteenTimes) {
  WriteDropFile("9600");
  // Fourteen opens throw and the fifteenth succeeds. Failed opens do not count in lines_opened, so
  // it ends at 1.
  w.failing_opens = 14;
  w.HangUp();
  EXPECT_EQ(Play(), 0);
  EXPECT_EQ(w.lines_opened, 1);
  EXPECT_EQ(STRINGS.port_errors, 14);
  EXPECT_EQ(Log(), "");

  CallWorld again{&game.folder()};
  // One failure more uses up the last try: the call ends with status 1 and the error is logged.
  again.failing_opens = 15;
  EXPECT_EQ(game::RunCall(again.seams(), game::KxlibBinding::LoadFrom(KXLIB_PATH), "COM1"), 1);
  EXPECT_EQ(again.lines_opened, 0);
  EXPECT_EQ(again.Local(17), "Comm Port I/O Error");
  EXPECT_NE(Log().find("ERROR  57 "), std::string::npos) << Log();
}

TEST_F(CallTest, ALocalCallOnALineNobodyWatchesLocallyIsPlayedOnTheLine) {
  WriteDropFile("Local", 600);
  w.local_call_on_line = true;
  // F1 comes while the second prompt waits, so a chat would have started before the hang-up.
  w.Type("\r").Type("x\r").Press(F1()).HangUp();
  EXPECT_EQ(Play(), 0);
  EXPECT_EQ(w.lines_opened, 1);
  // The call still counts as local, although its line was opened and its keys came from the
  // caller.
  EXPECT_EQ(local_mode, 1);
  EXPECT_EQ(w.caller.Row(17), "Option (H=help)? x");
  EXPECT_EQ(w.caller.Row(18), "Option (H=help)?");
  EXPECT_EQ(w.caller.bytes.find("Sysop CHAT"), std::string::npos) << "no sysop to chat with";
}

TEST_F(CallTest, AFailureBeforeTheLineIsOpenIsReportedWhereSomeoneSeesIt) {
  w.local_call_on_line = true;  // and no drop file
  EXPECT_EQ(Play(), 1);
  ASSERT_GE(w.reports.size(), 3u);
  EXPECT_EQ(w.reports[0], "File not found");
  EXPECT_EQ(w.reports[1], "Please notify SYSOP: Program failure");
  EXPECT_TRUE(w.reports[2].starts_with("Error  53 in line  ")) << w.reports[2];
}

TEST_F(CallTest, AMissingDropFileIsReportedOnTheLocalScreenAndLogged) {
  // 28830 seconds after midnight, which the log line below must show as 08:00:30.
  w.clock.seconds = 8 * 3600 + 30;
  EXPECT_EQ(Play(), 1);
  EXPECT_EQ(w.lines_opened, 0);
  EXPECT_EQ(w.caller.bytes, "") << "no line was open: nothing reaches a caller";
  std::vector<std::string> rows;
  for (int r = 1; r <= 24; ++r) rows.push_back(w.Local(r));
  const auto at = std::find(rows.begin(), rows.end(), "File not found");
  ASSERT_NE(at, rows.end());
  // at is an iterator into the rows, so at[1] and at[2] are the two screen rows right below the
  // message.
  EXPECT_EQ(at[1], "Please notify SYSOP: Program failure");
  EXPECT_TRUE(std::regex_match(at[2], std::regex("Error  53 in line  [0-9]+ of Kestrava 5\\.0")))
      << at[2];
  EXPECT_TRUE(std::regex_match(
      Log(), std::regex("ERROR  53  AT LINE  [0-9]+  ON 01-02-2025 AT 08:00:30 IN KESTRAVA 5\\.0\r\n")))
      << Log();
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Now Exiting Kestrava..."), rows.end());
  EXPECT_EQ(w.Local(22), "Please stand by while the BBS is reloaded...");
}

TEST_F(CallTest, ARemoteCallOnAnUnknownLineIsABadFileName) {
  WriteDropFile("2400");
  EXPECT_EQ(Play("COM3"), 1);
  EXPECT_EQ(w.lines_opened, 0);
  EXPECT_NE(Log().find("ERROR  64 "), std::string::npos);
  bool shown = false;
  for (int r = 1; r <= 24; ++r) shown = shown || w.Local(r) == "Bad file name specified";
  EXPECT_TRUE(shown);
}

TEST_F(CallTest, ATimeThatIsNoNumberEndsTheCallAsExpired) {
  // Written by hand because WriteDropFile() takes the time as a number.
  std::ofstream(game.File("kx.def")) << "Test Caller\n9600\nplenty\n";
  EXPECT_EQ(Play(), 0);
  EXPECT_NE(w.caller.bytes.find("Your time has expired!"), std::string::npos);
  EXPECT_NE(w.caller.bytes.find("Now Exiting Kestrava..."), std::string::npos);
  // Running out of time is a normal end: status 0 and nothing logged, unlike the error tests
  // above.
  EXPECT_EQ(Log(), "");
}

TEST_F(CallTest, ALocalCallOpensNoLine) {
  WriteDropFile("Local", 600);
  // The keys come from the sysop's keyboard, as a local call has no caller. No hang-up follows:
  // once the keys are used, waiting moves the clock on through the 600 seconds allowed.
  w.Press(Char('\r')).Press(Char('x')).Press(Char('\r'));
  EXPECT_EQ(Play("COM3"), 0) << "a local call needs no line, whatever the command line says";
  EXPECT_EQ(w.lines_opened, 0);
  EXPECT_EQ(w.Local(17), "Option (H=help)? x");
  EXPECT_EQ(w.caller.bytes, "");

}

// Runs f on a thread whose stack holds stack_bytes; a call whose depth grew
// with its length would overflow it.
template <class F>
void OnSmallStack(std::size_t stack_bytes, F f) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread;
  // It captures nothing, so it converts to the plain function pointer that pthread_create takes; f
  // travels through the void pointer instead.
  auto run = [](void* arg) -> void* {
    (*static_cast<F*>(arg))();
    return nullptr;
  };
  // The assertion returns from this function alone, so the caller must check for itself that f
  // ran.
  ASSERT_EQ(pthread_create(&thread, &attr, run, &f), 0);
  // The thread uses f, which lives in this frame, so it must end before the function returns.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST_F(CallTest, ALongCallKeepsTheSameCallDepth) {
  WriteDropFile("9600", 30000);
  // A Silver hull meets no Energy Vampires, so the moves cost the same fuel.
  store::PlayerRecord ship = game.ReadPlayer(1);
  ship.hull_colour = 9;
  // 4000 rounds of two moves make 8000 moves, which leaves 625 units of fuel for each.
  ship.fuel = 5e6f;
  game.WritePlayer(1, ship);
  // Info, the advanced options and back, Redo, Quit answered no, a key
  // without a command, a move to sector 2 and back: seven main prompts a round.
  const char* const kRound[] = {"i\r", "o\r", "m\r", "d\r", "q\r", "n\r", "x\r", "m\r", "2\r", "m\r", "1\r"};
  constexpr int kRounds = 4000;
  w.Type("\r");
  for (int i = 0; i < kRounds; ++i) {
    for (const char* answer : kRound) w.Type(answer);
  }
  w.HangUp();
  // Stays -1 if the thread never starts, so the check on status fails then too.
  int status = -1;
#if defined(__SANITIZE_ADDRESS__)
  constexpr std::size_t kStack = 4 << 20;  // sanitizers use more stack per frame
#else
  // 262144 bytes over 28000 main prompts is about nine bytes each, so a stack frame left behind at
  // every prompt would overflow it. Raising this or lowering kRounds weakens the test.
  constexpr std::size_t kStack = 256 << 10;
#endif
  OnSmallStack(kStack, [&] { status = Play(); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(w.script.done(), true) << "every answer was read";
  auto count = [&](const std::string& text) {
    std::size_t n = 0;
    // The search goes on one byte past each match; without that step it would find the same match
    // for ever.
    for (std::size_t at = 0; (at = w.caller.bytes.find(text, at)) != std::string::npos; ++at) ++n;
    return n;
  };
  // 7 * 4000 + 1 = 28001: the extra prompt is the one where the caller hangs up after the last
  // round.
  EXPECT_EQ(count("Option (H=help)? "), 7u * kRounds + 1);
  EXPECT_EQ(count("Move to? "), 2u * kRounds);
  EXPECT_EQ(game.ReadPlayer(1).sector, 1);
  EXPECT_EQ(game.ReadSector(2).occupants(1), 0) << "left sector 2 each time";
  EXPECT_EQ(count("Laser Cannon Class: "), std::size_t{kRounds});
  EXPECT_EQ(count("Are you sure you want to quit (y/n)? "), std::size_t{kRounds});
}

}  // namespace
}  // namespace kx::testing
