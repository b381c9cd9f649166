// A temporary game folder holding a small galaxy whose every value a test
// knows, written through the record store (not by the set-up tool's random
// draw), so a test can say "sector 7 holds the Class 5 port".
//
// The galaxy (10 sectors, 5 player slots, all free):
//   connections  1: 2 3 4        2: 1 5        3: 1 6 7      4: 1 8
//                5: 2 9          6: 3 10       7: 3 8        8: 4 7 9
//                9: 5 8 10      10: 6 9 1 (10 -> 1 runs one way)
//   unused positions hold the sector's own number.
//   ports        2: Class 1   3: Class 2   4: Class 3   5: Class 4   7: Class 5
//                restock 10 20 30 40, goods 70 140 210 280 (ports 1-4)
//   planets      6: production 10 8 6 4, goods 50 40 30 20
//                9: production 5 0 0 0, goods 35 0 0 0
//   sector 8:    no port, no planet, nothing else (an empty sector)
//   lottery:     jackpot 50000, winning number 123, no last winner
//   kx50info:    BBS "Test BBS", sysop "Test Sysop", type KXDEF, last
//                maintenance day 13506 (1 January 2025)
#pragma once

#include <optional>
#include <string>

#include "store/record_file.h"
#include "store/records.h"

namespace kx::testing {

// Makes a new empty folder under $TMPDIR (or /tmp) whose name starts with
// prefix, and returns its path.
std::string MakeTempFolder(const std::string& prefix);

// The bytes of the file at path; "" for a file that is missing.
std::string ReadFile(const std::string& path);

// Sets an environment variable (a null value unsets it) for the scope's
// lifetime; the old value, or its absence, comes back at the end.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A new empty temporary folder, removed with all it holds at the end of scope.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "kxtest") : path_(MakeTempFolder(prefix)) {}
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  // The path of name inside the folder.
  std::string Sub(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

class GameFolder {
 public:
  static constexpr int kSectors = 10;
  static constexpr int kPlayers = 5;
  static constexpr int16_t kLastMaintenanceDay = 13506;

  GameFolder();   // makes the folder and writes every file
  ~GameFolder();  // removes the folder and all it holds
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const store::Folder& folder() const { return folder_; }

  // The values the folder is made with.
  static store::ConfigRecord Config();
  static store::MaintenanceRecord Maintenance();
  static store::SectorRecord Sector(int s);
  static store::ConnectionRecord Connections(int s);
  static store::LotteryRecord Lottery();

  // Read and write records of the folder's files.
  store::SectorRecord ReadSector(int s) const;
  void WriteSector(int s, const store::SectorRecord& r) const;
  store::PlayerRecord ReadPlayer(int slot) const;
  void WritePlayer(int slot, const store::PlayerRecord& r) const;
  store::ConnectionRecord ReadConnections(int s) const;
  void WriteConnections(int s, const store::ConnectionRecord& r) const;

  // Puts a new player (the new-player record) into slot, listed in sector 1's
  // first free place; returns the record written.
  store::PlayerRecord AddPlayer(int slot, const std::string& name, const std::string& ship);
  // The same, the ship in sector s (its record and previous sector say so),
  // listed in the first free place of s only.
  store::PlayerRecord AddPlayerIn(int slot, const std::string& name, const std::string& ship, int s);

 private:
  std::string path_;
  store::Folder folder_;
};

}  // namespace kx::testing
