// start_up_bench: the game's start-up, from the BBS starting kx50 to the first
// command prompt, on the largest galaxy.
//
//   start_up/to_first_prompt   a whole call played in-process: a returning
//                              player in the last of 4000 slots of a
//                              32767-sector galaxy, a local call, the daily
//                              maintenance already run today; timed from the
//                              start of the call to the moment the game waits
//                              at "Option (H=help)? " (the end of the call
//                              after it is not timed)
//   start_up/connection_table  the load of galcon.fil at start-up: all 32767
//                              connection records in one read
//   start_up/sign_on_scan      the sign-on's search of players.fil for the
//                              caller's name, found in the last slot
//
// The game folder is drawn by the set-up tool in a new folder under $TMPDIR
// (or /tmp), removed at the end, and stays in the page cache. The call runs on
// seams of this program: a console that shows nothing, a clock fixed at noon
// of one date, and a wait that never sleeps: it answers the one
// "Hit <RETURN> to continue..." with RETURN and, at the first command prompt,
// presses the sysop's F10, the one way a local call ends from the keyboard.
// Every run checks that the prompt was reached the expected way; a wrong run
// fails the benchmark and the exit status. After the table come the figures
// in milliseconds beside the goal.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "bench/bench_report.h"
#include "door/door.h"
#include "door/seams.h"
#include "game/call.h"
#include "game/kxlib_binding.h"
#include "game/record_files.h"
#include "game/sign_on.h"
#include "kxsetup/galaxy.h"
#include "store/game_files.h"
#include "store/numbers.h"
#include "store/record_file.h"
#include "store/records.h"
#include "store/run_error.h"
#include "store/shared_blocks.h"

namespace {

using Instant = std::chrono::steady_clock::time_point;

constexpr int kSectors = 32767;
constexpr int kSlots = 4000;
constexpr int kCallerSlot = kSlots;  // the returning player signs on from the last slot
constexpr const char* kCallerName = "Bench Caller";
constexpr kx::door::Date kDate{3, 14, 2025};  // the date of the fixed clock
constexpr double kNoon = 12 * 3600.0;         // seconds after midnight

constexpr std::string_view kPressReturn = "Hit <RETURN> to continue...";
constexpr std::string_view kMainPrompt = "Option (H=help)? ";
constexpr std::string_view kMaintenance = "Running Maintenance";

// The sysop's screen that shows nothing: it keeps the cursor, the tail of what
// was printed (enough to tell which prompt the game waits at) and the keys
// pressed.
class QuietConsole : public kx::door::Console {
 public:
  void SetWindow(int top, int bottom) override {
    top_ = top;
    bottom_ = bottom;
  }
  void Clear() override {
    row_ = top_;
    col_ = 1;
  }
  void MoveTo(int row, int col) override {
    row_ = row;
    col_ = col;
  }
  int Row() const override { return row_; }
  int Column() const override { return col_; }
  void SetColour(int) override {}
  void Print(std::string_view bytes) override {
    ++prints;
    col_ += static_cast<int>(bytes.size());
    if (bytes.find(kMaintenance) != std::string_view::npos) maintenance_shown = true;
    tail_.append(bytes);
    if (tail_.size() > kTailLength) tail_.erase(0, tail_.size() - kTailLength);
  }
  void NewLine() override {
    col_ = 1;
    if (row_ < bottom_) ++row_;
  }
  kx::door::Key ReadKey() override {
    if (keys_.empty()) return {};
    const kx::door::Key key = keys_.front();
    keys_.pop_front();
    return key;
  }

  void Press(kx::door::Key key) { keys_.push_back(key); }
  // Whether the last text printed ends with text.
  bool EndsWith(std::string_view text) const { return std::string_view(tail_).ends_with(text); }

  long prints = 0;                 // Print calls so far
  bool maintenance_shown = false;  // the daily maintenance ran inside the call

 private:
  static constexpr std::size_t kTailLength = 64;  // bytes of printed text kept
  int top_ = 1, bottom_ = 25;
  int row_ = 1, col_ = 1;
  std::string tail_;
  std::deque<kx::door::Key> keys_;
};

class FixedClock : public kx::door::Clock {
 public:
  double SecondsAfterMidnight() override { return kNoon; }
  kx::door::Date Today() override { return kDate; }
  // The benchmark's time stands still.
  void Sleep(double) override {}
};

// The wait of one call: never sleeps; answers the prompt the game waits at.
class StartUpWaiter : public kx::door::Waiter {
 public:
  explicit StartUpWaiter(QuietConsole& console) : console_(console) {}

  void Wait(const kx::door::Line*, const kx::door::Console&, double) override {
    const bool new_text = console_.prints != prints_seen_;
    prints_seen_ = console_.prints;
    if (new_text && console_.EndsWith(kPressReturn)) {
      ++returns;
      console_.Press({kx::door::Key::kChar, 13});
      return;
    }
    if (new_text && console_.EndsWith(kMainPrompt)) {
      prompt_at = std::chrono::steady_clock::now();
      console_.Press({kx::door::Key::kF10, 0});
      return;
    }
    // Any other wait: the game asks something a returning player is never asked.
    unexpected = true;
    console_.Press({kx::door::Key::kF10, 0});
  }

  int returns = 0;                 // RETURN keys given
  bool unexpected = false;         // the game waited at another prompt
  std::optional<Instant> prompt_at;  // when the game first waited at the command prompt

 private:
  QuietConsole& console_;
  long prints_seen_ = -1;
};

// The game folder: the largest galaxy, every slot taken, the caller in the
// last, the drop file of a local call and today's maintenance done.
class Game {
 public:
  Game() : dir_(kx::bench::MakeFolder("start_up_bench")) {}
  ~Game() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  void Make() {
    kx::setup::GalaxyOptions options;
    options.sectors = kSectors;
    options.players = kSlots;
    options.sysop_name = "Bench Sysop";
    options.seed = 2025;
    const kx::setup::Galaxy galaxy = kx::setup::DrawGalaxy(options);
    connections_ = galaxy.connections;
    // The day the fixed clock shows is the last maintenance day (record 2 of kx50info).
    kx::setup::WriteGame(galaxy, dir_, kx::DayNumber(kDate.month, kDate.day, kDate.year));
    folder_ = kx::store::Folder::Open(dir_);
    {
      auto players = kx::store::RecordFile::Open(kx::store::kPlayerFile, kx::store::PlayerRecord::kLength,
                                                 kx::store::Access::kReadWrite, folder_);
      const kx::store::PlayerRecord blank = kx::store::FreePlayerRecord();
      for (int p = 1; p < kCallerSlot; ++p) {
        players.Write(p, kx::store::NewPlayerRecord("Player " + std::to_string(p), "Ship " + std::to_string(p),
                                                    blank.reserved_49, 0));
      }
      players.Write(kCallerSlot, kx::store::NewPlayerRecord(kCallerName, "Bench Ship", blank.reserved_49, 0));
    }
    std::ofstream(dir_ + "/kx.def") << kCallerName << "\nLocal\n3600\n";
    galmap_ = ReadFile("galmap.fil");
    players_ = ReadFile("players.fil");
    info_ = ReadFile("kx50info");
  }

  // The files a call may write put back as they were made.
  void Restore() const {
    WriteFile("galmap.fil", galmap_);
    WriteFile("players.fil", players_);
    WriteFile("kx50info", info_);
  }

  const kx::store::Folder& folder() const { return folder_; }
  const std::vector<kx::store::ConnectionRecord>& connections() const { return connections_; }

 private:
  std::string ReadFile(const char* name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (!in && !in.eof()) throw std::runtime_error(std::string("cannot read ") + name);
    return bytes;
  }
  void WriteFile(const char* name, const std::string& bytes) const {
    std::ofstream out(dir_ + "/" + name, std::ios::binary | std::ios::in | std::ios::out);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error(std::string("cannot write ") + name);
  }

  std::string dir_;
  kx::store::Folder folder_;
  std::vector<kx::store::ConnectionRecord> connections_;
  std::string galmap_, players_, info_;
};

// One whole call per iteration, timed to the first command prompt.
void ToFirstPrompt(benchmark::State& state, const Game& game, const kx::game::KxlibBinding& kxlib) {
  for (auto _ : state) {
    QuietConsole console;
    FixedClock clock;
    StartUpWaiter waiter(console);
    bool line_opened = false;
    kx::door::Seams seams;
    seams.console = &console;
    seams.clock = &clock;
    seams.waiter = &waiter;
    seams.folder = &game.folder();
    seams.open_line = [&line_opened](std::string_view, int) -> std::unique_ptr<kx::door::Line> {
      line_opened = true;
      throw kx::RunError(kx::kDeviceIo, "a local call opens no line");
    };
    const Instant start = std::chrono::steady_clock::now();
    const int status = kx::game::RunCall(seams, kxlib, "COM1");
    const char* wrong = nullptr;
    if (line_opened) wrong = "a line was opened for a local call";
    else if (console.maintenance_shown) wrong = "the daily maintenance ran inside the start-up";
    else if (!waiter.prompt_at) wrong = "the game never waited at \"Option (H=help)? \"";
    else if (waiter.unexpected) wrong = "the game waited at a prompt a returning player is not shown";
    else if (waiter.returns != 1) wrong = "the game did not ask for RETURN exactly once";
    else if (status != 0) wrong = "the call did not end normally";
    if (wrong != nullptr) {
      state.SkipWithError(wrong);
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(*waiter.prompt_at - start).count());
    game.Restore();
  }
}

void ConnectionTable(benchmark::State& state, const Game& game) {
  const kx::store::RecordFile galcon =
      kx::store::RecordFile::Open(kx::store::kConnectionFile, kx::store::ConnectionRecord::kLength,
                                  kx::store::Access::kReadOnly, game.folder());
  std::vector<kx::store::ConnectionRecord> table;
  for (auto _ : state) {
    table = kx::store::LoadConnectionTable(galcon, kSectors);
    benchmark::DoNotOptimize(table.data());
  }
  if (table != game.connections()) state.SkipWithError("the connection table differs from the galaxy drawn");
}

void SignOnScan(benchmark::State& state, const Game& game) {
  kx::ResetSharedBlocks();
  kx::max_players = kSlots;
  kx::sector_count = kSectors;
  kx::game::OpenGalaxyFiles(game.folder());
  const std::string name24 = kx::store::FixedText(kCallerName, 24);
  int found = 0;
  for (auto _ : state) {
    found = kx::game::FindPlayerSlot(name24);
    benchmark::DoNotOptimize(found);
  }
  kx::game::CloseAllFiles();
  if (found != kCallerSlot) state.SkipWithError("the caller was not found in the last slot");
}

void PrintFigures(const kx::bench::CollectingReporter& r, std::ostream& out) {
  const double total = r.SecondsOf("start_up/to_first_prompt");
  const double table = r.SecondsOf("start_up/connection_table");
  const double scan = r.SecondsOf("start_up/sign_on_scan");
  out << std::fixed << std::setprecision(3);
  out << "\nStart-up to the first command prompt (" << kSectors << " sectors, " << kSlots
      << " slots, caller in slot " << kCallerSlot << "), milliseconds:\n";
  // One figure; a part of the start-up also as its share of the total.
  auto line = [&](const char* what, double seconds, bool part) {
    out << "  " << std::left << std::setw(34) << what << std::right << std::setw(10);
    if (seconds < 0) {
      out << "-\n";  // filtered out or failed
      return;
    }
    out << seconds * 1e3;
    if (part && total > 0) {
      out << "   (" << std::setprecision(1) << 100 * seconds / total << "% of the total)" << std::setprecision(3);
    }
    out << "\n";
  };
  line("total, start of call to prompt", total, false);
  line("connection table (galcon.fil)", table, true);
  line("sign-on scan (players.fil)", scan, true);
  out << "  goal: no perceptible delay, tens of milliseconds, not seconds\n";
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  try {
    const kx::game::KxlibBinding kxlib = kx::game::KxlibBinding::LoadFrom(KXLIB_PATH);
    Game game;
    game.Make();
    benchmark::RegisterBenchmark("start_up/to_first_prompt",
                                 [&](benchmark::State& s) { ToFirstPrompt(s, game, kxlib); })
        ->Unit(benchmark::kMicrosecond)->UseManualTime();
    benchmark::RegisterBenchmark("start_up/connection_table", [&](benchmark::State& s) { ConnectionTable(s, game); })
        ->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("start_up/sign_on_scan", [&](benchmark::State& s) { SignOnScan(s, game); })
        ->Unit(benchmark::kMicrosecond)->UseRealTime();
    return kx::bench::RunAndReport("start_up_bench", PrintFigures);
  } catch (const std::exception& e) {
    std::cerr << "start_up_bench: " << e.what() << "\n";
    return 1;
  }
}
