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

class CallTest : public ::testing::Test {
 protected:
  void SetUp() override { game.AddPlayer(1, "Test Caller", "Test Ship"); }
  void WriteDropFile(const std::string& speed, int seconds = 3600) {
    std::ofstream(game.File("kx.def")) << "Test Caller\n" << speed << "\n" << seconds << "\n";
  }
  int Play(const std::string& command_line = "COM1") {
    static const game::KxlibBinding kxlib = game::KxlibBinding::LoadFrom(KXLIB_PATH);
    return game::RunCall(w.seams(), kxlib, command_line);
  }
  std::string Log() const {
    std::ifstream in(game.File("kx50.ERR"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  GameFolder game;
  CallWorld w{&game.folder()};
};

TEST_F(CallTest, ARemoteCallReachesThePromptAndEndsOnHangUp) {
  WriteDropFile("9600");
  w.Type("\r").Type("x\r").HangUp();
  EXPECT_EQ(Play(), 0);
  EXPECT_EQ(w.lines_opened, 1);
  EXPECT_EQ(w.caller.Row(17), "Option (H=help)? x");
  EXPECT_EQ(w.Local(17), "Option (H=help)? x");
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
  bool indicated = false;
  for (int r = 1; r <= 24; ++r) indicated = indicated || w.Local(r) == " 10  Sectors indicated";
  EXPECT_TRUE(indicated);
  const store::RecordFile info = store::RecordFile::Open("kx50info", 62, store::Access::kReadOnly, game.folder());
  EXPECT_EQ(info.Read<store::MaintenanceRecord>(2).last_maintenance_day, DayNumber(1, 2, 2025));

  CallWorld again{&game.folder()};
  again.HangUp();
  EXPECT_EQ(game::RunCall(again.seams(), game::KxlibBinding::LoadFrom(KXLIB_PATH), "COM1"), 0);
  EXPECT_EQ(again.caller.bytes.find("Running Maintenance"), std::string::npos) << "once a day";
}

TEST_F(CallTest, AMissingDropFileIsReportedOnTheLocalScreenAndLogged) {
  w.clock.seconds = 8 * 3600 + 30;
  EXPECT_EQ(Play(), 1);
  EXPECT_EQ(w.lines_opened, 0);
  EXPECT_EQ(w.caller.bytes, "") << "no line was open: nothing reaches a caller";
  std::vector<std::string> rows;
  for (int r = 1; r <= 24; ++r) rows.push_back(w.Local(r));
  const auto at = std::find(rows.begin(), rows.end(), "File not found");
  ASSERT_NE(at, rows.end());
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
  std::ofstream(game.File("kx.def")) << "Test Caller\n9600\nplenty\n";
  EXPECT_EQ(Play(), 0);
  EXPECT_NE(w.caller.bytes.find("Your time has expired!"), std::string::npos);
  EXPECT_NE(w.caller.bytes.find("Now Exiting Kestrava..."), std::string::npos);
  EXPECT_EQ(Log(), "");
}

TEST_F(CallTest, ALocalCallOpensNoLine) {
  WriteDropFile("Local", 600);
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
  auto run = [](void* arg) -> void* {
    (*static_cast<F*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &f), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST_F(CallTest, ALongCallKeepsTheSameCallDepth) {
  WriteDropFile("9600", 30000);
  // A Silver hull meets no Energy Vampires, so the moves cost the same fuel.
  store::PlayerRecord ship = game.ReadPlayer(1);
  ship.hull_colour = 9;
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
  int status = -1;
#if defined(__SANITIZE_ADDRESS__)
  constexpr std::size_t kStack = 4 << 20;  // sanitizers use more stack per frame
#else
  constexpr std::size_t kStack = 256 << 10;
#endif
  OnSmallStack(kStack, [&] { status = Play(); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(w.script.done(), true) << "every answer was read";
  auto count = [&](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = w.caller.bytes.find(text, at)) != std::string::npos; ++at) ++n;
    return n;
  };
  EXPECT_EQ(count("Option (H=help)? "), 7u * kRounds + 1);
  EXPECT_EQ(count("Move to? "), 2u * kRounds);
  EXPECT_EQ(game.ReadPlayer(1).sector, 1);
  EXPECT_EQ(game.ReadSector(2).occupants(1), 0) << "left sector 2 each time";
  EXPECT_EQ(count("Laser Cannon Class: "), std::size_t{kRounds});
  EXPECT_EQ(count("Are you sure you want to quit (y/n)? "), std::size_t{kRounds});
}

}  // namespace
}  // namespace kx::testing
