// door_bench: the real kx50 over a pseudo-terminal, as a BBS runs it. The
// caller's line is the slave side of the pair (KX50_COM1); the benchmark is
// the caller on the master side. It waits for the first prompt (a new
// caller's "Enter a name for your ship (24 chars max): ") and reports
//   - the CPU time kx50 uses idle at the prompt, scaled to a minute
//     (goal: well under 0.1 s), and how often it wakes up;
//   - the time from a key written on the caller's side to its echo
//     (median and 99th percentile; goal: under a millisecond);
//   - the time from the caller hanging up to kx50's end.
// Each figure is taken once with no terminal for kx50 (the sysop's screen in
// memory) and once with a terminal of its own, drawn with ncurses. A third
// run measures the floor: a bare echo loop on the same kind of line, which is
// what the pseudo-terminal and the scheduler cost by themselves.
//
//   door_bench [--idle SECONDS] [--keys N] [--no-console] [--console-only]
//              [--no-floor] [--kx50 PATH] [--kxsetup PATH]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

struct Options {
  double idle_seconds = 5;
  int keys = 300;
  bool with_console = true;
  bool without_console = true;
  bool floor = true;
  std::string kx50 = KX50_PATH;
  std::string kxsetup = KXSETUP_PATH;
};

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "door_bench: %s\n", why.c_str());
  std::exit(1);
}

double Seconds(SteadyClock::duration d) { return std::chrono::duration<double>(d).count(); }

// A pseudo-terminal pair; the master side stays with the benchmark.
struct Pty {
  int master = -1;
  std::string slave;
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) Fail("no pseudo-terminal");
    slave = ::ptsname(master);
  }
  void Close() {
    if (master >= 0) ::close(master);
    master = -1;
  }
  ~Pty() { Close(); }
};

// A temporary game folder made by kxsetup, with a kx.def drop file.
std::string MakeGame(const Options& opt) {
  char name[] = "/tmp/door_bench.XXXXXX";
  if (::mkdtemp(name) == nullptr) Fail("cannot make a temporary folder");
  const std::string dir = name;
  const std::string command = "'" + opt.kxsetup + "' --sectors 200 --players 20 --seed 7 --bbs-type KXDEF '" +
                              dir + "' >/dev/null";
  if (std::system(command.c_str()) != 0) Fail("kxsetup failed: " + command);
  std::ofstream(dir + "/kx.def") << "Bench Caller\n9600\n3600\n";
  return dir;
}

void RemoveGame(const std::string& dir) { std::system(("rm -rf '" + dir + "'").c_str()); }

// CPU seconds a process has used so far.
double ProcessCpu(pid_t pid) {
  clockid_t id;
  timespec ts{};
  if (::clock_getcpuclockid(pid, &id) == 0 && ::clock_gettime(id, &ts) == 0) {
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
  }
  // Clock ticks from /proc: fields 14 and 15 after the command name.
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), {});
  std::istringstream rest(all.substr(all.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) stime = std::atol(field.c_str());
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Times the process went to sleep of its own accord so far.
long VoluntarySwitches(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atol(line.c_str() + 24);
  }
  return -1;
}

// What runs on the line: kx50 with or without a terminal of its own, or the
// bare echo loop.
enum class Mode { kNoConsole, kConsole, kFloor };

// The floor: a raw line that echoes each byte at once (BS as BS, blank, BS,
// like kx50), sleeping in poll with the same one-second timeout as kx50's key
// loop. keep_out: the benchmark's own ends of the pseudo-terminals, closed
// here so that the benchmark's hang-up reaches the loop.
[[noreturn]] void EchoLoop(const std::string& device, std::initializer_list<int> keep_out) {
  for (const int fd : keep_out) ::close(fd);
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
  termios t{};
  if (fd < 0 || ::tcgetattr(fd, &t) != 0) ::_exit(121);
  ::cfmakeraw(&t);
  ::tcsetattr(fd, TCSANOW, &t);
  if (::write(fd, "? ", 2) != 2) ::_exit(122);
  char buf[256];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) continue;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) ::_exit(0);
    std::string echo;
    for (ssize_t i = 0; i < n; ++i) echo += buf[i] == '\b' ? std::string("\b \b") : std::string(1, buf[i]);
    if (::write(fd, echo.data(), echo.size()) != static_cast<ssize_t>(echo.size())) ::_exit(0);
  }
}

class Run {
 public:
  Run(const Options& opt, Mode mode)
      : opt_(opt), mode_(mode), console_(mode == Mode::kConsole), dir_(MakeGame(opt)) {}
  ~Run() {
    stop_drain_ = true;
    if (drain_.joinable()) drain_.join();
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    RemoveGame(dir_);
  }

  void Start() {
    pid_ = ::fork();
    if (pid_ < 0) Fail("fork failed");
    if (pid_ == 0) {
      if (mode_ == Mode::kFloor) EchoLoop(line_.slave, {line_.master, screen_.master});
      if (::chdir(dir_.c_str()) != 0) ::_exit(120);
      ::setenv("KX50_COM1", line_.slave.c_str(), 1);
      ::setsid();
      int in = -1;
      if (console_) {
        // The sysop's terminal becomes kx50's controlling terminal.
        ::setenv("TERM", "xterm-256color", 1);
        in = ::open(screen_.slave.c_str(), O_RDWR);
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        ::ioctl(in, TIOCSWINSZ, &size);
      } else {
        in = ::open("/dev/null", O_RDWR);
      }
      ::dup2(in, 0);
      ::dup2(in, 1);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      ::execl(opt_.kx50.c_str(), "kx50", "COM1", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (console_) {
      // Whatever kx50 draws on its terminal is read and dropped.
      const int fd = screen_.master;
      drain_ = std::thread([this, fd] {
        char buf[8192];
        while (!stop_drain_) {
          pollfd p{fd, POLLIN, 0};
          if (::poll(&p, 1, 50) <= 0) continue;
          if (::read(fd, buf, sizeof buf) <= 0) break;
        }
      });
    }
  }

  // Reads the caller's side until text has come and the line has been quiet
  // for a moment; false after 20 seconds or when kx50 ended.
  bool AwaitPrompt(const std::string& text) {
    const auto end = SteadyClock::now() + std::chrono::seconds(20);
    std::string got;
    auto last = SteadyClock::now();
    for (;;) {
      const auto now = SteadyClock::now();
      if (now > end) {
        std::fprintf(stderr, "door_bench: no prompt after 20 s; kx50 sent %zu bytes\n", got.size());
        return false;
      }
      if (got.find(text) != std::string::npos && now - last > std::chrono::milliseconds(300)) return true;
      pollfd p{line_.master, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::read(line_.master, buf, sizeof buf);
      if (n <= 0) {
        std::fprintf(stderr, "door_bench: kx50 closed the line before a prompt (%zu bytes sent)\n", got.size());
        return false;
      }
      got.append(buf, static_cast<std::size_t>(n));
      last = SteadyClock::now();
    }
  }

  void MeasureIdle() {
    const double cpu0 = ProcessCpu(pid_);
    const long sw0 = VoluntarySwitches(pid_);
    const auto t0 = SteadyClock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(opt_.idle_seconds));
    const double wall = Seconds(SteadyClock::now() - t0);
    const double cpu = ProcessCpu(pid_) - cpu0;
    const long switches = VoluntarySwitches(pid_) - sw0;
    idle_cpu_per_minute_ = cpu / wall * 60;
    wakeups_per_second_ = static_cast<double>(switches) / wall;
    idle_wall_ = wall;
  }

  // Types a key, waits for its echo, then erases it again (so the answer never
  // fills up) and waits for that echo too. Only the key's echo is timed.
  bool MeasureEcho() {
    const char key = 'k';
    for (int i = 0; i < opt_.keys; ++i) {
      // A short pause, so that kx50 is asleep again when the key comes.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      const auto typed = SteadyClock::now();
      if (!Type(key) || !AwaitByte(key)) return false;
      echo_.push_back(Seconds(SteadyClock::now() - typed));
      if (!Type('\b') || !AwaitByte('\b') || !AwaitByte(' ') || !AwaitByte('\b')) return false;
    }
    return true;
  }

  void MeasureHangUp() {
    const auto hung_up = SteadyClock::now();
    line_.Close();
    for (;;) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        exit_seconds_ = Seconds(SteadyClock::now() - hung_up);
        exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return;
      }
      if (SteadyClock::now() - hung_up > std::chrono::seconds(5)) return;  // not ended: reported
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }

  void Report() const {
    std::vector<double> sorted = echo_;
    std::sort(sorted.begin(), sorted.end());
    auto at = [&](double q) {
      const std::size_t i = std::min(sorted.size() - 1, static_cast<std::size_t>(q * static_cast<double>(sorted.size())));
      return sorted[i] * 1000;
    };
    const char* what = mode_ == Mode::kFloor     ? "the floor: a bare echo loop over a pseudo-terminal"
                       : mode_ == Mode::kConsole ? "kx50 over a pseudo-terminal, sysop's screen on a terminal (ncurses, xterm-256color)"
                                                 : "kx50 over a pseudo-terminal, no terminal (sysop's screen in memory)";
    std::printf("%s:\n", what);
    std::printf("  idle at the prompt   %.4f s CPU per minute (%.1f s measured, %.1f wake-ups/s)   goal < 0.1 s: %s\n",
                idle_cpu_per_minute_, idle_wall_, wakeups_per_second_, idle_cpu_per_minute_ < 0.1 ? "met" : "NOT met");
    if (!sorted.empty()) {
      std::printf("  key to echo          median %.3f ms, 99th percentile %.3f ms, max %.3f ms (%zu keys)   goal < 1 ms: %s\n",
                  at(0.5), at(0.99), sorted.back() * 1000, sorted.size(), at(0.99) < 1.0 ? "met" : "NOT met");
    }
    if (exit_seconds_ >= 0) {
      std::printf("  hang-up to exit      %.1f ms, exit status %d\n", exit_seconds_ * 1000, exit_status_);
    } else {
      std::printf("  hang-up to exit      still running 5 s after the hang-up\n");
    }
  }

 private:
  bool Type(char ch) { return ::write(line_.master, &ch, 1) == 1; }

  // Reads the caller's side until the byte comes (two seconds at most).
  bool AwaitByte(char want) {
    for (;;) {
      while (pos_ < pending_.size()) {
        if (pending_[pos_++] == want) return true;
      }
      pending_.clear();
      pos_ = 0;
      pollfd p{line_.master, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) {
        std::fprintf(stderr, "door_bench: no echo within 2 s\n");
        return false;
      }
      char buf[4096];
      const ssize_t n = ::read(line_.master, buf, sizeof buf);
      if (n <= 0) return false;
      pending_.assign(buf, static_cast<std::size_t>(n));
    }
  }

  const Options& opt_;
  Mode mode_;
  bool console_;
  std::string dir_;
  Pty line_;    // the caller's line
  Pty screen_;  // the sysop's terminal, when there is one
  pid_t pid_ = -1;
  std::thread drain_;
  std::atomic<bool> stop_drain_{false};
  std::string pending_;  // read from the caller's side, not yet looked at
  std::size_t pos_ = 0;
  double idle_cpu_per_minute_ = 0, wakeups_per_second_ = 0, idle_wall_ = 0;
  std::vector<double> echo_;  // seconds from key to echo
  double exit_seconds_ = -1;
  int exit_status_ = -1;
};

bool RunOnce(const Options& opt, Mode mode) {
  Run run(opt, mode);
  run.Start();
  // The floor's plain echo program asks "? " where kx50 asks for a ship name.
  if (!run.AwaitPrompt(mode == Mode::kFloor ? "? " : "(24 chars max): ")) return false;
  run.MeasureIdle();
  const bool echoed = run.MeasureEcho();
  run.MeasureHangUp();
  run.Report();
  return echoed;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--idle") {
      opt.idle_seconds = std::atof(value().c_str());
    } else if (arg == "--keys") {
      opt.keys = std::max(1, std::atoi(value().c_str()));
    } else if (arg == "--no-console") {
      opt.with_console = false;
    } else if (arg == "--console-only") {
      opt.without_console = false;
    } else if (arg == "--no-floor") {
      opt.floor = false;
    } else if (arg == "--kx50") {
      opt.kx50 = value();
    } else if (arg == "--kxsetup") {
      opt.kxsetup = value();
    } else {
      Fail("unknown option " + arg +
           " (use --idle SECONDS, --keys N, --no-console, --console-only, --no-floor, --kx50 PATH, --kxsetup PATH)");
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  bool ok = true;
  if (opt.without_console) ok = RunOnce(opt, Mode::kNoConsole) && ok;
  if (opt.with_console) ok = RunOnce(opt, Mode::kConsole) && ok;
  if (opt.floor) ok = RunOnce(opt, Mode::kFloor) && ok;
  return ok ? 0 : 1;
}
