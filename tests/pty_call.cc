#include "tests/pty_call.h"

#include <fstream>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>

namespace kx::testing {

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

PtyLine::PtyLine() {
  // Open the pair with the master close-on-exec, then name the slave.
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0) return;
  if (fcntl(master_, F_SETFD, FD_CLOEXEC) != 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    close(master_);
    master_ = -1;
    return;
  }
  slave_ = ptsname(master_);
}

PtyLine::~PtyLine() { HangUp(); }

bool PtyLine::WaitFor(const std::string& text, double seconds) {
  // Read what comes until text stands after from_, or the time is up.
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
    AnswerVortex(text);
  }
  from_ = received_.find(text, from_) + text.size();
  return true;
}

void PtyLine::AnswerVortex(const std::string& text) {
  // The Crystal Vortex may lie in any sector a call arrives in; a caller
  // who waits for something else passes it by with an empty answer.
  static const std::string kVortex = "You have discovered the Crystal Vortex!!  Enter it (Y/n)? ";
  if (text.find(kVortex) != std::string::npos) return;
  const std::size_t at = received_.find(kVortex, vortex_from_ > from_ ? vortex_from_ : from_);
  if (at == std::string::npos) return;
  vortex_from_ = at + kVortex.size();
  Type("\r");
}

void PtyLine::Type(const std::string& keys) {
  // The whole of keys goes out in one write, or the test fails.
  ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

void PtyLine::HangUp() {
  // Close the master side; kx50 sees the carrier drop.
  if (master_ >= 0) close(master_);
  master_ = -1;
}

void PtyLine::ClearReceived() {
  // Start afresh: nothing received, nothing waited for.
  received_.clear();
  from_ = 0;
}

pid_t SpawnOnLine(const std::string& program, const std::string& folder, const std::string& slave) {
  // The child: into the folder, the line named by KX50_COM1, no terminal.
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(120);
    setenv("KX50_COM1", slave.c_str(), 1);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    setsid();
    execl(program.c_str(), "kx50", "COM1", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

pid_t SpawnOnStdio(const std::string& program, const std::string& folder, const std::string& slave,
                   const char* arg, const std::string& errors) {
  // The child: into the folder, a new session whose terminal is the line,
  // the line on standard input and output.
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(120);
    setenv("KX50_COM1", "-", 1);
    setsid();
    const int line = open(slave.c_str(), O_RDWR);
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (line < 0 || err < 0) _exit(121);
    dup2(line, 0);
    dup2(line, 1);
    dup2(err, 2);
    execl(program.c_str(), "kx50", arg, static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

int WaitExit(pid_t& pid, double seconds) {
  // Poll for the end every 5 ms until seconds have passed.
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    usleep(5000);
  }
  return -1;
}

void KillAndReap(pid_t& pid) {
  // SIGKILL and collect the process, so no test leaves a kx50 behind.
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  pid = -1;
}

PtyNode::PtyNode(const std::string& program, const std::string& folder)
    : pid_(SpawnOnLine(program, folder, line_.slave())) {}

PtyNode::PtyNode(const std::string& program, const std::string& folder, const std::string& caller) {
  std::ofstream(folder + "/kx.def") << caller << "\n9600\n3600\n";
  pid_ = SpawnOnLine(program, folder, line_.slave());
}

PtyNode::~PtyNode() {
  line_.HangUp();
  KillAndReap(pid_);
}

bool PtyNode::Answer(const std::string& keys, const std::string& text) {
  Type(keys);
  return WaitFor(text);
}

int PtyNode::Quit() {
  if (!Answer("q\r", "(y/n)? ")) return -2;
  Type("y\r");
  return WaitExit();
}

}  // namespace kx::testing
