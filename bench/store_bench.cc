// store_bench: how fast the record store moves the files of the largest galaxy
// a sector number can address (32767 sectors), beside plain read()/write() of
// the same bytes.
//
//   sector_pass/...      every galmap.fil record read once and written back,
//                        as the daily maintenance does
//   connection_load/...  all of galcon.fil loaded into the connection table
//                        (32767 x 6 ints), as the game's start-up does; read
//                        only, since the game never writes galcon.fil
//
// Each has two plain baselines that do no decoding: .../plain_records moves
// the same bytes in record-sized read() and write() calls, .../plain_whole
// moves the whole file in one read() and one write(). After the table the
// program prints store time / plain time for every pair.
//
// The files are written through the store, with varied values, in a new
// folder under $TMPDIR (or /tmp) that is removed at the end. They stay in the
// page cache, so the figures are the cost of the system calls and of the
// decoding and encoding, not of the disk. Every benchmark checks what it read
// or left in the file once its timed loop is done; a wrong result fails the
// run and the program's exit status.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "bench/bench_report.h"
#include "store/codec.h"
#include "store/game_files.h"
#include "store/random.h"
#include "store/record_file.h"
#include "store/records.h"
#include "store/table.h"

namespace {

using kx::store::Access;
using kx::store::ConnectionRecord;
using kx::store::Decode;
using kx::store::Encode;
using kx::store::FixedText;
using kx::store::RecordFile;
using kx::store::SectorRecord;

// sector_count is an int, so no galaxy has more sectors than this.
constexpr int32_t kSectors = 32767;
constexpr int kPlayers = 250;  // player slots the sector values refer to
constexpr std::size_t kSectorFileBytes = std::size_t{kSectors} * SectorRecord::kLength;
constexpr std::size_t kConnectionFileBytes = std::size_t{kSectors} * ConnectionRecord::kLength;

using ConnectionTable = std::vector<kx::Table<int16_t, 6>>;  // sector s at s - 1

// ---------------------------------------------------------------------------
// Plain file calls for the baselines and the checks.

[[noreturn]] void FailErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

class PlainFile {
 public:
  PlainFile(const std::string& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC)) {
    if (fd_ < 0) FailErrno("open " + path);
  }
  PlainFile(const PlainFile&) = delete;
  PlainFile& operator=(const PlainFile&) = delete;
  ~PlainFile() { ::close(fd_); }

  void Rewind() {
    if (::lseek(fd_, 0, SEEK_SET) != 0) FailErrno("lseek");
  }
  // Reads exactly n bytes from the file position on; the end of the file
  // before n bytes is an error.
  void Read(uint8_t* p, std::size_t n) {
    while (n > 0) {
      const ssize_t got = ::read(fd_, p, n);
      if (got < 0) {
        if (errno == EINTR) continue;
        FailErrno("read");
      }
      if (got == 0) throw std::runtime_error("read: end of file " + std::to_string(n) + " bytes early");
      p += got;
      n -= static_cast<std::size_t>(got);
    }
  }
  void Write(const uint8_t* p, std::size_t n) {
    while (n > 0) {
      const ssize_t put = ::write(fd_, p, n);
      if (put < 0) {
        if (errno == EINTR) continue;
        FailErrno("write");
      }
      p += put;
      n -= static_cast<std::size_t>(put);
    }
  }

 private:
  int fd_;
};

std::vector<uint8_t> ReadWholeFile(const std::string& path, std::size_t expected_size) {
  PlainFile file(path, O_RDONLY);
  std::vector<uint8_t> bytes(expected_size);
  file.Read(bytes.data(), bytes.size());
  return bytes;
}

// ---------------------------------------------------------------------------
// The galaxy.

class TempFolder {
 public:
  TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kxbench.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) FailErrno("mkdtemp " + pattern);
    path_ = pattern;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string Password(kx::Random& rnd) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string word(static_cast<std::size_t>(rnd.Between(3, 12)), ' ');
  for (char& c : word) c = kLetters[rnd.Between(0, static_cast<int>(sizeof kLetters) - 2)];
  return FixedText(word, 12);
}

// A whole number with a quarter part, as the game's singles hold them after
// trades and fights; every such value is exact in a single.
float Amount(kx::Random& rnd, int lo, int hi) {
  return static_cast<float>(rnd.Between(lo, hi)) + 0.25f * static_cast<float>(rnd.Between(0, 3));
}

int16_t Slot(kx::Random& rnd) { return static_cast<int16_t>(rnd.Between(1, kPlayers)); }
int16_t Small(kx::Random& rnd, int lo, int hi) { return static_cast<int16_t>(rnd.Between(lo, hi)); }

// A sector as a galaxy some weeks into play holds it: ports, planets and
// colonies, fighters, mines, stasis fields (some with a vampire) and ships.
SectorRecord MakeSector(kx::Random& rnd, int32_t s) {
  SectorRecord r;
  if (rnd.Between(1, 3) == 1) {
    r.port_class = rnd.Between(1, 60) == 1 ? int16_t{5} : Small(rnd, 1, 4);
    for (int k = 1; k <= 4; ++k) {
      r.port_restock(k) = Small(rnd, 5, 60);
      r.port_goods(k) = Small(rnd, 0, 3000);
    }
  }
  if (rnd.Between(1, 8) == 1) {
    for (int k = 1; k <= 4; ++k) {
      r.planet_production(k) = Small(rnd, k == 1 ? 1 : 0, 20);
      r.planet_goods(k) = Small(rnd, 0, 5000);
    }
    if (rnd.Between(1, 3) == 1) {
      r.planet_owner = Slot(rnd);
      r.colony_defence = Amount(rnd, 0, 60000);
    }
  }
  if (rnd.Between(1, 10) == 1) {
    r.fighter_owner = Slot(rnd);
    r.fighter_count = Amount(rnd, 1, 150000);
    if (rnd.Between(1, 2) == 1) r.fighter_password = Password(rnd);
    r.attack_pattern = Small(rnd, 0, 2);
  }
  if (rnd.Between(1, 20) == 1) r.sector_mines = Small(rnd, 1, 500);
  if (rnd.Between(1, 40) == 1) {
    r.stasis_owner = Slot(rnd);
    r.stasis_fuel = rnd.Between(1, 5) == 1 ? -Amount(rnd, 1, 20000) : Amount(rnd, 0, 400000);
    r.stasis_gold = Amount(rnd, 0, 90000);
    r.stasis_password = Password(rnd);
  }
  const int ships = s == 1 ? 12 : (rnd.Between(1, 6) == 1 ? rnd.Between(1, 4) : 0);
  for (int place = 1; place <= ships; ++place) r.occupants(place) = Slot(rnd);
  return r;
}

// One to six paths; the first leads on to the next sector, so every sector
// can be reached. Unused positions hold the sector's own number.
ConnectionRecord MakeConnections(kx::Random& rnd, int32_t s) {
  ConnectionRecord r;
  const int paths = rnd.Between(1, 6);
  for (int k = 1; k <= 6; ++k) {
    int16_t to = static_cast<int16_t>(s);
    if (k == 1) to = static_cast<int16_t>(s % kSectors + 1);
    else if (k <= paths) to = static_cast<int16_t>(rnd.Between(1, kSectors));
    r.connections(k) = to;
  }
  return r;
}

// The temporary folder with galmap.fil and galcon.fil, and what they hold.
class Galaxy {
 public:
  Galaxy() : folder_(kx::store::Folder::Open(temp_.path())) {
    kx::Random rnd(20250101);
    sectors_.reserve(kSectors);
    connections_.reserve(kSectors);
    sector_bytes_.reserve(kSectorFileBytes);
    connection_bytes_.reserve(kConnectionFileBytes);
    for (int32_t s = 1; s <= kSectors; ++s) {
      sectors_.push_back(MakeSector(rnd, s));
      const ConnectionRecord c = MakeConnections(rnd, s);
      connections_.push_back(c.connections);
      const auto sector_record = Encode(sectors_.back());
      const auto connection_record = Encode(c);
      sector_bytes_.insert(sector_bytes_.end(), sector_record.begin(), sector_record.end());
      connection_bytes_.insert(connection_bytes_.end(), connection_record.begin(), connection_record.end());
    }

    RecordFile galmap = RecordFile::Open(kx::store::kSectorFile, SectorRecord::kLength, Access::kCreate, folder_);
    RecordFile galcon = RecordFile::Open(kx::store::kConnectionFile, ConnectionRecord::kLength, Access::kCreate, folder_);
    for (int32_t s = 1; s <= kSectors; ++s) {
      galmap.Write(s, sectors_[static_cast<std::size_t>(s - 1)]);
      ConnectionRecord c;
      c.connections = connections_[static_cast<std::size_t>(s - 1)];
      galcon.Write(s, c);
    }
    galmap.Close();
    galcon.Close();

    // The benchmarks compare against these, so they must hold before any runs.
    if (ReadSectorFile() != sector_bytes_) throw std::runtime_error("galmap.fil is not the bytes written");
    if (ReadWholeFile(ConnectionFile(), kConnectionFileBytes) != connection_bytes_) {
      throw std::runtime_error("galcon.fil is not the bytes written");
    }
    if (std::filesystem::file_size(SectorFile()) != kSectorFileBytes ||
        std::filesystem::file_size(ConnectionFile()) != kConnectionFileBytes) {
      throw std::runtime_error("the galaxy files are not of their record count");
    }
    RecordFile check = RecordFile::Open(kx::store::kSectorFile, SectorRecord::kLength, Access::kReadOnly, folder_);
    for (int32_t s = 1; s <= kSectors; ++s) {
      if (!(check.Read<SectorRecord>(s) == sectors_[static_cast<std::size_t>(s - 1)])) {
        throw std::runtime_error("sector " + std::to_string(s) + " reads back other values than written");
      }
    }
  }

  const kx::store::Folder& folder() const { return folder_; }
  std::string SectorFile() const { return temp_.path() + "/" + kx::store::kSectorFile; }
  std::string ConnectionFile() const { return temp_.path() + "/" + kx::store::kConnectionFile; }
  const ConnectionTable& connections() const { return connections_; }
  const std::vector<uint8_t>& sector_bytes() const { return sector_bytes_; }
  const std::vector<uint8_t>& connection_bytes() const { return connection_bytes_; }

  std::vector<uint8_t> ReadSectorFile() const { return ReadWholeFile(SectorFile(), kSectorFileBytes); }
  // Puts back the galmap.fil that was made, so a sector benchmark starts from
  // it even when one before it failed.
  void RestoreSectorFile() const {
    PlainFile out(SectorFile(), O_WRONLY);
    out.Write(sector_bytes_.data(), sector_bytes_.size());
  }

 private:
  TempFolder temp_;
  kx::store::Folder folder_;
  std::vector<SectorRecord> sectors_;  // sector s at s - 1
  ConnectionTable connections_;
  std::vector<uint8_t> sector_bytes_;      // galmap.fil as it must read
  std::vector<uint8_t> connection_bytes_;  // galcon.fil as it must read
};

// ---------------------------------------------------------------------------
// The benchmarks.

// Runs body (timed loop and check) and turns a thrown error into a failed run.
template <class Body>
void Guard(benchmark::State& state, Body body) {
  try {
    body();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void Expect(benchmark::State& state, bool ok, const char* what) {
  if (!ok) state.SkipWithError(what);
}

// The sector pass leaves galmap.fil as it found it: every record is written
// back with the values just read.
void ExpectSectorFileKept(benchmark::State& state, const Galaxy& g) {
  Expect(state, g.ReadSectorFile() == g.sector_bytes(), "galmap.fil changed by reading and writing it back");
}

void SectorPassStore(benchmark::State& state, const Galaxy& g) {
  Guard(state, [&] {
    g.RestoreSectorFile();
    RecordFile galmap = RecordFile::Open(kx::store::kSectorFile, SectorRecord::kLength, Access::kReadWrite, g.folder());
    for (auto _ : state) {
      for (int32_t s = 1; s <= kSectors; ++s) {
        const SectorRecord r = galmap.Read<SectorRecord>(s);
        galmap.Write(s, r);
      }
    }
    galmap.Close();
    ExpectSectorFileKept(state, g);
  });
}

// One descriptor reads and another writes, so both move on sequentially with
// the same number of calls as the store makes.
void SectorPassPlainRecords(benchmark::State& state, const Galaxy& g) {
  Guard(state, [&] {
    g.RestoreSectorFile();
    PlainFile in(g.SectorFile(), O_RDONLY);
    PlainFile out(g.SectorFile(), O_WRONLY);
    std::array<uint8_t, SectorRecord::kLength> record;
    for (auto _ : state) {
      in.Rewind();
      out.Rewind();
      for (int32_t s = 1; s <= kSectors; ++s) {
        in.Read(record.data(), record.size());
        out.Write(record.data(), record.size());
      }
    }
    ExpectSectorFileKept(state, g);
  });
}

void SectorPassPlainWhole(benchmark::State& state, const Galaxy& g) {
  Guard(state, [&] {
    g.RestoreSectorFile();
    PlainFile in(g.SectorFile(), O_RDONLY);
    PlainFile out(g.SectorFile(), O_WRONLY);
    std::vector<uint8_t> bytes(kSectorFileBytes);
    for (auto _ : state) {
      in.Rewind();
      out.Rewind();
      in.Read(bytes.data(), bytes.size());
      out.Write(bytes.data(), bytes.size());
    }
    ExpectSectorFileKept(state, g);
  });
}

RecordFile OpenGalcon(const Galaxy& g) {
  return RecordFile::Open(kx::store::kConnectionFile, ConnectionRecord::kLength, Access::kReadOnly, g.folder());
}

void ConnectionLoadStoreRecords(benchmark::State& state, const Galaxy& g) {
  Guard(state, [&] {
    const RecordFile galcon = OpenGalcon(g);
    ConnectionTable table(kSectors);
    for (auto _ : state) {
      for (int32_t s = 1; s <= kSectors; ++s) {
        table[static_cast<std::size_t>(s - 1)] = galcon.Read<ConnectionRecord>(s).connections;
      }
      benchmark::ClobberMemory();
    }
    Expect(state, table == g.connections(), "connection table differs from galcon.fil");
  });
}

void ConnectionLoadStoreRange(benchmark::State& state, const Galaxy& g) {
  Guard(state, [&] {
    const RecordFile galcon = OpenGalcon(g);
    ConnectionTable table(kSectors);
    std::vector<uint8_t> bytes(kConnectionFileBytes);
    for (auto _ : state) {
      galcon.ReadRange(1, kSectors, bytes);
      const std::span<const uint8_t> all(bytes);
      for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = Decode<ConnectionRecord>(all.subspan(i * ConnectionRecord::kLength, ConnectionRecord::kLength))
                       .connections;
      }
      benchmark::ClobberMemory();
    }
    Expect(state, table == g.connections(), "connection table differs from galcon.fil");
  });
}

// The store's own loader, which makes a new table and buffer on every call.
void ConnectionLoadStoreLoader(benchmark::State& state, const Galaxy& g) {
  Guard(state, [&] {
    const RecordFile galcon = OpenGalcon(g);
    std::vector<ConnectionRecord> table;
    for (auto _ : state) {
      table = kx::store::LoadConnectionTable(galcon, kSectors);
      benchmark::DoNotOptimize(table.data());
    }
    bool same = table.size() == g.connections().size();
    for (std::size_t i = 0; same && i < table.size(); ++i) same = table[i].connections == g.connections()[i];
    Expect(state, same, "connection table differs from galcon.fil");
  });
}

void ConnectionLoadPlainRecords(benchmark::State& state, const Galaxy& g) {
  Guard(state, [&] {
    PlainFile in(g.ConnectionFile(), O_RDONLY);
    std::vector<uint8_t> bytes(kConnectionFileBytes);
    for (auto _ : state) {
      in.Rewind();
      for (std::size_t at = 0; at < bytes.size(); at += ConnectionRecord::kLength) {
        in.Read(bytes.data() + at, ConnectionRecord::kLength);
      }
      benchmark::ClobberMemory();
    }
    Expect(state, bytes == g.connection_bytes(), "bytes read differ from galcon.fil");
  });
}

void ConnectionLoadPlainWhole(benchmark::State& state, const Galaxy& g) {
  Guard(state, [&] {
    PlainFile in(g.ConnectionFile(), O_RDONLY);
    std::vector<uint8_t> bytes(kConnectionFileBytes);
    for (auto _ : state) {
      in.Rewind();
      in.Read(bytes.data(), bytes.size());
      benchmark::ClobberMemory();
    }
    Expect(state, bytes == g.connection_bytes(), "bytes read differ from galcon.fil");
  });
}

struct Case {
  const char* name;
  void (*run)(benchmark::State&, const Galaxy&);
  std::size_t bytes_moved;  // per pass: read plus written
};

const Case kCases[] = {
    {"sector_pass/store", SectorPassStore, 2 * kSectorFileBytes},
    {"sector_pass/plain_records", SectorPassPlainRecords, 2 * kSectorFileBytes},
    {"sector_pass/plain_whole", SectorPassPlainWhole, 2 * kSectorFileBytes},
    {"connection_load/store_records", ConnectionLoadStoreRecords, kConnectionFileBytes},
    {"connection_load/store_range", ConnectionLoadStoreRange, kConnectionFileBytes},
    {"connection_load/store_loader", ConnectionLoadStoreLoader, kConnectionFileBytes},
    {"connection_load/plain_records", ConnectionLoadPlainRecords, kConnectionFileBytes},
    {"connection_load/plain_whole", ConnectionLoadPlainWhole, kConnectionFileBytes},
};

// Store benchmark, plain baseline, and what the line says.
struct Ratio {
  const char* store;
  const char* plain;
  const char* label;
};

const Ratio kRatios[] = {
    {"sector_pass/store", "sector_pass/plain_records", "sector pass, record by record / plain records"},
    {"sector_pass/store", "sector_pass/plain_whole", "sector pass, record by record / plain whole"},
    {"connection_load/store_records", "connection_load/plain_records", "connections, record by record / plain records"},
    {"connection_load/store_records", "connection_load/plain_whole", "connections, record by record / plain whole"},
    {"connection_load/store_range", "connection_load/plain_records", "connections, one ReadRange / plain records"},
    {"connection_load/store_range", "connection_load/plain_whole", "connections, one ReadRange / plain whole"},
    {"connection_load/store_loader", "connection_load/plain_whole", "connections, LoadConnectionTable / plain whole"},
};

constexpr double kGoal = 3.0;

void PrintRatios(const kx::bench::CollectingReporter& reporter, std::ostream& out) {
  bool any = false;
  for (const Ratio& ratio : kRatios) {
    const double store = reporter.SecondsOf(ratio.store);
    const double plain = reporter.SecondsOf(ratio.plain);
    if (store <= 0 || plain <= 0) continue;
    if (!any) {
      out << "\nStore time / plain time (real time, " << kSectors << " sectors; goal " << kGoal
          << "x or less):\n";
      any = true;
    }
    const double times = store / plain;
    out << "  " << std::left << std::setw(50) << ratio.label << std::right << std::fixed
        << std::setprecision(2) << std::setw(9) << times << "x" << (times > kGoal ? "  over the goal" : "")
        << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  try {
    const Galaxy galaxy;
    for (const Case& c : kCases) {
      benchmark::RegisterBenchmark(c.name, [&galaxy, c](benchmark::State& state) {
        c.run(state, galaxy);
        state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(c.bytes_moved));
        state.SetItemsProcessed(state.iterations() * kSectors);
      })
          ->Unit(benchmark::kMicrosecond)
          ->UseRealTime();
    }
    return kx::bench::RunAndReport("store_bench", PrintRatios);
  } catch (const std::exception& e) {
    std::cerr << "store_bench: " << e.what() << "\n";
    return 1;
  }
}
