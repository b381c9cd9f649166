// save_bench: a save of a shared record through the save path (lock, read the
// record as the file holds it, three-way merge, write, unlock) beside the
// plain record write a save used to be.
//
//   save/sector_plain_write   a sector record encoded and written at its place
//   save/sector_save_path     the same record saved through the save path
//   save/player_plain_write   a player record encoded and written
//   save/player_save_path     the same through the save path
//
// Each save changes a few fields of one record against the node's copy; the
// records saved go round 1000 sectors and 200 player slots. The files lie in a
// new folder under $TMPDIR (or /tmp), removed at the end, and stay in the page
// cache, so the figures are the cost of the system calls and the merge. After
// the table come save path time / plain time for both records. Every benchmark
// checks what it left in the file; a wrong result fails the run.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "bench/bench_report.h"
#include "store/record_file.h"
#include "store/records.h"
#include "store/save_path.h"

namespace {

using kx::store::PlayerRecord;
using kx::store::RecordFile;
using kx::store::SectorRecord;

constexpr int kSectors = 1000;
constexpr int kSlots = 200;
constexpr int kMaxPlayers = 200;

class Files {
 public:
  Files()
      : dir_(kx::bench::MakeFolder("save_bench")),
        sectors_(Create("galmap.fil", SectorRecord::kLength)),
        players_(Create("players.fil", PlayerRecord::kLength)) {
    for (int s = 1; s <= kSectors; ++s) {
      SectorRecord r;
      r.port_class = static_cast<int16_t>(s % 6);
      r.port_goods.items = {100, 200, 300, 400};
      r.occupants(1) = static_cast<int16_t>(s % kMaxPlayers + 1);
      sectors_.Write(s, r);
    }
    for (int p = 1; p <= kSlots; ++p) {
      PlayerRecord r = kx::store::NewPlayerRecord("Player " + std::to_string(p), "Ship",
                                                  kx::store::FreePlayerRecord().reserved_49, 0);
      players_.Write(p, r);
    }
  }
  ~Files() {
    sectors_.Close();
    players_.Close();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  RecordFile& sectors() { return sectors_; }
  RecordFile Create(const char* name, int length) const {
    return RecordFile::Open(name, length, kx::store::Access::kCreate, kx::store::Folder::Open(dir_));
  }
  RecordFile& players() { return players_; }

 private:
  std::string dir_;
  RecordFile sectors_;
  RecordFile players_;
};

// The node's copy of record n and its changed record: goods sold, a ship
// leaving and one arriving (sector); fuel spent, a move (player).
template <class R>
struct Save {
  std::array<uint8_t, R::kLength> base, mine;
};

Save<SectorRecord> SectorSave(RecordFile& file, int s, int round) {
  Save<SectorRecord> save;
  file.Read(s, save.base);
  SectorRecord r = kx::store::Decode<SectorRecord>(save.base);
  r.port_goods(1) = static_cast<int16_t>(100 - round % 50);
  r.occupants(1) = 0;
  r.occupants(2) = static_cast<int16_t>(round % kMaxPlayers + 1);
  save.mine = kx::store::Encode(r);
  return save;
}

Save<PlayerRecord> PlayerSave(RecordFile& file, int p, int round) {
  Save<PlayerRecord> save;
  file.Read(p, save.base);
  PlayerRecord r = kx::store::Decode<PlayerRecord>(save.base);
  r.fuel = static_cast<float>(50000 - round);
  r.sector = static_cast<int16_t>(round % kSectors + 1);
  save.mine = kx::store::Encode(r);
  return save;
}

// Times one save of record n per iteration, n going round count records; the
// saves are prepared outside the timed part.
template <class R, class Prepare, class DoSave>
void RunSaves(benchmark::State& state, RecordFile& file, int count, Prepare prepare, DoSave save) {
  std::vector<Save<R>> saves;
  for (int n = 1; n <= count; ++n) saves.push_back(prepare(file, n, n));
  int n = 0;
  for (auto _ : state) {
    save(file, n + 1, saves[static_cast<std::size_t>(n)]);
    n = (n + 1) % count;
  }
  // With one node the file equals the base, so either way the file now holds
  // this node's records.
  std::array<uint8_t, R::kLength> now;
  for (int k = 1; k <= count; ++k) {
    file.Read(k, now);
    if (now != saves[static_cast<std::size_t>(k - 1)].mine && static_cast<int64_t>(state.iterations()) >= count) {
      state.SkipWithError(("record " + std::to_string(k) + " is not what was saved").c_str());
      return;
    }
  }
}

template <class R>
void PlainWrite(RecordFile& file, int n, const Save<R>& save) {
  const R decoded = kx::store::Decode<R>(save.mine);  // the game encodes its state
  file.Write(n, kx::store::Encode(decoded));
}

template <class R>
void SavePath(RecordFile& file, int n, const Save<R>& save, const kx::store::MergeRules& rules) {
  const R decoded = kx::store::Decode<R>(save.mine);
  const auto mine = kx::store::Encode(decoded);
  kx::store::UpdateRecord(file, n, [&](std::span<uint8_t> on_file) {
    kx::store::MergeRecord<R>(rules, save.base, on_file, mine, on_file);
    return true;
  });
}

// Times one read of record n per iteration, n going round count records:
// a plain read or one under a shared record lock (as a load reads).
template <std::size_t kLength>
void RunLoads(benchmark::State& state, RecordFile& file, int count, bool locked) {
  std::array<uint8_t, kLength> bytes;
  int n = 0;
  for (auto _ : state) {
    if (locked) {
      kx::store::ReadLocked(file, n + 1, bytes);
    } else {
      file.Read(n + 1, bytes);
    }
    benchmark::DoNotOptimize(bytes);
    n = (n + 1) % count;
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  try {
    Files files;
    const kx::store::MergeRules sector_rules = kx::store::SectorMergeRules(kMaxPlayers);
    benchmark::RegisterBenchmark("save/sector_plain_write", [&](benchmark::State& s) {
      RunSaves<SectorRecord>(s, files.sectors(), kSectors, SectorSave, PlainWrite<SectorRecord>);
    });
    benchmark::RegisterBenchmark("save/sector_save_path", [&](benchmark::State& s) {
      RunSaves<SectorRecord>(s, files.sectors(), kSectors, SectorSave,
                             [&](RecordFile& f, int n, const Save<SectorRecord>& save) { SavePath(f, n, save, sector_rules); });
    });
    benchmark::RegisterBenchmark("save/player_plain_write", [&](benchmark::State& s) {
      RunSaves<PlayerRecord>(s, files.players(), kSlots, PlayerSave, PlainWrite<PlayerRecord>);
    });
    benchmark::RegisterBenchmark("save/player_save_path", [&](benchmark::State& s) {
      RunSaves<PlayerRecord>(s, files.players(), kSlots, PlayerSave,
                             [&](RecordFile& f, int n, const Save<PlayerRecord>& save) {
                               SavePath(f, n, save, kx::store::PlayerMergeRules());
                             });
    });
    for (const bool locked : {false, true}) {
      const std::string how = locked ? "_locked_load" : "_plain_load";
      benchmark::RegisterBenchmark(("save/sector" + how).c_str(), [&, locked](benchmark::State& s) {
        RunLoads<SectorRecord::kLength>(s, files.sectors(), kSectors, locked);
      });
      benchmark::RegisterBenchmark(("save/player" + how).c_str(), [&, locked](benchmark::State& s) {
        RunLoads<PlayerRecord::kLength>(s, files.players(), kSlots, locked);
      });
    }
    return kx::bench::RunAndReport("save_bench", [](const kx::bench::CollectingReporter& r, std::ostream& out) {
      for (const char* record : {"sector", "player"}) {
        const double plain_load = r.SecondsOf(std::string("save/") + record + "_plain_load");
        const double locked_load = r.SecondsOf(std::string("save/") + record + "_locked_load");
        if (plain_load > 0 && locked_load > 0) {
          out << record << " load: locked read / plain read = " << std::fixed << std::setprecision(2)
              << locked_load / plain_load << "  (" << plain_load * 1e6 << " us -> " << locked_load * 1e6 << " us)\n";
        }
        const double plain = r.SecondsOf(std::string("save/") + record + "_plain_write");
        const double path = r.SecondsOf(std::string("save/") + record + "_save_path");
        if (plain <= 0 || path <= 0) continue;
        out << record << " save: save path / plain write = " << std::fixed << std::setprecision(2)
            << path / plain << "  (" << std::setprecision(2) << plain * 1e6 << " us -> " << path * 1e6
            << " us)\n";
      }
    });
  } catch (const std::exception& failure) {
    std::cerr << "save_bench: " << failure.what() << "\n";
    return 1;
  }
}
