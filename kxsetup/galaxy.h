// Drawing a new galaxy from a handful of options and a seed, and writing it
// out as a complete game folder: kx50info, galmap.fil, players.fil,
// galcon.fil and lottery.fil, every player slot free.
//
// The galaxy drawn is one a game can start on at once:
// - every sector can be reached from every other: the connections start as
//   one cycle through all sectors in a random order and then gain extra
//   links, most of them running both ways, some one way only; no sector has
//   more than six, no record lists a sector twice, and unused positions hold
//   the sector's own number;
// - about a third of the sectors hold goods ports of classes 1 to 4, each
//   class present once there are four of them; about one sector in seventy
//   holds a Class 5 port (at least one), placed far apart along the links;
// - about one sector in eight holds a government planet;
// - every planet has a food rate, every goods port restocks all four goods,
//   starting amounts are at most 7 x rate, and the rates are small enough
//   that the daily regrowth of ten days at once stays far inside 16 bits.
// The same options and seed always give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/records.h"

namespace kx::setup {

inline constexpr int kMostSectors = 32767;
inline constexpr std::size_t kNameWidth = 24;  // characters of the BBS and sysop name fields
// The smallest galaxy a game can be played in: from 11 sectors on every draw
// holds ports of all five classes and a planet, and every sector leads to
// another; with 10 or fewer there is no room for a port of every goods class
// (and a single sector leads nowhere at all).
inline constexpr int kFewestSectors = 11;

struct GalaxyOptions {
  int sectors = 1000;                    // kFewestSectors..kMostSectors
  int players = 100;                     // 1..store::kMostPlayers
  std::string bbs_type = "KXDEF";        // a keyword BbsTypeFromKeyword knows
  // UTF-8, stored in the PC character set and cut to kNameWidth characters;
  // a name StoreName refuses makes DrawGalaxy refuse.
  std::string bbs_name = "Kestrava BBS";
  std::string sysop_name = "Sysop";
  uint64_t seed = 0;
};

// The stored form of a BBS type keyword given in any letter case: "pcb14" is
// "PCB14", "gt" is "GT   " (GT and three blanks). Nothing for an unknown one.
std::optional<std::string> BbsTypeFromKeyword(std::string_view keyword);

// A galaxy in memory, ready to be written.
struct Galaxy {
  store::ConfigRecord config;
  std::vector<store::SectorRecord> sectors;          // sectors[s - 1] is sector s
  std::vector<store::ConnectionRecord> connections;  // connections[s - 1] is sector s
  store::LotteryRecord lottery;
  uint64_t seed = 0;

  int sector_count() const { return static_cast<int>(sectors.size()); }
};

// Draws a galaxy. Options out of range and names that cannot be stored are
// std::invalid_argument.
Galaxy DrawGalaxy(const GalaxyOptions& options);

// What a galaxy holds, for the summary the tool prints.
struct GalaxyCounts {
  int ports[6] = {};      // ports[c]: ports of class c, 1..5 (ports[0] unused)
  int planets = 0;
  int links = 0;          // connection entries naming another sector
  int one_way_links = 0;  // entries a -> b where b does not list a
};
GalaxyCounts CountGalaxy(const Galaxy& galaxy);

// The names of the game's five files that already exist in dir (empty when
// dir does not exist).
std::vector<std::string> ExistingGameFiles(const std::string& dir);

// Writes the five files into dir, made if missing, replacing any game files
// there: galaxy.config.max_players free player slots, and today as the last
// maintenance day. Each file is written under a temporary name first and put
// in place only once all five are complete. Failures are kx::RunError or
// std::filesystem::filesystem_error.
void WriteGame(const Galaxy& galaxy, const std::string& dir, int16_t today);

// The game's day number of today's local calendar date.
int16_t Today();

}  // namespace kx::setup
