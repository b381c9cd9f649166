// The caller's line over real pseudo-terminals and pipes: the device named by
// KX50_COM1/KX50_COM2, raw 8N1 at the caller's speed, bytes unchanged both
// ways, whole writes, and the carrier lost on hang-up or on the BBS's signals.
#include "door/caller_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "door/hangup_signals.h"
#include "store/run_error.h"
#include "tests/game_folder.h"

namespace kx::door {
namespace {

using testing::ScopedEnv;

// A pseudo-terminal pair: the test plays the caller on the master side; the
// slave side is the "serial device" the door opens.
class Pty {
 public:
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) std::abort();
    slave_path_ = ::ptsname(master_);
  }
  ~Pty() { CloseMaster(); }
  const std::string& slave_path() const { return slave_path_; }
  int master() const { return master_; }
  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  void Send(std::string_view bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
      ASSERT_GT(n, 0);
      done += static_cast<std::size_t>(n);
    }
  }
  // True when the slave side has written something not yet read.
  bool HasOutput() const {
    pollfd p{master_, POLLIN, 0};
    return ::poll(&p, 1, 20) > 0 && (p.revents & POLLIN);
  }
  // Reads until n bytes have come or two seconds have passed.
  std::string Receive(std::size_t n) const {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    char buf[4096];
    while (got.size() < n && std::chrono::steady_clock::now() < deadline) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const ssize_t r = ::read(master_, buf, sizeof buf);
      if (r <= 0) break;
      got.append(buf, static_cast<std::size_t>(r));
    }
    return got;
  }

 private:
  int master_ = -1;
  std::string slave_path_;
};

// Reads n bytes from the line, waiting on its descriptor between reads.
std::string ReadFromLine(Line& line, std::size_t n) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (got.size() < n && std::chrono::steady_clock::now() < deadline) {
    if (!line.Waiting()) {
      pollfd p{line.PollFd(), POLLIN, 0};
      ::poll(&p, 1, 100);
      continue;
    }
    const int byte = line.ReadByte();
    if (byte >= 0) got += static_cast<char>(byte);
  }
  return got;
}

std::string AllBytes() {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  return all;
}

int ErrorCodeOf(std::string_view port, int baud) {
  try {
    OpenCallerLine(port, baud);
  } catch (const RunError& e) {
    return e.code();
  }
  return 0;
}

class CallerLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallHangupSignals();
    ResetHangupSignal();
  }
  void TearDown() override { ResetHangupSignal(); }
};

TEST_F(CallerLineTest, PortNamesMapToTheDevicesOfTheEnvironment) {
  {
    ScopedEnv com1("KX50_COM1", nullptr), com2("KX50_COM2", nullptr);
    EXPECT_EQ(CallerDevicePath("COM1:"), "/dev/ttyS0");
    EXPECT_EQ(CallerDevicePath("COM2:"), "/dev/ttyS1");
    EXPECT_EQ(CallerDevicePath("com2"), "/dev/ttyS1");
    EXPECT_FALSE(CallerLineIsStdio("COM1:"));
  }
  {
    ScopedEnv com1("KX50_COM1", "-"), com2("KX50_COM2", "/dev/pts/77");
    EXPECT_EQ(CallerDevicePath("COM1:"), "-");
    EXPECT_TRUE(CallerLineIsStdio("COM1:"));
    EXPECT_EQ(CallerDevicePath("COM2:"), "/dev/pts/77");
    EXPECT_FALSE(CallerLineIsStdio("COM2:"));
  }
  for (const char* bad : {"COM3:", "COM0:", "LPT1:", "", "COM", "COM1x"}) {
    EXPECT_EQ(ErrorCodeOf(bad, 9600), kBadFileName) << bad;
    EXPECT_FALSE(CallerLineIsStdio(bad)) << bad;
  }
}

TEST_F(CallerLineTest, DevicesThatCannotBeOpenedGiveTheirErrors) {
  const std::string folder = testing::MakeTempFolder("kxline");
  const std::string plain = folder + "/plain";
  std::FILE* f = std::fopen(plain.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  {
    ScopedEnv com1("KX50_COM1", (folder + "/no-such-tty").c_str());
    EXPECT_EQ(ErrorCodeOf("COM1:", 9600), kBadFileName);
  }
  {
    ScopedEnv com1("KX50_COM1", (plain + "/below-a-file").c_str());
    EXPECT_EQ(ErrorCodeOf("COM1:", 9600), kBadFileName);
  }
  {
    // A file that is no serial device cannot be set to the caller's speed.
    ScopedEnv com2("KX50_COM2", plain.c_str());
    EXPECT_EQ(ErrorCodeOf("COM2:", 9600), kDeviceIo);
  }
  if (::geteuid() != 0) {
    ::chmod(plain.c_str(), 0);
    ScopedEnv com2("KX50_COM2", plain.c_str());
    EXPECT_EQ(ErrorCodeOf("COM2:", 9600), kPermissionDenied);
  }
  ::unlink(plain.c_str());
  ::rmdir(folder.c_str());
}

TEST_F(CallerLineTest, SerialDeviceIsRawEightNoneOneAtTheCallersSpeed) {
  const struct {
    int baud;
    speed_t speed;
  } cases[] = {{300, B300}, {1200, B1200}, {2400, B2400}, {9600, B9600}, {19200, B19200}, {14401, B9600}, {0, B9600}};
  for (const auto& c : cases) {
    Pty pty;
    ScopedEnv com1("KX50_COM1", pty.slave_path().c_str());
    const auto line = OpenCallerLine("COM1:", c.baud);
    const int fd = ::open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(::tcgetattr(fd, &t), 0);
    ::close(fd);
    EXPECT_EQ(::cfgetospeed(&t), c.speed) << c.baud;
    EXPECT_EQ(::cfgetispeed(&t), c.speed) << c.baud;
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS | HUPCL), 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_GE(line->PollFd(), 0);
  }
}

TEST_F(CallerLineTest, EveryByteValuePassesUnchangedBothWays) {
  Pty pty;
  ScopedEnv com1("KX50_COM1", pty.slave_path().c_str());
  const auto line = OpenCallerLine("COM1:", 2400);
  const std::string all = AllBytes();

  // Caller to door: CR stays CR, ^C, ^S, ^Q and ^Z are plain bytes.
  EXPECT_FALSE(line->Waiting());
  EXPECT_EQ(line->ReadByte(), -1);
  pty.Send(all + all);
  EXPECT_EQ(ReadFromLine(*line, 512), all + all);
  EXPECT_FALSE(line->Waiting());

  // Door to caller: LF is not turned into CR LF.
  line->Write(all);
  EXPECT_EQ(pty.Receive(256), all);
  EXPECT_TRUE(line->Carrier());
}

TEST_F(CallerLineTest, LargeWritesArriveWholeWhileTheCallerReadsSlowly) {
  Pty pty;
  ScopedEnv com1("KX50_COM1", pty.slave_path().c_str());
  const auto line = OpenCallerLine("COM1:", 9600);
  std::string big;
  for (int i = 0; i < 200000; ++i) big += static_cast<char>((i * 7 + i / 251) & 0xFF);

  // The pseudo-terminal holds a few kilobytes: the write must wait for room.
  std::string got;
  std::thread reader([&] {
    char buf[1000];
    while (got.size() < big.size()) {
      pollfd p{pty.master(), POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) break;
      const ssize_t r = ::read(pty.master(), buf, sizeof buf);
      if (r <= 0) break;
      got.append(buf, static_cast<std::size_t>(r));
    }
  });
  line->Write(big);
  reader.join();
  EXPECT_EQ(got.size(), big.size());
  EXPECT_TRUE(got == big);
  EXPECT_TRUE(line->Carrier());
}

TEST_F(CallerLineTest, HangUpOfTheCallersSideIsCarrierLoss) {
  Pty pty;
  ScopedEnv com1("KX50_COM1", pty.slave_path().c_str());
  const auto line = OpenCallerLine("COM1:", 9600);
  EXPECT_TRUE(line->Carrier());
  pty.Send("typed before hanging up");
  pty.CloseMaster();
  EXPECT_FALSE(line->Carrier());
  // Writing to the gone caller is no error; the carrier stays lost.
  EXPECT_NO_THROW(line->Write("Goodbye\r\n"));
  EXPECT_FALSE(line->Carrier());
}

TEST_F(CallerLineTest, HangUpSeenByAReadIsCarrierLoss) {
  Pty pty;
  ScopedEnv com1("KX50_COM1", pty.slave_path().c_str());
  const auto line = OpenCallerLine("COM1:", 9600);
  pty.CloseMaster();
  EXPECT_FALSE(line->Waiting());
  EXPECT_EQ(line->ReadByte(), -1);
  EXPECT_FALSE(line->Carrier());
}

TEST_F(CallerLineTest, HangUpSignalsOfTheBbsAreCarrierLoss) {
  Pty pty;
  ScopedEnv com1("KX50_COM1", pty.slave_path().c_str());
  const auto line = OpenCallerLine("COM1:", 9600);
  for (const int sig : {SIGHUP, SIGTERM}) {
    ResetHangupSignal();
    EXPECT_TRUE(line->Carrier());
    ASSERT_EQ(std::raise(sig), 0);  // the program lives on: only the flag is set
    EXPECT_TRUE(HangupSignalled());
    EXPECT_FALSE(line->Carrier()) << "signal " << sig;
  }
  // A write after the signal is dropped, not sent.
  line->Write("lost words");
  ResetHangupSignal();
  EXPECT_TRUE(line->Carrier());
  line->Write("ok");
  EXPECT_EQ(pty.Receive(2), "ok");
}

// Puts other descriptors in place of standard input and output; the old ones
// come back when it goes (assert only after that: gtest writes to stdout).
class StdioSwap {
 public:
  StdioSwap(int in_fd, int out_fd) {
    std::fflush(stdout);
    saved_in_ = ::dup(STDIN_FILENO);
    saved_out_ = ::dup(STDOUT_FILENO);
    ::dup2(in_fd, STDIN_FILENO);
    ::dup2(out_fd, STDOUT_FILENO);
  }
  ~StdioSwap() {
    ::dup2(saved_in_, STDIN_FILENO);
    ::dup2(saved_out_, STDOUT_FILENO);
    ::close(saved_in_);
    ::close(saved_out_);
  }

 private:
  int saved_in_, saved_out_;
};

TEST_F(CallerLineTest, DashMakesTheLineStandardInputAndOutput) {
  int to_door[2], from_door[2];
  ASSERT_EQ(::pipe(to_door), 0);
  ASSERT_EQ(::pipe(from_door), 0);
  ScopedEnv com2("KX50_COM2", "-");
  int poll_fd = -1;
  bool carrier_before = false, carrier_after_close = true, waiting_after_close = true;
  std::string read_back;
  {
    StdioSwap swap(to_door[0], from_door[1]);
    const auto line = OpenCallerLine("COM2:", 2400);
    poll_fd = line->PollFd();
    line->Write("Hello\r\n");
    EXPECT_EQ(::write(to_door[1], "y\r", 2), 2);
    carrier_before = line->Carrier();
    read_back = ReadFromLine(*line, 2);
    ::close(to_door[1]);  // the connection's input ends
    waiting_after_close = line->Waiting();
    carrier_after_close = line->Carrier();
  }
  ::close(from_door[1]);
  char buf[64];
  const ssize_t n = ::read(from_door[0], buf, sizeof buf);
  ::close(from_door[0]);
  ::close(to_door[0]);
  EXPECT_EQ(poll_fd, STDIN_FILENO);
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "Hello\r\n");
  EXPECT_TRUE(carrier_before);
  EXPECT_EQ(read_back, "y\r");
  EXPECT_FALSE(waiting_after_close);
  EXPECT_FALSE(carrier_after_close);
}

TEST_F(CallerLineTest, ClosedOutputConnectionIsCarrierLossNotADeadProgram) {
  int to_door[2], from_door[2];
  ASSERT_EQ(::pipe(to_door), 0);
  ASSERT_EQ(::pipe(from_door), 0);
  ::close(from_door[0]);  // nobody reads what the door writes
  ScopedEnv com1("KX50_COM1", "-");
  bool threw = false, carrier = true;
  {
    StdioSwap swap(to_door[0], from_door[1]);
    const auto line = OpenCallerLine("COM1:", 9600);
    try {
      line->Write("anyone there?");  // EPIPE, and no SIGPIPE death
    } catch (const RunError&) {
      threw = true;
    }
    carrier = line->Carrier();
  }
  for (const int fd : {to_door[0], to_door[1], from_door[1]}) ::close(fd);
  EXPECT_FALSE(threw);
  EXPECT_FALSE(carrier);
}

TEST_F(CallerLineTest, OtherWriteFailuresAreDeviceErrors) {
  int to_door[2];
  ASSERT_EQ(::pipe(to_door), 0);
  const int read_only = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(read_only, 0);
  ScopedEnv com1("KX50_COM1", "-");
  int code = 0;
  {
    StdioSwap swap(to_door[0], read_only);
    const auto line = OpenCallerLine("COM1:", 9600);
    try {
      line->Write("x");
    } catch (const RunError& e) {
      code = e.code();
    }
  }
  for (const int fd : {to_door[0], to_door[1], read_only}) ::close(fd);
  EXPECT_EQ(code, kDeviceIo);
}

TEST_F(CallerLineTest, TerminalOnStandardInputIsRawForTheCallAndRestoredAfter) {
  Pty pty;
  const int slave = ::open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios cooked{};
  ASSERT_EQ(::tcgetattr(slave, &cooked), 0);
  cooked.c_lflag |= ICANON | ECHO | ISIG;
  cooked.c_iflag |= ICRNL;
  ASSERT_EQ(::tcsetattr(slave, TCSANOW, &cooked), 0);
  ScopedEnv com1("KX50_COM1", "-");
  termios during{}, after{};
  std::string read_back;
  bool echoed = true;
  {
    StdioSwap swap(slave, slave);
    {
      const auto line = OpenCallerLine("COM1:", 9600);
      ::tcgetattr(slave, &during);
      pty.Send("a\r");
      read_back = ReadFromLine(*line, 2);
      echoed = pty.HasOutput();
    }
    ::tcgetattr(slave, &after);
  }
  ::close(slave);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(during.c_iflag & ICRNL, 0u);
  EXPECT_EQ(read_back, "a\r");  // one key at a time, CR as typed, no echo by the terminal
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), static_cast<tcflag_t>(ICANON | ECHO | ISIG));
  EXPECT_EQ(after.c_iflag & ICRNL, static_cast<tcflag_t>(ICRNL));
  EXPECT_FALSE(echoed);  // the terminal echoed nothing of its own
}

}  // namespace
}  // namespace kx::door
