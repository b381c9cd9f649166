// The real wait and clock: the wait sleeps in the kernel until input, a
// hang-up signal or its time is up (a second at most), and the clock gives
// local time with fractions.
#include "door/poll_waiter.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "door/hangup_signals.h"
#include "door/memory_console.h"
#include "door/system_clock.h"

namespace kx::door {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// CPU seconds this thread has used.
double ThreadCpu() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A line or console that is nothing but a descriptor to wait on.
class FdLine : public Line {
 public:
  explicit FdLine(int fd) : fd_(fd) {}
  void Write(std::string_view) override {}
  bool Waiting() override { return false; }
  int ReadByte() override { return -1; }
  bool Carrier() override { return true; }
  int PollFd() const override { return fd_; }

 private:
  int fd_;
};

class FdConsole : public MemoryConsole {
 public:
  explicit FdConsole(int fd) : fd_(fd) {}
  int PollFd() const override { return fd_; }

 private:
  int fd_;
};

class PollWaiterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallHangupSignals();
    ResetHangupSignal();
    ASSERT_EQ(::pipe(line_pipe_), 0);
    ASSERT_EQ(::pipe(key_pipe_), 0);
  }
  void TearDown() override {
    ResetHangupSignal();
    for (const int fd : {line_pipe_[0], line_pipe_[1], key_pipe_[0], key_pipe_[1]}) ::close(fd);
  }
  int line_pipe_[2] = {-1, -1};
  int key_pipe_[2] = {-1, -1};
  PollWaiter waiter_;
};

TEST_F(PollWaiterTest, SleepsItsTimeButNeverMoreThanASecond) {
  FdLine line(line_pipe_[0]);
  FdConsole console(key_pipe_[0]);
  const double cpu = ThreadCpu();
  auto start = Clock::now();
  waiter_.Wait(&line, console, 0.2);
  const double short_wait = SecondsSince(start);
  start = Clock::now();
  waiter_.Wait(&line, console, 30);
  const double capped_wait = SecondsSince(start);
  EXPECT_GE(short_wait, 0.19);
  EXPECT_LT(short_wait, 0.5);
  EXPECT_GE(capped_wait, 0.99);
  EXPECT_LT(capped_wait, 1.4);
  EXPECT_LT(ThreadCpu() - cpu, 0.05) << "the wait must sleep, not spin";
}

TEST_F(PollWaiterTest, WithNothingToWatchItStillSleeps) {
  MemoryConsole console;  // no descriptor
  const auto start = Clock::now();
  waiter_.Wait(nullptr, console, 0.15);
  EXPECT_GE(SecondsSince(start), 0.14);
}

TEST_F(PollWaiterTest, InputOnEitherSideEndsTheWaitAtOnce) {
  FdLine line(line_pipe_[0]);
  FdConsole console(key_pipe_[0]);
  for (const int writer : {line_pipe_[1], key_pipe_[1]}) {
    std::thread typist([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ASSERT_EQ(::write(writer, "k", 1), 1);
    });
    const auto start = Clock::now();
    waiter_.Wait(&line, console, 1.0);
    const double waited = SecondsSince(start);
    typist.join();
    EXPECT_GE(waited, 0.04);
    EXPECT_LT(waited, 0.5) << "input did not wake the wait";
    char drained;
    ASSERT_EQ(::read(writer == line_pipe_[1] ? line_pipe_[0] : key_pipe_[0], &drained, 1), 1);
  }
}

TEST_F(PollWaiterTest, HangUpSignalEndsTheWaitAndAPendingOneSkipsIt) {
  FdLine line(line_pipe_[0]);
  FdConsole console(key_pipe_[0]);
  const pthread_t waiting_thread = pthread_self();
  std::thread bbs([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pthread_kill(waiting_thread, SIGHUP);
  });
  auto start = Clock::now();
  waiter_.Wait(&line, console, 1.0);
  const double waited = SecondsSince(start);
  bbs.join();
  EXPECT_TRUE(HangupSignalled());
  EXPECT_LT(waited, 0.5);
  // Once the signal is in, no wait sleeps.
  start = Clock::now();
  waiter_.Wait(&line, console, 1.0);
  EXPECT_LT(SecondsSince(start), 0.05);
}

TEST_F(PollWaiterTest, AClosedInputDoesNotWakeEveryWait) {
  // The sysop's terminal went away: its descriptor reports a hang-up forever.
  ::close(key_pipe_[1]);
  key_pipe_[1] = ::open("/dev/null", O_WRONLY);
  FdLine line(line_pipe_[0]);
  FdConsole console(key_pipe_[0]);
  waiter_.Wait(&line, console, 0.2);  // sees the hang-up
  const double cpu = ThreadCpu();
  const auto start = Clock::now();
  for (int i = 0; i < 3; ++i) waiter_.Wait(&line, console, 0.1);
  EXPECT_GE(SecondsSince(start), 0.29);
  EXPECT_LT(ThreadCpu() - cpu, 0.05);
  // The line is still watched.
  ASSERT_EQ(::write(line_pipe_[1], "x", 1), 1);
  const auto woke = Clock::now();
  waiter_.Wait(&line, console, 1.0);
  EXPECT_LT(SecondsSince(woke), 0.5);
}

TEST(SystemClockTest, LocalTimeOfDayWithFractionsAndTheDate) {
  SystemClock clock;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const double expected = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
  const double got = clock.SecondsAfterMidnight();
  double gap = got - expected;
  if (gap < -43200) gap += 86400;  // the two reads fell on either side of midnight
  EXPECT_GE(gap, 0.0);
  EXPECT_LT(gap, 2.0);
  EXPECT_GE(got, 0.0);
  EXPECT_LT(got, 86400.0);

  // Fractions of a second: readings 30 ms apart differ by about that much.
  const double a = clock.SecondsAfterMidnight();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const double b = clock.SecondsAfterMidnight();
  if (b > a) {
    EXPECT_GE(b - a, 0.029);
    EXPECT_LT(b - a, 0.5);
  }

  const Date today = clock.Today();
  EXPECT_EQ(today.year, local.tm_year + 1900);
  EXPECT_EQ(today.month, local.tm_mon + 1);
  EXPECT_EQ(today.day, local.tm_mday);
}

}  // namespace
}  // namespace kx::door
