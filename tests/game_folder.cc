/*
 * Builds a small galaxy on disk for a test and gives access to its records one at a time. The
 * constructor makes the folder, opens it and writes each record file from the static value
 * functions; from then on the files hold the state. Each read or write opens its file anew, so a
 * test sees what is on file at that moment, not what the game holds in memory. The destructors
 * remove the folders and restore the environment.
 */
#include "tests/game_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kx::testing {

using store::Access;
using store::RecordFile;

namespace {

// Row s holds the links of sector s; row 0 only fills the unused index. A 0 marks an unused
// position.
constexpr int16_t kLinks[GameFolder::kSectors + 1][3] = {
    {0, 0, 0}, {2, 3, 4}, {1, 5, 0}, {1, 6, 7}, {1, 8, 0},  {2, 9, 0},
    {3, 10, 0}, {3, 8, 0}, {4, 7, 9}, {5, 8, 10}, {6, 9, 1}};

// Records are numbered from 1, and make gets that number. Naming R in the call lets a captureless
// lambda convert to the function pointer.
template <class R>
void WriteFile(const store::Folder& folder, const std::string& name, int count, R (*make)(int)) {
  RecordFile file = RecordFile::Open(name, R::kLength, Access::kCreate, folder);
  for (int n = 1; n <= count; ++n) file.Write(n, make(n));
}

}  // namespace

// An empty TMPDIR counts as unset. mkdtemp replaces the X's in place, so pattern ends up as the
// path of the new folder.
std::string MakeTempFolder(const std::string& prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + ".XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// The error_code form keeps a failed removal from throwing out of the destructor.
TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

store::ConfigRecord GameFolder::Config() {
  store::ConfigRecord c;
  c.bbs_name = store::FixedText("Test BBS", 24);
  c.sysop_name = store::FixedText("Test Sysop", 24);
  c.max_players = kPlayers;
  c.sector_count = kSectors;
  c.bbs_type = "KXDEF";
  return c;
}

store::MaintenanceRecord GameFolder::Maintenance() {
  store::MaintenanceRecord m;
  m.last_maintenance_day = kLastMaintenanceDay;
  return m;
}

// Ports in sectors 2 to 5 take class s - 1, so sector 4 gets class 3. Sector 7 gets a class only;
// what is not set here keeps the record's defaults.
store::SectorRecord GameFolder::Sector(int s) {
  store::SectorRecord r;
  if (s >= 2 && s <= 5) {
    r.port_class = static_cast<int16_t>(s - 1);
    r.port_restock.items = {10, 20, 30, 40};
    r.port_goods.items = {70, 140, 210, 280};
  }
  if (s == 7) r.port_class = 5;
  if (s == 6) {
    r.planet_production.items = {10, 8, 6, 4};
    r.planet_goods.items = {50, 40, 30, 20};
  }
  if (s == 9) {
    r.planet_production.items = {5, 0, 0, 0};
    r.planet_goods.items = {35, 0, 0, 0};
  }
  return r;
}

// Sector 2 has links 1 and 5, so its six positions become 1 5 2 2 2 2. s indexes the table
// unchecked and must not exceed kSectors.
store::ConnectionRecord GameFolder::Connections(int s) {
  store::ConnectionRecord r;
  for (int j = 1; j <= 6; ++j) {
    const int16_t link = (j <= 3) ? kLinks[s][j - 1] : 0;
    r.connections(j) = link ? link : static_cast<int16_t>(s);
  }
  return r;
}

store::LotteryRecord GameFolder::Lottery() {
  store::LotteryRecord r;
  r.jackpot = 50000;
  r.winning_number = 123;
  return r;
}

GameFolder::GameFolder() : path_(MakeTempFolder("kxgame")), folder_(store::Folder::Open(path_)) {
  // Two record types share this file at one length, so it is written without WriteFile.
  RecordFile info = RecordFile::Open("kx50info", 62, Access::kCreate, folder_);
  info.Write(1, Config());
  info.Write(2, Maintenance());
  WriteFile<store::SectorRecord>(folder_, "galmap.fil", kSectors, &Sector);
  WriteFile<store::ConnectionRecord>(folder_, "galcon.fil", kSectors, &Connections);
  WriteFile<store::PlayerRecord>(folder_, "players.fil", kPlayers, [](int) { return store::FreePlayerRecord(); });
  WriteFile<store::LotteryRecord>(folder_, "lottery.fil", 1, [](int) { return Lottery(); });
}

GameFolder::~GameFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// The length given here must match the one the file was created with.
store::SectorRecord GameFolder::ReadSector(int s) const {
  return RecordFile::Open("galmap.fil", 108, Access::kReadOnly, folder_).Read<store::SectorRecord>(s);
}

// Replaces the whole record without merging, so to change one field, read the record first.
void GameFolder::WriteSector(int s, const store::SectorRecord& r) const {
  RecordFile::Open("galmap.fil", 108, Access::kReadWrite, folder_).Write(s, r);
}

store::PlayerRecord GameFolder::ReadPlayer(int slot) const {
  return RecordFile::Open("players.fil", 128, Access::kReadOnly, folder_).Read<store::PlayerRecord>(slot);
}

void GameFolder::WritePlayer(int slot, const store::PlayerRecord& r) const {
  RecordFile::Open("players.fil", 128, Access::kReadWrite, folder_).Write(slot, r);
}

store::ConnectionRecord GameFolder::ReadConnections(int s) const {
  return RecordFile::Open("galcon.fil", 12, Access::kReadOnly, folder_).Read<store::ConnectionRecord>(s);
}

void GameFolder::WriteConnections(int s, const store::ConnectionRecord& r) const {
  RecordFile::Open("galcon.fil", 12, Access::kReadWrite, folder_).Write(s, r);
}

// With all 12 places taken the player record is still written, but the ship is listed nowhere. An
// earlier listing is not looked for, so a second call for the same slot takes another place.
store::PlayerRecord GameFolder::AddPlayer(int slot, const std::string& name, const std::string& ship) {
  const store::PlayerRecord p = store::NewPlayerRecord(name, ship, store::FreePlayerRecord().reserved_49, 0);
  WritePlayer(slot, p);
  store::SectorRecord one = ReadSector(1);
  for (int k = 1; k <= 12; ++k) {
    if (one.occupants(k) == 0) {
      one.occupants(k) = static_cast<int16_t>(slot);
      break;
    }
  }
  WriteSector(1, one);
  return p;
}

store::PlayerRecord GameFolder::AddPlayerIn(int slot, const std::string& name, const std::string& ship, int s) {
  store::PlayerRecord p = store::NewPlayerRecord(name, ship, store::FreePlayerRecord().reserved_49, 0);
  p.sector = static_cast<int16_t>(s);
  p.previous_sector = static_cast<int16_t>(s);
  WritePlayer(slot, p);
  store::SectorRecord there = ReadSector(s);
  for (int k = 1; k <= 12; ++k) {
    if (there.occupants(k) == 0) {
      there.occupants(k) = static_cast<int16_t>(slot);
      break;
    }
  }
  WriteSector(s, there);
  return p;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The old value is copied before the change, since setenv can invalidate getenv's pointer. Only
// the pointer to name is kept, so that text must outlive the object.
ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  if (value != nullptr) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    ::setenv(name_, old_->c_str(), 1);
  } else {
    ::unsetenv(name_);
  }
}

}  // namespace kx::testing
