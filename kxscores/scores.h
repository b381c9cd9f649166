// kxscores' core: the ranked list of the live players of a game folder, as
// a plain-text or ANSI bulletin for the BBS.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/records.h"

namespace kx::scores {

// One live player on the list.
struct Entry {
  int rank = 0;          // 1 = the strongest; players level in strength and kills share a rank
  int32_t slot = 0;      // record number in players.fil
  std::string ship;      // ship_name as stored, trailing blanks cut
  std::string player;    // player_name as stored, trailing blanks cut
  int16_t kills = 0;
  float strength = 0;    // as the player list shows it: gold, fighters and armor, in thousands
};

// The live players among records (record 1 = slot 1): no free slot and no
// destroyed ship (negative fighters). Ranked by strength, then kills, highest
// first; level players keep their slot order.
std::vector<Entry> RankPlayers(const std::vector<store::PlayerRecord>& records);

struct Game {
  std::string bbs_name;        // from kx50info, trailing blanks cut
  std::vector<Entry> entries;  // ranked, every live player
};

// Reads the game in folder dir: kx50info and the max_players records of
// players.fil, opened shared and read only, as the game opens them. A
// missing or short file is a RunError naming it.
Game ReadGame(const std::string& dir);

struct Layout {
  bool ansi = false;  // colours and line drawing of the PC character set, CR LF line ends
  int top = 0;        // at most this many players; 0 = all
};

// The bulletin; no line is wider than 79 columns.
std::string FormatBulletin(const Game& game, const Layout& layout);

// The widest line of FormatBulletin, in columns.
inline constexpr int kMostColumns = 79;

}  // namespace kx::scores
