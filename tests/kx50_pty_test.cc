// The real kx50 over a pseudo-terminal: the caller's line is the slave side
// (KX50_COM1), the test is the caller on the master side.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <vterm.h>

#include <cstdio>
#include <chrono>
#include <fstream>
#include <regex>
#include <string>

#include "store/record_file.h"
#include "store/records.h"
#include "tests/game_folder.h"
#include "tests/pty_call.h"

namespace kx::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Stores day as the last maintenance day of the game in folder path.
void SetLastMaintenanceDay(const std::string& path, int16_t day) {
  store::Folder folder = store::Folder::Open(path);
  store::RecordFile info = store::RecordFile::Open("kx50info", 62, store::Access::kReadWrite, folder);
  store::MaintenanceRecord m = info.Read<store::MaintenanceRecord>(2);
  m.last_maintenance_day = day;
  info.Write(2, m);
}

class Kx50OverPty : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(line_.master(), 0);
    std::ofstream(game_.File("kx.def")) << "Pty Caller\n9600\n3600\n";
    game_.AddPlayer(1, "Pty Caller", "Pty Ship");
  }
  // Starts kx50 and signs the returning caller on as far as the prompt.
  bool StartAtPrompt() {
    Start();
    if (!WaitFor("Hit <RETURN> to continue...")) return false;
    Type("\r");
    return WaitFor("Option (H=help)? ");
  }
  void TearDown() override {
    line_.HangUp();
    KillAndReap(pid_);
  }

  // Starts kx50 COM1 in the game folder with no terminal of its own.
  void Start() {
    pid_ = Spawn(game_.path(), line_.slave());
    ASSERT_GE(pid_, 0);
  }

  // Starts kx50 COM1 in folder with the caller's line on slave; -1 on failure.
  static pid_t Spawn(const std::string& folder, const std::string& slave) {
    return SpawnOnLine(KX50_PATH, folder, slave);
  }

  // Starts kx50 with arg in folder, the caller's line on its standard input
  // and output; standard error goes to errors. -1 on failure.
  static pid_t SpawnOnStdio(const std::string& folder, const std::string& slave, const char* arg,
                            const std::string& errors = "/dev/null") {
    return testing::SpawnOnStdio(KX50_PATH, folder, slave, arg, errors);
  }

  // Reads from the caller's line until text has arrived or seconds have passed.
  bool WaitFor(const std::string& text, double seconds = 10) { return line_.WaitFor(text, seconds); }
  void Type(const std::string& keys) { line_.Type(keys); }
  // Waits for kx50 to end; returns its exit status, or -1 after seconds.
  int WaitExit(double seconds) { return testing::WaitExit(pid_, seconds); }

  std::string Snapshot() const {
    return ReadFile(game_.File("galmap.fil")) + ReadFile(game_.File("players.fil")) +
           ReadFile(game_.File("kx50info"));
  }

  GameFolder game_;
  PtyLine line_;  // the caller's line
  pid_t pid_ = -1;
};

TEST_F(Kx50OverPty, ReachesThePromptEchoesKeysAndEndsOnHangUpWritingNothing) {
  ASSERT_TRUE(StartAtPrompt()) << line_.received();
  Type("ab");
  EXPECT_TRUE(WaitFor("\x1b[1;36;40ma\x1b[1;36;40mb")) << "each key is echoed in cyan: " << line_.received();
  const std::string before = Snapshot();
  line_.HangUp();
  const auto hung_up = Clock::now();
  EXPECT_EQ(WaitExit(5), 0);
  EXPECT_LT(Clock::now() - hung_up, std::chrono::seconds(1)) << "a hang-up ends the call at once";
  EXPECT_EQ(Snapshot(), before) << "no record is written when the carrier drops";
  EXPECT_EQ(ReadFile(game_.File("kx50.ERR")), "");
}

TEST_F(Kx50OverPty, ANewcomerNamesAShipSeesTheStatusScreenAndQuits) {
  std::ofstream(game_.File("kx.def")) << "New Caller\n9600\n3600\n";
  Start();
  ASSERT_TRUE(WaitFor("Enter a name for your ship (24 chars max): ")) << line_.received();
  Type("Night Heron\r");
  ASSERT_TRUE(WaitFor("y/n? ")) << line_.received();
  Type("y\r");
  ASSERT_TRUE(WaitFor("Hit <RETURN> to continue...")) << line_.received();
  Type("\r");
  ASSERT_TRUE(WaitFor("Option (H=help)? ")) << line_.received();
  EXPECT_NE(line_.received().find("Laser Shield:"), std::string::npos) << "the status screen was drawn";
  Type("q\r");
  ASSERT_TRUE(WaitFor("Are you sure you want to quit (y/n)? ")) << line_.received();
  Type("y\r");
  EXPECT_TRUE(WaitFor("Thanks for playing Kestrava 5.0")) << line_.received();
  EXPECT_EQ(WaitExit(5), 0);
  store::Folder folder = store::Folder::Open(game_.path());
  const store::RecordFile players = store::RecordFile::Open("players.fil", 128, store::Access::kReadOnly, folder);
  const store::PlayerRecord r = players.Read<store::PlayerRecord>(2);
  EXPECT_EQ(r.player_name, store::FixedText("New Caller", 24));
  EXPECT_EQ(r.ship_name, store::FixedText("Night Heron", 24));
  EXPECT_EQ(ReadFile(game_.File("kx50.ERR")), "");
}

// The sysop's own terminal, as ./play.sh uses it: a local call, the whole game
// drawn by the console on a terminal of 80 x 25, rendered by a terminal
// emulator.
class Kx50Local : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(game_.File("kx.def")) << "Local Player\nLocal\n3600\n";
    vt_ = vterm_new(25, 80);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      if (chdir(game_.path().c_str()) != 0) _exit(120);
      setenv("TERM", "xterm-256color", 1);
      for (const char* v : {"LINES", "COLUMNS", "LC_ALL", "LC_CTYPE", "LANG", "ESCDELAY"}) unsetenv(v);
      execl(KX50_PATH, "kx50", "COM1", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    vterm_free(vt_);
  }

  // Feeds the emulator what has arrived within seconds; false at the end of output.
  bool Feed(double seconds) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return true;
    char buf[4096];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    vterm_input_write(vt_, buf, static_cast<std::size_t>(n));
    return true;
  }
  // Feeds the emulator until a row of the screen holds text (true) or 20 s
  // have passed.
  bool WaitForText(const std::string& text) {
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < end) {
      for (int r = 1; r <= 25; ++r) {
        if (Row(r).find(text) != std::string::npos) return true;
        PassVortex(r, text);
      }
      if (!Feed(0.1)) return false;
    }
    return false;
  }
  // The whole screen, one row a line, for a failure's message.
  std::string Screen() {
    std::string text;
    for (int r = 1; r <= 25; ++r) text += Row(r) + "\n";
    return text;
  }
  // The Crystal Vortex may lie in the sector a call signs on in; a test that
  // waits for something else passes it by with an empty answer, once.
  void PassVortex(int r, const std::string& text) {
    static const std::string kVortex = "You have discovered the Crystal Vortex!!  Enter it (Y/n)?";
    if (vortex_passed_ || text.find("Crystal Vortex") != std::string::npos) return;
    if (Row(r).find(kVortex) == std::string::npos) return;
    vortex_passed_ = true;
    Type("\r");
  }
  // Feeds the emulator until the program has been quiet for half a second
  // (it waits for a key), at most 10 s.
  void Drain() {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 500) <= 0 || !Feed(0)) return;
    }
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Row r (1..25) of the terminal as UTF-8, trailing blanks removed.
  std::string Row(int r) {
    std::string text;
    for (int c = 0; c < 80; ++c) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen_, VTermPos{r - 1, c}, &cell);
      const uint32_t ch = cell.chars[0] == 0 ? ' ' : cell.chars[0];
      char utf8[4];
      std::size_t n = 0;
      if (ch < 0x80) {
        utf8[n++] = static_cast<char>(ch);
      } else if (ch < 0x800) {
        utf8[n++] = static_cast<char>(0xC0 | (ch >> 6));
        utf8[n++] = static_cast<char>(0x80 | (ch & 0x3F));
      } else {
        utf8[n++] = static_cast<char>(0xE0 | (ch >> 12));
        utf8[n++] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        utf8[n++] = static_cast<char>(0x80 | (ch & 0x3F));
      }
      text.append(utf8, n);
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  int WaitExit(int seconds) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
      Feed(0.05);
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    return -1;
  }

  GameFolder game_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t pid_ = -1;
  bool vortex_passed_ = false;
};

TEST_F(Kx50Local, ANewcomerAtTheSysopsTerminalPlaysFromNamingAShipToQuitting) {
  ASSERT_TRUE(WaitForText("Enter a name for your ship (24 chars max):")) << Row(17) << "|" << Row(18);
  Type("Kestrel\r");
  ASSERT_TRUE(WaitForText("y/n?")) << Screen();
  Type("y\r");
  ASSERT_TRUE(WaitForText("Hit <RETURN> to continue...")) << Screen();
  Type("\r");
  ASSERT_TRUE(WaitForText("Option (H=help)?")) << Screen();
  Drain();
  // The status screen, drawn with the line characters of the frame.
  EXPECT_EQ(Row(1).substr(0, 6), "Sector");
  EXPECT_NE(Row(1).find("\u2502 Port/Planet Info"), std::string::npos) << Row(1);
  EXPECT_NE(Row(8).find("\u2502\u250c\u2500\u2500\u2500\u2500\u2500\u2510Stas Genr\u2502Holds:"),
            std::string::npos)
      << Row(8);
  EXPECT_NE(Row(14).find("Armor:"), std::string::npos) << Row(14);
  EXPECT_NE(Row(24).find("minutes left"), std::string::npos) << Row(24);
  EXPECT_EQ(Row(25).substr(0, 20), "[F1/ESC]=Chat ON/OFF");
  // The prompt opens the message window, below the vortex question if one came.
  EXPECT_EQ(Row(vortex_passed_ ? 18 : 17), "Option (H=help)?");
  Type("q\r");
  ASSERT_TRUE(WaitForText("Are you sure you want to quit (y/n)?")) << Screen();
  Type("y\r");
  EXPECT_EQ(WaitExit(10), 0);
  store::Folder folder = store::Folder::Open(game_.path());
  const store::RecordFile players = store::RecordFile::Open("players.fil", 128, store::Access::kReadOnly, folder);
  EXPECT_EQ(players.Read<store::PlayerRecord>(1).ship_name, store::FixedText("Kestrel", 24));
}

TEST_F(Kx50Local, TheBbssHangUpSignalsEndALocalCall) {
  ASSERT_TRUE(WaitForText("Enter a name for your ship (24 chars max):"));
  Drain();
  kill(pid_, SIGTERM);
  EXPECT_EQ(WaitExit(3), 0) << "SIGTERM ends a local call at once";
}

TEST_F(Kx50OverPty, TheBbssHangUpSignalsEndALocalCallOnStandardInputAndOutput) {
  std::ofstream(game_.File("kx.def")) << "Pty Caller\nLocal\n3600\n";
  for (const int signal : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(signal);
    PtyLine line;
    pid_ = SpawnOnStdio(game_.path(), line.slave(), "COM1");
    ASSERT_TRUE(line.WaitFor("Hit <RETURN> to continue...", 10)) << line.received();
    kill(pid_, signal);
    EXPECT_EQ(WaitExit(3), 0);
  }
}

// A fight's outcome is on file before the next prompt: the caller moves into
// a sector guarded by another player's fighters, attacks with 10 of them and
// hangs up at the encounter's next question.
TEST_F(Kx50OverPty, AFightIsOnFileWhenTheCallerHangsUpAtTheNextPrompt) {
  game_.AddPlayer(2, "Guard Owner", "Guard Ship");
  store::SectorRecord guarded = game_.ReadSector(2);
  guarded.fighter_owner = 2;
  guarded.fighter_count = 50;
  guarded.fighter_password = store::FixedText("secret", 12);
  game_.WriteSector(2, guarded);
  // Energy Vampires never find a Silver hull: the move costs its fuel and no more.
  store::PlayerRecord caller = game_.ReadPlayer(1);
  caller.hull_colour = 9;
  game_.WritePlayer(1, caller);
  ASSERT_TRUE(StartAtPrompt()) << line_.received();
  const float fuel_before = game_.ReadPlayer(1).fuel;  // after the day's maintenance
  Type("m\r");
  ASSERT_TRUE(WaitFor("Move to? ")) << line_.received();
  Type("2\r");
  ASSERT_TRUE(WaitFor("S)elf-destruct? ")) << line_.received();
  Type("a\r");
  ASSERT_TRUE(WaitFor("No. of fighters you will attack with? ")) << line_.received();
  Type("10\r");
  // The fight's report, then the next question: the encounter again while
  // fighters remain, otherwise the prompt.
  ASSERT_TRUE(WaitFor("The enemy lost ")) << line_.received();
  const std::size_t report = line_.received().rfind("You lost ");
  ASSERT_TRUE(WaitFor("? ")) << line_.received();
  std::smatch lost;
  const std::string tail = line_.received().substr(report);
  ASSERT_TRUE(std::regex_search(tail, lost, std::regex("You lost  (\\d+) fighters[^Y]*The enemy lost  (\\d+)")))
      << tail;
  const int mine = std::stoi(lost[1]);
  const int theirs = std::stoi(lost[2]);
  EXPECT_TRUE(mine == 10 || theirs == 50) << "the fight goes on until a side has nothing left";
  line_.HangUp();
  EXPECT_EQ(WaitExit(5), 0);

  const store::PlayerRecord me = game_.ReadPlayer(1);
  EXPECT_EQ(me.sector, 2);
  EXPECT_EQ(me.previous_sector, 1);
  EXPECT_EQ(me.fighters, 100.0f - static_cast<float>(mine));
  EXPECT_EQ(me.fuel, fuel_before - 510.0f) << "30 holds, 100 fighters";
  const store::SectorRecord there = game_.ReadSector(2);
  EXPECT_EQ(there.fighter_count, 50.0f - static_cast<float>(theirs));
  EXPECT_EQ(there.fighter_owner, theirs == 50 ? 0 : 2) << "a group with no fighter left is cleared";
  EXPECT_EQ(there.occupants(1), 1) << "listed where it is";
  for (int k = 1; k <= 12; ++k) EXPECT_NE(game_.ReadSector(1).occupants(k), 1) << "and nowhere else";
  EXPECT_EQ(ReadFile(game_.File("kx50.ERR")), "");
}

TEST_F(Kx50OverPty, ARemoteCallWhoseSpeedBeginsWithLEndsAtOnceOnHangUp) {
  std::ofstream(game_.File("kx.def")) << "Pty Caller\nLoCal\n3600\n";
  ASSERT_TRUE(StartAtPrompt()) << line_.received();
  line_.HangUp();
  const auto hung_up = Clock::now();
  EXPECT_EQ(WaitExit(5), 0);
  EXPECT_LT(Clock::now() - hung_up, std::chrono::seconds(2)) << "the carrier is checked on every opened line";
}

// The last maintenance is days ago, and the galaxy is large enough that the
// caller hangs up while the maintenance runs: the hang-up is noticed at the
// closing line.
TEST_F(Kx50OverPty, AHangUpDuringTheMaintenanceLeavesTheDayStoredAndTheNextCallRunsNone) {
  const TempFolder big("kx50big");
  const std::string path = big.path() + "/game";
  ASSERT_EQ(std::system(("'" KXSETUP_PATH "' --sectors 30000 --players 20 '" + path + "' >/dev/null").c_str()), 0);
  auto stored_day = [&] {
    store::Folder folder = store::Folder::Open(path);
    return store::RecordFile::Open("kx50info", 62, store::Access::kReadOnly, folder)
        .Read<store::MaintenanceRecord>(2)
        .last_maintenance_day;
  };
  SetLastMaintenanceDay(path, 13506);
  std::ofstream(path + "/kx.def") << "Pty Caller\n9600\n3600\n";
  pid_ = Spawn(path, line_.slave());
  ASSERT_TRUE(WaitFor("Running Maintenance... Please Stand By (this may take a while)..")) << line_.received();
  line_.HangUp();
  EXPECT_EQ(WaitExit(30), 0);
  EXPECT_NE(stored_day(), 13506) << "the day of the run is on file";

  PtyLine next;
  pid_ = Spawn(path, next.slave());
  const std::string& seen = next.received();
  EXPECT_TRUE(next.WaitFor("Enter a name for your ship (24 chars max): ", 20)) << seen;
  EXPECT_EQ(seen.find("Running Maintenance"), std::string::npos) << "no second run the same day";
  kill(pid_, SIGHUP);
  EXPECT_EQ(WaitExit(5), 0);
}

// A BBS that hands its doors the caller on standard input/output, the port
// name in small letters, a DORINFO1.DEF in capitals, and a local call.
struct StdioCase {
  const char* name;
  const char* arg;
  const char* drop_file;
  const char* speed;
};

TEST_F(Kx50OverPty, CallsOnStandardInputAndOutputArePlayedThere) {
  const StdioCase cases[] = {
      {"remote, com1, DORINFO1.DEF", "com1", "DORINFO1.DEF", "9600"},
      {"local, COM1, dorinfo1.def", "COM1", "dorinfo1.def", "Local"},
      {"local, Com1, DORINFO1.DEF", "Com1", "DORINFO1.DEF", "LOCAL"},
  };
  {
    store::Folder folder = store::Folder::Open(game_.path());
    store::RecordFile info = store::RecordFile::Open("kx50info", 62, store::Access::kReadWrite, folder);
    store::ConfigRecord config = info.Read<store::ConfigRecord>(1);
    config.bbs_type = store::FixedText("DORIN", 5);
    info.Write(1, config);
  }
  std::remove(game_.File("kx.def").c_str());
  for (const StdioCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(game_.File("dorinfo1.def").c_str());
    std::remove(game_.File("DORINFO1.DEF").c_str());
    std::ofstream(game_.File(c.drop_file)) << "BBS\nSYSOP\nX\nCOM1\n" << c.speed
                                           << "\n0\nPty\nCaller\nX\n1\n10\n60\n";
    PtyLine line;
    pid_ = SpawnOnStdio(game_.path(), line.slave(), c.arg);
    ASSERT_GE(pid_, 0);
    ASSERT_TRUE(line.WaitFor("Hit <RETURN> to continue...", 10)) << line.received();
    line.Type("\r");
    ASSERT_TRUE(line.WaitFor("Option (H=help)? ", 10)) << line.received();
    line.Type("x");
    EXPECT_TRUE(line.WaitFor("x", 10)) << "keys are echoed on the line";
    line.HangUp();  // the caller hangs up
    EXPECT_EQ(WaitExit(5), 0);
    EXPECT_EQ(ReadFile(game_.File("kx50.ERR")), "");
  }
}

TEST_F(Kx50OverPty, AFailureOnStandardInputAndOutputBeforeTheLineIsOpenIsNotSilent) {
  std::remove(game_.File("kx.def").c_str());
  const std::string errors = game_.File("errors.txt");
  pid_ = SpawnOnStdio(game_.path(), line_.slave(), "com1", errors);
  EXPECT_EQ(WaitExit(10), 1);
  const std::string said = ReadFile(errors);
  EXPECT_NE(said.find("kx50: File not found\n"), std::string::npos) << said;
  EXPECT_NE(said.find("kx50: Please notify SYSOP: Program failure\n"), std::string::npos) << said;
  EXPECT_NE(ReadFile(game_.File("kx50.ERR")).find("ERROR  53 "), std::string::npos);
}

TEST_F(Kx50OverPty, SighupCountsAsCarrierLoss) {
  ASSERT_TRUE(StartAtPrompt()) << line_.received();
  const std::string before = Snapshot();
  kill(pid_, SIGHUP);
  EXPECT_EQ(WaitExit(3), 0);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(Kx50OverPty, AMissingKxlibStopsTheGameBeforeItShowsAnything) {
  // A copy of kx50 in a folder of its own, without kxlib beside it; the
  // install folder has none either on a build machine.
  const TempFolder bin_folder("kx50bin");
  const std::string& bin = bin_folder.path();
  ASSERT_EQ(std::system(("cp '" KX50_PATH "' '" + bin + "/kx50'").c_str()), 0);
  const std::string out = bin + "/out.txt";
  const std::string command = "cd '" + game_.path() + "' && KX50_COM1='" + line_.slave() + "' '" + bin +
                              "/kx50' COM1 </dev/null >'" + out + "' 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_NE(status, 0);
  const std::string said = ReadFile(out);
  EXPECT_NE(said.find("kxlib"), std::string::npos) << said;
  pollfd p{line_.master(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 100), 0) << "nothing reached the caller";
}

TEST_F(Kx50OverPty, TwoNodesStartingTogetherOnANewDayRunTheMaintenanceOnce) {
  // A large galaxy, so that one maintenance run lasts long enough for the two
  // starts to overlap; its last maintenance lies in the past.
  const TempFolder nodes("kx50nodes");
  const std::string& dir = nodes.path();
  ASSERT_EQ(std::system(("'" KXSETUP_PATH "' --sectors 30000 --players 20 '" + dir + "/game' >/dev/null").c_str()), 0);
  const std::string path = dir + "/game";
  SetLastMaintenanceDay(path, 13506);
  std::ofstream(path + "/kx.def") << "Pty Caller\n9600\n3600\n";
  PtyLine other;
  pid_t pids[2];
  const std::string slaves[2] = {line_.slave(), other.slave()};
  for (int i = 0; i < 2; ++i) {
    pids[i] = Spawn(path, slaves[i]);
    ASSERT_GE(pids[i], 0);
  }

  std::string seen[2];
  const int masters[2] = {line_.master(), other.master()};
  const auto end = Clock::now() + std::chrono::seconds(30);
  auto prompted = [&](int i) {
    return seen[i].find("Enter a name for your ship (24 chars max): ") != std::string::npos;
  };
  while (!(prompted(0) && prompted(1)) && Clock::now() < end) {
    for (int i = 0; i < 2; ++i) {
      pollfd p{masters[i], POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(masters[i], buf, sizeof buf);
      if (n > 0) seen[i].append(buf, static_cast<std::size_t>(n));
    }
  }
  EXPECT_TRUE(prompted(0) && prompted(1)) << seen[0] << "\n----\n" << seen[1];
  int runs = 0;
  for (const std::string& s : seen) runs += s.find("Running Maintenance...") != std::string::npos;
  EXPECT_EQ(runs, 1) << "exactly one node runs the maintenance";
  for (const pid_t pid : pids) {
    kill(pid, SIGHUP);
    pid_ = pid;
    EXPECT_EQ(WaitExit(5), 0);
  }
}

}  // namespace
}  // namespace kx::testing
