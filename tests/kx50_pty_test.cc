// The real kx50 over a pseudo-terminal: the caller's line is the slave side
// (KX50_COM1), the test is the caller on the master side.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>

#include "store/record_file.h"
#include "store/records.h"
#include "tests/game_folder.h"

namespace kx::testing {
namespace {

using Clock = std::chrono::steady_clock;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Kx50OverPty : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    fcntl(master_, F_SETFD, FD_CLOEXEC);  // kx50 must not hold the caller's side open
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = ptsname(master_);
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
    if (master_ >= 0) close(master_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Starts kx50 COM1 in the game folder with no terminal of its own.
  void Start() {
    pid_ = Spawn(game_.path(), slave_);
    ASSERT_GE(pid_, 0);
  }

  // Starts kx50 COM1 in folder with the caller's line on slave; -1 on failure.
  static pid_t Spawn(const std::string& folder, const std::string& slave) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(folder.c_str()) != 0) _exit(120);
      setenv("KX50_COM1", slave.c_str(), 1);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      setsid();
      execl(KX50_PATH, "kx50", "COM1", static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }

  // Reads from the master until text has arrived or seconds have passed.
  bool WaitFor(const std::string& text, double seconds = 10) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (received_.find(text, from_) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n < 0 && errno == EIO) {
        usleep(2000);  // kx50 has not opened its side yet
        continue;
      }
      if (n <= 0) return false;
      received_.append(buf, static_cast<std::size_t>(n));
    }
    from_ = received_.find(text, from_) + text.size();
    return true;
  }

  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Waits for kx50 to end; returns its exit status, or -1 after seconds.
  int WaitExit(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(5000);
    }
    return -1;
  }

  std::string Snapshot() const {
    return ReadFile(game_.File("galmap.fil")) + ReadFile(game_.File("players.fil")) +
           ReadFile(game_.File("kx50info"));
  }

  GameFolder game_;
  int master_ = -1;
  std::string slave_;
  pid_t pid_ = -1;
  std::string received_;
  std::size_t from_ = 0;
};

TEST_F(Kx50OverPty, ReachesThePromptEchoesKeysAndEndsOnHangUpWritingNothing) {
  ASSERT_TRUE(StartAtPrompt()) << received_;
  Type("ab");
  EXPECT_TRUE(WaitFor("\x1b[1;36;40ma\x1b[1;36;40mb")) << "each key is echoed in cyan: " << received_;
  const std::string before = Snapshot();
  close(master_);
  master_ = -1;
  const auto hung_up = Clock::now();
  EXPECT_EQ(WaitExit(5), 0);
  EXPECT_LT(Clock::now() - hung_up, std::chrono::seconds(1)) << "a hang-up ends the call at once";
  EXPECT_EQ(Snapshot(), before) << "no record is written when the carrier drops";
  EXPECT_EQ(ReadFile(game_.File("kx50.ERR")), "");
}

TEST_F(Kx50OverPty, ANewcomerNamesAShipSeesTheStatusScreenAndQuits) {
  std::ofstream(game_.File("kx.def")) << "New Caller\n9600\n3600\n";
  Start();
  ASSERT_TRUE(WaitFor("Enter a name for your ship (24 chars max): ")) << received_;
  Type("Night Heron\r");
  ASSERT_TRUE(WaitFor("y/n? ")) << received_;
  Type("y\r");
  ASSERT_TRUE(WaitFor("Hit <RETURN> to continue...")) << received_;
  Type("\r");
  ASSERT_TRUE(WaitFor("Option (H=help)? ")) << received_;
  EXPECT_NE(received_.find("Laser Shield:"), std::string::npos) << "the status screen was drawn";
  Type("q\r");
  ASSERT_TRUE(WaitFor("Are you sure you want to quit (y/n)? ")) << received_;
  Type("y\r");
  EXPECT_TRUE(WaitFor("Thanks for playing Kestrava 5.0")) << received_;
  EXPECT_EQ(WaitExit(5), 0);
  store::Folder folder = store::Folder::Open(game_.path());
  const store::RecordFile players = store::RecordFile::Open("players.fil", 128, store::Access::kReadOnly, folder);
  const store::PlayerRecord r = players.Read<store::PlayerRecord>(2);
  EXPECT_EQ(r.player_name, store::FixedText("New Caller", 24));
  EXPECT_EQ(r.ship_name, store::FixedText("Night Heron", 24));
  EXPECT_EQ(ReadFile(game_.File("kx50.ERR")), "");
}

TEST_F(Kx50OverPty, SighupCountsAsCarrierLoss) {
  ASSERT_TRUE(StartAtPrompt()) << received_;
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
  const std::string command = "cd '" + game_.path() + "' && KX50_COM1='" + slave_ + "' '" + bin +
                              "/kx50' COM1 </dev/null >'" + out + "' 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_NE(status, 0);
  const std::string said = ReadFile(out);
  EXPECT_NE(said.find("kxlib"), std::string::npos) << said;
  pollfd p{master_, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 100), 0) << "nothing reached the caller";
}

// A second caller on a second pseudo-terminal, on the same game folder.
struct SecondLine {
  SecondLine() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    grantpt(master);
    unlockpt(master);
    slave = ptsname(master);
  }
  ~SecondLine() { close(master); }
  int master;
  std::string slave;
};

TEST_F(Kx50OverPty, TwoNodesStartingTogetherOnANewDayRunTheMaintenanceOnce) {
  // A large galaxy, so that one maintenance run lasts long enough for the two
  // starts to overlap; its last maintenance lies in the past.
  const TempFolder nodes("kx50nodes");
  const std::string& dir = nodes.path();
  ASSERT_EQ(std::system(("'" KXSETUP_PATH "' --sectors 30000 --players 20 '" + dir + "/game' >/dev/null").c_str()), 0);
  const std::string path = dir + "/game";
  {
    store::Folder folder = store::Folder::Open(path);
    store::RecordFile info = store::RecordFile::Open("kx50info", 62, store::Access::kReadWrite, folder);
    store::MaintenanceRecord m = info.Read<store::MaintenanceRecord>(2);
    m.last_maintenance_day = 13506;
    info.Write(2, m);
  }
  std::ofstream(path + "/kx.def") << "Pty Caller\n9600\n3600\n";
  SecondLine other;
  pid_t pids[2];
  const std::string slaves[2] = {slave_, other.slave};
  for (int i = 0; i < 2; ++i) {
    pids[i] = Spawn(path, slaves[i]);
    ASSERT_GE(pids[i], 0);
  }

  std::string seen[2];
  const int masters[2] = {master_, other.master};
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
