// What every benchmark program of the game shares: a reporter that keeps the
// real time of each run by name (for the ratios the programs print), and the
// run itself with its failures reported.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace kx::bench {

// A system call failed: its errno and what was being done.
[[noreturn]] inline void FailErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// A new folder under $TMPDIR (or /tmp) whose name starts with prefix.
inline std::string MakeFolder(const std::string& prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + ".XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) FailErrno("mkdtemp");
  return pattern;
}

// The console table as usual, and the real time of every run kept by
// benchmark name: the median when repetitions give one, else the last run.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  explicit CollectingReporter(OutputOptions options) : ConsoleReporter(options) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const std::string& name = run.run_name.function_name;
      if (run.error_occurred) {
        failed_.push_back(name + ": " + run.error_message);
        continue;
      }
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      Seconds& kept = seconds_[name];
      if (kept.from_median && !median) continue;
      kept.value = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      kept.from_median = median;
    }
  }

  const std::vector<std::string>& failed() const { return failed_; }

  // The real time of the named benchmark, or a negative number if it did not
  // run (filtered out, or failed).
  double SecondsOf(const std::string& name) const {
    const auto it = seconds_.find(name);
    return it == seconds_.end() ? -1.0 : it->second.value;
  }

 private:
  struct Seconds {
    double value = -1.0;
    bool from_median = false;
  };
  std::map<std::string, Seconds> seconds_;
  std::vector<std::string> failed_;
};

// Runs the registered benchmarks with a CollectingReporter, then print(reporter,
// std::cout); every failed benchmark is one line on stderr, named after
// program. Returns the program's exit status.
inline int RunAndReport(const char* program,
                        const std::function<void(const CollectingReporter&, std::ostream&)>& print) {
  CollectingReporter reporter(::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                      : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::cout.flush();
  print(reporter, std::cout);
  for (const std::string& failure : reporter.failed()) std::cerr << program << ": " << failure << "\n";
  return reporter.failed().empty() ? 0 : 1;
}

}  // namespace kx::bench
