// kxlib_bench: the library's two operations on the largest galaxy.
//
//   maintenance/tenth_day        KXMAINT on 32767 sectors and 4000 player
//                                slots (3000 ships, a tenth of them cloaked)
//                                on a tenth day: goods pass, ship pass, ship
//                                list tidying and the Energy Vampire
//   maintenance/ordinary_day     the same on a day that is no tenth day
//   maintenance/plain_records    the baseline: every record of galmap.fil and
//                                players.fil read and written back once with
//                                plain pread()/pwrite(), nothing decoded
//   maintenance/plain_same_io    the same record reads and writes as the tenth
//                                day makes, plain, nothing decoded
//   pathfind/<case>              the path finder (a search from both ends)
//   pathfind/<case>_before       the same questions, the path finder as it
//                                was before (a search from the start alone)
//   pathfind/<case>_enumeration  the same questions, the plain enumeration of
//                                every walk of 2 to 8 jumps (the tests' oracle)
// with the cases
//   worst                        every sector has six distinct connections and
//                                nothing leads to the target: out of range
//   typical                      random start and target in a galaxy of the
//                                set-up tool's default size (1000 sectors)
//   largest_galaxy               random start and target in a 32767-sector
//                                galaxy drawn by the set-up tool
//   funnel                       32767 sectors in two halves, the start's half
//                                with no way into the target's, every sector
//                                of the target's half naming three of four
//                                gates, the target a gate: out of range
//   long_routes                  random 31000-sector galaxies with about three
//                                connections a sector, questions of seven and
//                                eight jumps and some out of range
// and pathfind/new_table: a question on the largest galaxy just after the
// table was loaded, the reverse index built with it.
//
// The files lie in a new folder under $TMPDIR (or /tmp), removed at the end,
// and stay in the page cache. Before each maintenance run both files are put
// back as they were, outside the timed part, so every run does the same work.
// Every benchmark checks its answers; a wrong one fails the run and the exit
// status. After the table come maintenance time / plain time and the path
// finder's microseconds per call.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "bench/bench_report.h"
#include "kxlib/maintenance.h"
#include "bench/path_finder_before.h"
#include "kxlib/path_finder.h"
#include "kxsetup/galaxy.h"
#include "store/game_files.h"
#include "store/numbers.h"
#include "store/random.h"
#include "store/record_file.h"
#include "store/records.h"
#include "store/shared_blocks.h"
#include "tests/path_finder_oracle.h"

namespace {

using kx::bench::FailErrno;

using kx::store::PlayerRecord;
using kx::store::SectorRecord;
using Links = std::vector<std::array<int16_t, 6>>;

constexpr int kSectors = 32767;
constexpr int kSlots = 4000;
constexpr int kShips = 3000;
constexpr int16_t kTenthDay = 13510;
constexpr int16_t kOrdinaryDay = 13511;

void ReadAll(int fd, std::vector<uint8_t>& bytes) {
  if (::pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) FailErrno("pread");
}
void WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  if (::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) FailErrno("pwrite");
}

// The game folder of the maintenance benchmarks: a largest galaxy drawn by
// the set-up tool, with ships in it.
class Game {
 public:
  Game() : dir_(kx::bench::MakeFolder("kxlib_bench")) {}
  ~Game() {
    if (galmap_ >= 0) ::close(galmap_);
    if (players_ >= 0) ::close(players_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  void Make() {
    kx::setup::GalaxyOptions options;
    options.sectors = kSectors;
    options.players = kSlots;
    options.seed = 2025;
    kx::setup::Galaxy galaxy = kx::setup::DrawGalaxy(options);
    kx::Random rnd(99);
    std::vector<PlayerRecord> players(kSlots, kx::store::FreePlayerRecord());
    for (int p = 1; p <= kShips; ++p) {
      PlayerRecord& ship = players[static_cast<std::size_t>(p - 1)];
      std::string name = "Player ";
      name += std::to_string(p);
      ship = kx::store::NewPlayerRecord(name, "Ship", ship.reserved_49, 0);
      ship.ship_class = static_cast<int16_t>(rnd.Between(1, 6));
      ship.fuel = static_cast<float>(rnd.Between(0, 2000000)) + 0.5f;
      ship.gold = 1234.75f;
      if (p % 10 == 0) ship.equipment(kx::store::cloak_state) = -1;  // half of them cannot pay
      SectorRecord* home = nullptr;
      do {
        ship.sector = static_cast<int16_t>(rnd.Between(1, kSectors));
        home = &galaxy.sectors[static_cast<std::size_t>(ship.sector - 1)];
      } while (home->occupants(12) != 0);
      if (ship.equipment(kx::store::cloak_state) < 0) continue;  // a cloaked ship is in no list
      for (int k = 1; k <= 12; ++k) {
        if (home->occupants(k) == 0) {
          home->occupants(k) = static_cast<int16_t>(p);
          break;
        }
      }
    }
    for (int s = 1; s <= kSectors; s += 97) {  // some stasis fields
      galaxy.sectors[static_cast<std::size_t>(s - 1)].stasis_owner = 1;
      galaxy.sectors[static_cast<std::size_t>(s - 1)].stasis_fuel = 5000;
    }
    galaxy.config.max_players = kSlots;
    kx::setup::WriteGame(galaxy, dir_, kOrdinaryDay);
    {
      auto file = kx::store::RecordFile::Open(kx::store::kPlayerFile, PlayerRecord::kLength,
                                              kx::store::Access::kReadWrite, kx::store::Folder::Open(dir_));
      for (int p = 1; p <= kSlots; ++p) file.Write(p, players[static_cast<std::size_t>(p - 1)]);
    }
    galmap_ = ::open((dir_ + "/galmap.fil").c_str(), O_RDWR | O_CLOEXEC);
    players_ = ::open((dir_ + "/players.fil").c_str(), O_RDWR | O_CLOEXEC);
    if (galmap_ < 0 || players_ < 0) FailErrno("open");
    galmap_bytes_.resize(std::size_t{kSectors} * SectorRecord::kLength);
    players_bytes_.resize(std::size_t{kSlots} * PlayerRecord::kLength);
    ReadAll(galmap_, galmap_bytes_);
    ReadAll(players_, players_bytes_);
  }

  // Both files as they were made.
  void Restore() const {
    WriteAll(galmap_, galmap_bytes_);
    WriteAll(players_, players_bytes_);
  }
  int galmap() const { return galmap_; }
  int players() const { return players_; }
  const std::vector<uint8_t>& galmap_bytes() const { return galmap_bytes_; }

 private:
  std::string dir_;
  int galmap_ = -1;
  int players_ = -1;
  std::vector<uint8_t> galmap_bytes_;
  std::vector<uint8_t> players_bytes_;
};

void RunMaintenance(benchmark::State& state, const Game& game, int16_t today) {
  kx::ResetSharedBlocks();
  GRIDS.galmap_fd = game.galmap();
  GRIDS.players_fd = game.players();
  DORPCH.sector_count = kSectors;
  DORPCH.max_players = kSlots;
  DORPCH.today = today;
  DORPCH.days_passed = 1;
  DORPCH.time_of_day = 43200;
  for (auto _ : state) {
    state.PauseTiming();
    game.Restore();
    state.ResumeTiming();
    kx::kxlib::RunMaintenance();
  }
  // The check: the first planet grew by its rates (or was at its cap), and a ship's fuel grew.
  std::array<uint8_t, SectorRecord::kLength> after;
  std::array<uint8_t, PlayerRecord::kLength> ship;
  if (::pread(game.galmap(), after.data(), after.size(), 0) != static_cast<ssize_t>(after.size()) ||
      ::pread(game.players(), ship.data(), ship.size(), 0) != static_cast<ssize_t>(ship.size())) {
    FailErrno("pread");
  }
  const auto sector = kx::store::Decode<SectorRecord>(after);
  const auto before = kx::store::Decode<SectorRecord>(std::span(game.galmap_bytes()).first(SectorRecord::kLength));
  bool ok = STRINGS.console_line.view() == " 32767  Sectors indicated";
  for (int g = 1; g <= 4 && before.planet_production(1) != 0; ++g) {
    const int rate = before.planet_production(g);
    ok = ok && sector.planet_goods(g) == std::min(before.planet_goods(g) + rate, 7 * rate);
  }
  const auto p = kx::store::Decode<PlayerRecord>(ship);
  ok = ok && p.fuel == static_cast<float>(static_cast<int>(p.fuel)) && p.gold == 1234;
  if (!ok) state.SkipWithError("the maintenance left wrong values");
  game.Restore();
}

// Plain record-by-record reads and writes: each sector read and written
// sector_passes times, each player slot read once and the first player_writes
// written back, and player_reads further player reads.
void PlainRecords(benchmark::State& state, const Game& game, int sector_passes, int player_writes, int player_reads) {
  std::array<uint8_t, SectorRecord::kLength> s;
  std::array<uint8_t, PlayerRecord::kLength> p;
  for (auto _ : state) {
    for (int pass = 0; pass < sector_passes; ++pass) {
      for (int n = 0; n < kSectors; ++n) {
        const off_t at = static_cast<off_t>(n) * SectorRecord::kLength;
        if (::pread(game.galmap(), s.data(), s.size(), at) != static_cast<ssize_t>(s.size())) FailErrno("pread");
        if (::pwrite(game.galmap(), s.data(), s.size(), at) != static_cast<ssize_t>(s.size())) FailErrno("pwrite");
      }
    }
    for (int n = 0; n < kSlots; ++n) {
      const off_t at = static_cast<off_t>(n) * PlayerRecord::kLength;
      if (::pread(game.players(), p.data(), p.size(), at) != static_cast<ssize_t>(p.size())) FailErrno("pread");
      if (n < player_writes &&
          ::pwrite(game.players(), p.data(), p.size(), at) != static_cast<ssize_t>(p.size())) {
        FailErrno("pwrite");
      }
    }
    for (int n = 0; n < player_reads; ++n) {
      const off_t at = static_cast<off_t>(n % kSlots) * PlayerRecord::kLength;
      if (::pread(game.players(), p.data(), p.size(), at) != static_cast<ssize_t>(p.size())) FailErrno("pread");
    }
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(p);
  }
}

// Puts links into GAME.connections, as the game loads a new table.
void Install(const Links& links) {
  DORPCH.sector_count = static_cast<int16_t>(links.size());
  for (std::size_t s = 0; s < links.size(); ++s) {
    for (std::size_t j = 0; j < 6; ++j) GAME.connections.items[s].items[j] = links[s][j];
  }
  kx::NewConnectionTable();
}

// Six distinct connections to other sectors everywhere, none to the last sector.
Links WorstGalaxy() {
  kx::Random rnd(7);
  Links links(kSectors);
  for (int s = 1; s <= kSectors; ++s) {
    auto& row = links[static_cast<std::size_t>(s - 1)];
    for (std::size_t j = 0; j < 6; ++j) {
      int16_t x;
      bool taken;
      do {
        x = static_cast<int16_t>(rnd.Between(1, kSectors - 1));
        taken = x == s;
        for (std::size_t i = 0; i < j; ++i) taken = taken || row[i] == x;
      } while (taken);
      row[j] = x;
    }
  }
  return links;
}

Links DrawnGalaxy(int sectors) {
  kx::setup::GalaxyOptions options;
  options.sectors = sectors;
  options.seed = 11;
  const kx::setup::Galaxy galaxy = kx::setup::DrawGalaxy(options);
  Links links;
  for (const auto& c : galaxy.connections) links.push_back(c.connections.items);
  return links;
}

// Two halves: sectors 1..half with six distinct connections among themselves,
// the rest each naming three of the four gates half+1..half+4 and three
// random sectors of their own half. Nothing leads from the first half out.
Links FunnelGalaxy() {
  kx::Random rnd(13);
  const int half = kSectors / 2;
  Links links(kSectors);
  for (int s = 1; s <= kSectors; ++s) {
    auto& row = links[static_cast<std::size_t>(s - 1)];
    const bool first = s <= half;
    for (std::size_t j = 0; j < 6; ++j) {
      int16_t x;
      bool taken;
      do {
        if (first) {
          x = static_cast<int16_t>(rnd.Between(1, half));
        } else if (j < 3) {
          x = static_cast<int16_t>(half + rnd.Between(1, 4));
        } else {
          x = static_cast<int16_t>(rnd.Between(half + 1, kSectors));
        }
        taken = x == s;
        for (std::size_t i = 0; i < j; ++i) taken = taken || row[i] == x;
      } while (taken);
      row[j] = x;
    }
  }
  return links;
}

// 31000 sectors whose entries are a random sector or, nearly half the time,
// the sector's own number: routes of seven and eight jumps are common.
Links SparseGalaxy(uint32_t seed) {
  kx::Random rnd(seed);
  Links links(31000);
  for (int s = 1; s <= 31000; ++s) {
    for (auto& entry : links[static_cast<std::size_t>(s - 1)]) {
      entry = static_cast<int16_t>(rnd.Between(1, 100) <= 45 ? s : rnd.Between(1, 31000));
    }
  }
  return links;
}

std::string AnswerText(int s, const std::vector<int>& route) {
  if (route.empty()) return "Beyond current range..";
  std::string text = "Path found: ";
  text += kx::NumText(s);
  for (int x : route) {
    text += "-";
    text += kx::NumText(x);
  }
  return text;
}

struct Question {
  int16_t s, t;
  std::string answer;
};

// Random questions the game may ask: the target is neither the start nor
// one of its connections. Each answer is the oracle's.
std::vector<Question> Questions(const Links& links, int count) {
  kx::Random rnd(3);
  std::vector<Question> questions;
  const int n = static_cast<int>(links.size());
  while (static_cast<int>(questions.size()) < count) {
    const int s = rnd.Between(1, n);
    const int t = rnd.Between(1, n);
    bool next_door = s == t;
    for (int16_t x : links[static_cast<std::size_t>(s - 1)]) next_door = next_door || x == t;
    if (next_door) continue;
    questions.push_back({static_cast<int16_t>(s), static_cast<int16_t>(t),
                         AnswerText(s, kx::testing::EnumeratedRoute(links, s, t))});
  }
  return questions;
}

// Questions of long_routes: 48 of seven or eight jumps and 16 out of range
// (a target something leads to), on one galaxy; answers from the oracle.
std::vector<Question> LongQuestions(const Links& links) {
  kx::Random rnd(5);
  std::vector<Question> questions;
  Install(links);
  int long_ones = 0;
  int beyond = 0;
  const int n = static_cast<int>(links.size());
  while (long_ones < 48 || beyond < 16) {
    const int s = rnd.Between(1, n);
    const int t = rnd.Between(1, n);
    bool next_door = s == t;
    for (int16_t x : links[static_cast<std::size_t>(s - 1)]) next_door = next_door || x == t;
    if (next_door) continue;
    const std::vector<int> route = kx::testing::EnumeratedRoute(links, s, t);
    if (route.size() >= 7 && long_ones < 48) {
      ++long_ones;
    } else if (route.empty() && beyond < 16) {
      bool led_to = false;
      for (const auto& row : links) led_to = led_to || std::find(row.begin(), row.end(), t) != row.end();
      if (!led_to) continue;
      ++beyond;
    } else {
      continue;
    }
    questions.push_back({static_cast<int16_t>(s), static_cast<int16_t>(t), AnswerText(s, route)});
  }
  return questions;
}

// The finders compared, each asked the same questions.
enum class Finder { kNow, kBefore, kEnumeration };

void PathFind(benchmark::State& state, const Links& links, const std::vector<Question>& questions, Finder finder) {
  Install(links);
  std::size_t next = 0;
  bool ok = true;
  for (auto _ : state) {
    const Question& q = questions[next];
    next = next + 1 == questions.size() ? 0 : next + 1;
    if (finder == Finder::kEnumeration) {
      ok = ok && AnswerText(q.s, kx::testing::EnumeratedRoute(links, q.s, q.t)) == q.answer;
      continue;
    }
    DORPCH.sector = q.s;
    DORPCH.target_sector = q.t;
    if (finder == Finder::kNow) {
      kx::kxlib::FindPath();
    } else {
      kx::bench::FindPathBefore();
    }
    ok = ok && STRINGS.out_text.view() == q.answer;
  }
  if (!ok) state.SkipWithError("the path finder gave a wrong answer");
}

// Registers the three finders on one case.
void RegisterPathCase(const std::string& name, const Links& links, const std::vector<Question>& questions) {
  const std::pair<const char*, Finder> finders[] = {
      {"", Finder::kNow}, {"_before", Finder::kBefore}, {"_enumeration", Finder::kEnumeration}};
  for (const auto& [suffix, finder] : finders) {
    const Finder f = finder;
    benchmark::RegisterBenchmark(("pathfind/" + name + suffix).c_str(),
                                 [&links, &questions, f](benchmark::State& s) { PathFind(s, links, questions, f); })
        ->Unit(benchmark::kMicrosecond)->UseRealTime();
  }
}

// The path finder's cases, in the order of the report.
const char* const kPathCases[] = {"worst", "typical", "largest_galaxy", "funnel", "long_routes"};

void PrintFigures(const kx::bench::CollectingReporter& r, std::ostream& out) {
  out << std::fixed << std::setprecision(2);
  const double tenth = r.SecondsOf("maintenance/tenth_day");
  const double ordinary = r.SecondsOf("maintenance/ordinary_day");
  const double plain = r.SecondsOf("maintenance/plain_records");
  const double same_io = r.SecondsOf("maintenance/plain_same_io");
  if (plain > 0) {
    out << "\nMaintenance time / plain time (" << kSectors << " sectors, " << kSlots << " slots):\n";
    if (tenth > 0) out << "  tenth day / plain read+write of both files    " << tenth / plain << "x\n";
    if (ordinary > 0) out << "  ordinary day / plain read+write of both files " << ordinary / plain << "x\n";
    if (tenth > 0 && same_io > 0) out << "  tenth day / plain with the same record I/O   " << tenth / same_io << "x\n";
  }
  bool any = false;
  for (const char* name : kPathCases) {
    const std::string base = std::string("pathfind/") + name;
    const double now = r.SecondsOf(base);
    const double before = r.SecondsOf(base + "_before");
    const double plain = r.SecondsOf(base + "_enumeration");
    if (now <= 0 && before <= 0 && plain <= 0) continue;
    if (!any) {
      out << "\nPath finder, microseconds per call (-: not run):\n";
      out << "  " << std::left << std::setw(18) << "case" << std::right << std::setw(12) << "now" << std::setw(12)
          << "before" << std::setw(14) << "enumeration" << std::setw(14) << "before/now" << "\n";
    }
    any = true;
    const auto cell = [&out](double t, int width) {
      if (t > 0) {
        out << std::setw(width) << t * 1e6;
      } else {
        out << std::setw(width) << "-";
      }
    };
    out << "  " << std::left << std::setw(18) << name << std::right;
    cell(now, 12);
    cell(before, 12);
    cell(plain, 14);
    if (now > 0 && before > 0) {
      out << std::setw(13) << before / now << "x";
    }
    out << "\n";
  }
  const double new_table = r.SecondsOf("pathfind/new_table");
  if (new_table > 0) out << "  a question just after a new table (index built): " << new_table * 1e6 << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  try {
    Game game;
    game.Make();
    // Record reads and writes of one tenth-day run: sectors twice, every
    // slot read and every ship written once, and one player read per listed ship.
    const int listed = kShips - kShips / 10;
    benchmark::RegisterBenchmark("maintenance/tenth_day", [&](benchmark::State& s) { RunMaintenance(s, game, kTenthDay); })
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("maintenance/ordinary_day", [&](benchmark::State& s) { RunMaintenance(s, game, kOrdinaryDay); })
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("maintenance/plain_records", [&](benchmark::State& s) { PlainRecords(s, game, 1, kSlots, 0); })
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("maintenance/plain_same_io", [&](benchmark::State& s) { PlainRecords(s, game, 2, kShips, listed); })
        ->Unit(benchmark::kMillisecond)->UseRealTime();

    const Links worst = WorstGalaxy();
    std::vector<Question> worst_questions;
    for (int16_t s : {1, 777, 12345}) worst_questions.push_back({s, kSectors, "Beyond current range.."});
    const Links typical = DrawnGalaxy(1000);
    const std::vector<Question> typical_questions = Questions(typical, 256);
    const Links largest = DrawnGalaxy(kSectors);
    const std::vector<Question> largest_questions = Questions(largest, 64);
    const Links funnel = FunnelGalaxy();
    std::vector<Question> funnel_questions;
    for (int16_t s : {1, 999, 12345}) funnel_questions.push_back({s, kSectors / 2 + 1, "Beyond current range.."});
    const Links sparse = SparseGalaxy(17);
    const std::vector<Question> sparse_questions = LongQuestions(sparse);
    RegisterPathCase("worst", worst, worst_questions);
    RegisterPathCase("typical", typical, typical_questions);
    RegisterPathCase("largest_galaxy", largest, largest_questions);
    RegisterPathCase("funnel", funnel, funnel_questions);
    RegisterPathCase("long_routes", sparse, sparse_questions);
    benchmark::RegisterBenchmark("pathfind/new_table", [&](benchmark::State& s) {
      Install(largest);
      std::size_t next = 0;
      bool ok = true;
      for (auto _ : s) {
        const Question& q = largest_questions[next];
        next = next + 1 == largest_questions.size() ? 0 : next + 1;
        kx::NewConnectionTable();
        DORPCH.sector = q.s;
        DORPCH.target_sector = q.t;
        kx::kxlib::FindPath();
        ok = ok && STRINGS.out_text.view() == q.answer;
      }
      if (!ok) s.SkipWithError("the path finder gave a wrong answer");
    })->Unit(benchmark::kMicrosecond)->UseRealTime();

    return kx::bench::RunAndReport("kxlib_bench", PrintFigures);
  } catch (const std::exception& e) {
    std::cerr << "kxlib_bench: " << e.what() << "\n";
    return 1;
  }
}
