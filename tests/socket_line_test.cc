// The caller's line as a socket: an inherited descriptor (KX50_COM1=fd:N) or
// a connection to a port the BBS opened (KX50_COM1=tcp:HOST:PORT), with the
// telnet a door speaks there: the caller's negotiation dropped, CR NUL and
// CR LF read as one CR, a data byte 255 sent twice, and a closed or reset
// connection as the lost carrier. Then whole calls of the real kx50 on both.
#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "door/caller_line.h"
#include "store/record_file.h"
#include "store/records.h"
#include "store/run_error.h"
#include "tests/game_folder.h"
#include "tests/pty_call.h"

namespace kx::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::string_literals;

// The caller's end of a connection: what arrived, and keys sent.
class Peer {
 public:
  explicit Peer(int fd = -1) : fd_(fd) {}
  ~Peer() { Close(); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  int fd() const { return fd_; }

  void Send(const std::string& bytes) const {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  // Reads until text has arrived after the text waited for last, or seconds pass.
  bool WaitFor(const std::string& text, double seconds = 10) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      const auto at = received_.find(text, from_);
      if (at != std::string::npos) {
        from_ = at + text.size();
        return true;
      }
      PassVortex(text);
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      received_.append(buffer, static_cast<std::size_t>(n));
    }
  }
  // The Crystal Vortex may lie in the sector a call signs on in; a caller
  // who waits for something else passes it by with an empty answer.
  void PassVortex(const std::string& text) {
    static const std::string kVortex = "You have discovered the Crystal Vortex!!  Enter it (Y/n)? ";
    if (text.find(kVortex) != std::string::npos) return;
    const std::size_t at = received_.find(kVortex, std::max(vortex_from_, from_));
    if (at == std::string::npos) return;
    vortex_from_ = at + kVortex.size();
    Send("\r");
  }
  const std::string& received() const { return received_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  std::string received_;
  std::size_t from_ = 0;
  std::size_t vortex_from_ = 0;  // where the next vortex question is looked for
};

// A connected pair of stream sockets, closed on exec: [0] the door's, [1] the caller's.
struct SocketPair {
  SocketPair() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
  }
  ~SocketPair() {
    for (const int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
  int fds[2] = {-1, -1};
};

// A TCP listener on a free port of 127.0.0.1.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 4) != 0) std::abort();
    socklen_t size = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
  }
  ~Listener() { ::close(fd_); }
  std::string Address() const { return "tcp:127.0.0.1:" + std::to_string(port_); }
  // The next connection, or -1 after seconds.
  int Accept(double seconds = 10) const {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return -1;
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// The door's line on the inherited socket fd, as kx50 opens COM1.
std::unique_ptr<door::Line> OpenFd(int fd) {
  const ScopedEnv com1("KX50_COM1", "fd:" + std::to_string(fd));
  return door::OpenCallerLine("COM1", 9600);
}

// Every data byte the door has read so far.
std::string ReadAll(door::Line& line) {
  std::string bytes;
  for (int b = line.ReadByte(); b >= 0; b = line.ReadByte()) bytes += static_cast<char>(b);
  return bytes;
}

// --- Telnet on the line ---

struct TelnetCase {
  const char* what;
  std::vector<std::string> sent;  // the caller's bytes, one send each
  std::string data;               // what the game reads
};

void PrintTo(const TelnetCase& c, std::ostream* os) { *os << c.what; }

class TelnetReading : public ::testing::TestWithParam<TelnetCase> {};

// The caller's bytes, in pieces as they arrive, become the game's keys.
TEST_P(TelnetReading, KeysOnly) {
  SocketPair pair;
  auto line = OpenFd(pair.fds[0]);
  pair.fds[0] = -1;  // the line closes it
  Peer caller(pair.fds[1]);
  pair.fds[1] = -1;
  std::string read;
  for (const std::string& piece : GetParam().sent) {
    caller.Send(piece);
    ::usleep(2000);
    read += ReadAll(*line);
  }
  EXPECT_EQ(read, GetParam().data);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TelnetReading,
    ::testing::Values(
        TelnetCase{"plain keys", {"abc\r"}, "abc\r"},
        TelnetCase{"option offers and requests", {"\xFF\xFB\x01" "a\xFF\xFC\x03" "b\xFF\xFD\x18\xFF\xFE\x1F" "c"}, "abc"},
        TelnetCase{"an option byte that is a command key", {"\xFF\xFBM" "I\r"}, "I\r"},
        TelnetCase{"a negotiation split over reads", {"x\xFF", "\xFD", "\x01y"}, "xy"},
        TelnetCase{"subnegotiation", {"\xFF\xFA\x1F\x00\x50\x00\x19\xFF\xF0q"s}, "q"},
        TelnetCase{"subnegotiation with IAC IAC, split", {"\xFF\xFA\x18\xFF", "\xFF" "M\xFF", "\xF0" "Q"}, "Q"},
        TelnetCase{"two-byte commands", {"\xFF\xF1" "a\xFF\xF9" "b"}, "ab"},
        TelnetCase{"IAC IAC is the byte 255", {"a\xFF\xFF" "b"}, "a\xFF" "b"},
        TelnetCase{"CR NUL", {std::string("y\r\0n\r\0", 6)}, "y\rn\r"},
        TelnetCase{"CR LF", {"y\r\nn\r\n"}, "y\rn\r"},
        TelnetCase{"CR, then LF in the next read", {"y\r", "\nn"}, "y\rn"},
        TelnetCase{"CR CR LF", {"\r\r\n"}, "\r\r"},
        TelnetCase{"LF alone stays", {"a\nb"}, "a\nb"},
        TelnetCase{"NUL without CR stays", {std::string("a\0b", 3)}, std::string("a\0b", 3)}));

// Waiting says yes only when a key is there, not for negotiation alone.
TEST(SocketLine, NegotiationAloneIsNoKey) {
  SocketPair pair;
  auto line = OpenFd(pair.fds[0]);
  pair.fds[0] = -1;
  Peer caller(pair.fds[1]);
  pair.fds[1] = -1;
  caller.Send("\xFF\xFB\x01\xFF\xFD\x03");
  ::usleep(2000);
  EXPECT_FALSE(line->Waiting());
  EXPECT_EQ(line->ReadByte(), -1);
  caller.Send("k");
  ::usleep(2000);
  EXPECT_TRUE(line->Waiting());
  EXPECT_EQ(line->ReadByte(), 'k');
}

// A data byte 255 goes out twice; everything else as it is.
TEST(SocketLine, DoublesByte255) {
  SocketPair pair;
  auto line = OpenFd(pair.fds[0]);
  pair.fds[0] = -1;
  Peer caller(pair.fds[1]);
  pair.fds[1] = -1;
  line->Write("a\xFF" "b\xFF\xFF\r\n\xC4");
  line.reset();  // closes the door's end: the caller reads to the end
  ASSERT_FALSE(caller.WaitFor("never", 2));
  EXPECT_EQ(caller.received(), "a\xFF\xFF" "b\xFF\xFF\xFF\xFF\r\n\xC4");
}

// The carrier is the connection: closed by the caller, the line is lost, and
// writes after it neither fail nor raise SIGPIPE (the test would die).
TEST(SocketLine, ClosedConnectionIsCarrierLoss) {
  SocketPair pair;
  auto line = OpenFd(pair.fds[0]);
  pair.fds[0] = -1;
  EXPECT_TRUE(line->Carrier());
  ::close(pair.fds[1]);
  pair.fds[1] = -1;
  line->Write("still sending");
  line->Write("and more");
  EXPECT_FALSE(line->Carrier());
  EXPECT_EQ(line->ReadByte(), -1);
}

// A connection reset by the BBS is the same hang-up, on tcp:.
TEST(SocketLine, ResetConnectionIsCarrierLoss) {
  Listener listener;
  const ScopedEnv com1("KX50_COM1", listener.Address());
  auto line = door::OpenCallerLine("COM1", 9600);
  Peer bbs(listener.Accept());
  ASSERT_GE(bbs.fd(), 0);
  bbs.Send("z");
  ::usleep(5000);
  EXPECT_TRUE(line->Carrier());
  EXPECT_EQ(line->ReadByte(), 'z');
  const linger abort_close{1, 0};  // close with RST
  ::setsockopt(bbs.fd(), SOL_SOCKET, SO_LINGER, &abort_close, sizeof abort_close);
  bbs.Close();
  ::usleep(5000);
  line->Write("after the reset");
  EXPECT_FALSE(line->Carrier());
}

// The door's own connection is ended when the line closes, after its last
// words: the BBS reads everything, then the end.
TEST(SocketLine, TcpLineEndsItsConnection) {
  Listener listener;
  const ScopedEnv com1("KX50_COM1", listener.Address());
  auto line = door::OpenCallerLine("COM1", 9600);
  Peer bbs(listener.Accept());
  ASSERT_GE(bbs.fd(), 0);
  bbs.Send("typed ahead, never read");
  line->Write("Thanks for playing");
  line.reset();
  EXPECT_FALSE(bbs.WaitFor("never", 3));
  EXPECT_EQ(bbs.received(), "Thanks for playing");
}

// An inherited socket stays the BBS's: closing the line leaves the
// connection open for the BBS to go on with the caller.
TEST(SocketLine, InheritedSocketStaysOpenForTheBbs) {
  SocketPair pair;
  const int bbs_copy = ::dup(pair.fds[0]);
  auto line = OpenFd(pair.fds[0]);
  pair.fds[0] = -1;
  line->Write("door");
  line.reset();
  ASSERT_EQ(::write(bbs_copy, "bbs", 3), 3);
  Peer caller(pair.fds[1]);
  pair.fds[1] = -1;
  EXPECT_TRUE(caller.WaitFor("doorbbs", 2)) << caller.received();
  ::close(bbs_copy);
}

// Values of KX50_COM1 that name no usable socket, and what each is.
TEST(SocketLine, UnusableValues) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  std::string refused;
  {
    // A port nobody listens on any more.
    const Listener gone;
    refused = gone.Address();
  }
  struct Case {
    std::string value;
    int16_t code;
  };
  const Case cases[] = {
      {"fd:", kBadFileName},
      {"fd:x", kBadFileName},
      {"fd:-1", kBadFileName},
      {"fd:987", kBadFileName},  // not open
      {"fd:" + std::to_string(pipe_fds[0]), kBadFileName},  // not a socket
      {"tcp:", kBadFileName},
      {"tcp:127.0.0.1", kBadFileName},
      {"tcp:127.0.0.1:", kBadFileName},
      {"tcp:no-such-host.invalid:23", kBadFileName},
      {refused, kDeviceIo},  // refused: retried like every error of the line
  };
  for (const Case& c : cases) {
    const ScopedEnv com1("KX50_COM1", c.value);
    try {
      door::OpenCallerLine("COM1", 9600);
      ADD_FAILURE() << c.value << " opened";
    } catch (const RunError& e) {
      EXPECT_EQ(e.code(), c.code) << c.value << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("COM1"), std::string::npos) << e.what();
    }
  }
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
}

// --- Whole calls of kx50 ---

constexpr int kInheritedFd = 7;

// Starts kx50 COM1 in folder with KX50_COM1=value; when socket is not -1 it
// is handed down as descriptor kInheritedFd. No terminal, no standard files.
pid_t SpawnKx50(const std::string& folder, const std::string& value, int socket = -1) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(120);
    ::setenv("KX50_COM1", value.c_str(), 1);
    if (socket >= 0 && ::dup2(socket, kInheritedFd) < 0) ::_exit(121);  // dup2 clears close-on-exec
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::setsid();
    ::execl(KX50_PATH, "kx50", "COM1", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

class Kx50OnSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(game_.File("kx.def")) << "Sock Caller\n9600\n3600\n";
    game_.AddPlayer(1, "Sock Caller", "Sock Ship");
    // A sysop's name with the PC character set's byte 255 in it: the banner
    // sends it to the caller.
    store::Folder folder = store::Folder::Open(game_.path());
    store::RecordFile info = store::RecordFile::Open("kx50info", 62, store::Access::kReadWrite, folder);
    store::ConfigRecord config = info.Read<store::ConfigRecord>(1);
    config.sysop_name = store::FixedText("Sock\xFFSysop", 24);
    info.Write(1, config);
  }
  void TearDown() override { KillAndReap(pid_); }

  // The sign-on to the prompt, with negotiation and CR NUL, Info asked for
  // behind an option byte "M", and the caller's hang-up ending the call.
  void PlayCall() {
    ASSERT_TRUE(caller_.WaitFor("Sysop: Sock")) << caller_.received();
    EXPECT_NE(caller_.received().find("Sysop: Sock\xFF\xFFSysop"), std::string::npos) << "255 doubled";
    ASSERT_TRUE(caller_.WaitFor("Hit <RETURN> to continue...")) << caller_.received();
    caller_.Send("\xFF\xFB\x18\xFF\xFB\x1F\xFF\xFA\x1F\x00\x50\x00\x19\xFF\xF0"s);
    caller_.Send(std::string("\r\0", 2));
    ASSERT_TRUE(caller_.WaitFor("Option (H=help)? ")) << caller_.received();
    caller_.Send("\xFF\xFDM" "i\r\n");
    ASSERT_TRUE(caller_.WaitFor("Costs:")) << caller_.received();
    ASSERT_TRUE(caller_.WaitFor("Option (H=help)? ")) << caller_.received();
    EXPECT_EQ(caller_.received().find("Move to?"), std::string::npos) << "the option byte M was no key";
    // The LF of CR LF was no empty answer: one prompt after Info, not two.
    EXPECT_FALSE(caller_.WaitFor("Option (H=help)? ", 0.5));
    caller_.Close();
    EXPECT_EQ(WaitExit(pid_, 10), 0) << "the hang-up ends the call";
  }

  GameFolder game_;
  Peer caller_;
  pid_t pid_ = -1;
};

// The BBS hands kx50 its caller as an inherited socket.
TEST_F(Kx50OnSocket, SignOnThroughAnInheritedSocket) {
  SocketPair pair;
  pid_ = SpawnKx50(game_.path(), "fd:" + std::to_string(kInheritedFd), pair.fds[0]);
  ASSERT_GT(pid_, 0);
  ::close(pair.fds[0]);
  pair.fds[0] = -1;
  caller_.Reset(pair.fds[1]);
  pair.fds[1] = -1;
  PlayCall();
}

// The BBS opens a port on the local host and kx50 connects to it.
TEST_F(Kx50OnSocket, SignOnThroughATcpPort) {
  Listener listener;
  pid_ = SpawnKx50(game_.path(), listener.Address());
  ASSERT_GT(pid_, 0);
  caller_.Reset(listener.Accept());
  ASSERT_GE(caller_.fd(), 0);
  PlayCall();
}

// No BBS at the port: the call ends with the line's error in kx50.ERR.
TEST_F(Kx50OnSocket, NobodyAtThePort) {
  std::string address;
  {
    const Listener gone;
    address = gone.Address();
  }
  pid_ = SpawnKx50(game_.path(), address);
  ASSERT_GT(pid_, 0);
  EXPECT_EQ(WaitExit(pid_, 20), 1);
  std::ifstream log(game_.File("kx50.ERR"));
  std::string line;
  ASSERT_TRUE(std::getline(log, line));
  EXPECT_EQ(line.rfind("ERROR  57 ", 0), 0u) << line;
}

}  // namespace
}  // namespace kx::testing
