#include "kxscores/scores.h"

#include <algorithm>

#include "store/game_files.h"
#include "store/numbers.h"
#include "store/record_file.h"

namespace kx::scores {
namespace {

// Column widths of a list line: rank, ship, player, kills, strength.
constexpr std::size_t kRankWidth = 5, kNameWidth = 24, kKillsWidth = 6, kStrengthWidth = 13;

// The colours of an ANSI bulletin, from the PC's sixteen.
constexpr const char* kReset = "\x1b[0m";
constexpr const char* kTitleColour = "\x1b[1;33m";     // bright yellow
constexpr const char* kNoteColour = "\x1b[0;36m";      // cyan
constexpr const char* kHeadColour = "\x1b[1;37m";      // bright white
constexpr const char* kRuleColour = "\x1b[0;34m";      // blue
constexpr const char* kRankColour = "\x1b[1;37m";      // bright white
constexpr const char* kShipColour = "\x1b[1;32m";      // bright green
constexpr const char* kPlayerColour = "\x1b[1;36m";    // bright cyan
constexpr const char* kKillsColour = "\x1b[1;31m";     // bright red
constexpr const char* kStrengthColour = "\x1b[1;33m";  // bright yellow
constexpr char kRuleChar = '\xc4';                     // the PC set's single horizontal line

// A stored name for the bulletin: trailing blanks cut, and every control
// byte shown as "?", so no name can move the cursor or change colours.
std::string Shown(const std::string& stored) {
  std::string text = stored.substr(0, stored.find_last_not_of(' ') + 1);
  for (char& c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) c = '?';
  }
  return text;
}

// A number as the game writes it, without the blank before a positive value.
std::string Number(double x) {
  std::string text = NumText(x);
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

std::string PadRight(const std::string& text, std::size_t width) {
  return text.size() >= width ? text.substr(0, width) : text + std::string(width - text.size(), ' ');
}

std::string PadLeft(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Builds the bulletin line by line, with or without colours.
class Writer {
 public:
  explicit Writer(bool ansi) : ansi_(ansi) {}
  // Adds text in colour (no colour in plain text).
  Writer& Put(const char* colour, const std::string& text) {
    if (ansi_) out_ += colour;
    out_ += text;
    return *this;
  }
  // Ends the line, trailing blanks cut.
  void End() {
    const std::size_t last = out_.find_last_not_of(' ');
    out_.erase(last == std::string::npos ? 0 : last + 1);
    out_ += ansi_ ? "\r\n" : "\n";
  }
  std::string Finish() {
    if (ansi_) out_ += kReset;
    return std::move(out_);
  }

 private:
  bool ansi_;
  std::string out_;
};

}  // namespace

std::vector<Entry> RankPlayers(const std::vector<store::PlayerRecord>& records) {
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const store::PlayerRecord& r = records[i];
    if (r.IsFree() || r.fighters < 0) continue;
    Entry e;
    e.slot = static_cast<int32_t>(i + 1);
    e.ship = Shown(r.ship_name);
    e.player = Shown(r.player_name);
    e.kills = r.kills;
    e.strength = ShipStrength(r.gold, r.fighters, r.armor);
    entries.push_back(std::move(e));
  }
  // Strongest first, more kills first among the level; stable keeps the slots' order.
  auto ahead = [](const Entry& a, const Entry& b) {
    return a.strength != b.strength ? a.strength > b.strength : a.kills > b.kills;
  };
  std::stable_sort(entries.begin(), entries.end(), ahead);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const bool level = i > 0 && !ahead(entries[i - 1], entries[i]);
    entries[i].rank = level ? entries[i - 1].rank : static_cast<int>(i + 1);
  }
  return entries;
}

Game ReadGame(const std::string& dir) {
  const store::Folder folder = store::Folder::Open(dir);
  const store::RecordFile info =
      store::RecordFile::Open(store::kInfoFile, store::ConfigRecord::kLength, store::Access::kReadOnly, folder);
  const store::ConfigRecord config = store::ReadConfigRecord(info);
  const store::RecordFile players =
      store::RecordFile::Open(store::kPlayerFile, store::PlayerRecord::kLength, store::Access::kReadOnly, folder);
  store::CheckRecordCount(players, config.max_players);
  Game game;
  game.bbs_name = Shown(config.bbs_name);
  game.entries = RankPlayers(players.ReadRecords<store::PlayerRecord>(1, config.max_players));
  return game;
}

std::string FormatBulletin(const Game& game, const Layout& layout) {
  Writer w(layout.ansi);
  const std::size_t shown =
      layout.top > 0 ? std::min(game.entries.size(), static_cast<std::size_t>(layout.top)) : game.entries.size();
  const std::string rule_char(1, layout.ansi ? kRuleChar : '-');
  auto rule = [&](std::size_t n) {
    std::string r;
    for (std::size_t i = 0; i < n; ++i) r += rule_char;
    return r;
  };

  w.Put(kTitleColour, "Kestrava 5.0" + (game.bbs_name.empty() ? "" : "  -  " + game.bbs_name)).End();
  w.Put(kNoteColour, "The strongest ships in the galaxy").End();
  w.End();
  if (game.entries.empty()) {
    w.Put(kNoteColour, "No live ships yet.").End();
    return w.Finish();
  }
  w.Put(kHeadColour, PadLeft("Rank", kRankWidth) + " " + PadRight("Ship", kNameWidth) + " " +
                         PadRight("Player", kNameWidth) + "  " + PadLeft("Kills", kKillsWidth) + "  " +
                         PadLeft("Strength", kStrengthWidth))
      .End();
  w.Put(kRuleColour, rule(kRankWidth) + " " + rule(kNameWidth) + " " + rule(kNameWidth) + "  " +
                         rule(kKillsWidth) + "  " + rule(kStrengthWidth))
      .End();
  for (std::size_t i = 0; i < shown; ++i) {
    const Entry& e = game.entries[i];
    w.Put(kRankColour, PadLeft(std::to_string(e.rank), kRankWidth) + " ")
        .Put(kShipColour, PadRight(e.ship, kNameWidth) + " ")
        .Put(kPlayerColour, PadRight(e.player, kNameWidth) + "  ")
        .Put(kKillsColour, PadLeft(Number(e.kills), kKillsWidth) + "  ")
        .Put(kStrengthColour, PadLeft(Number(e.strength), kStrengthWidth))
        .End();
  }
  w.End();
  const std::string count = std::to_string(game.entries.size()) +
                            (game.entries.size() == 1 ? " live ship" : " live ships");
  w.Put(kNoteColour, shown < game.entries.size() ? "The top " + std::to_string(shown) + " of " + count + "."
                                                 : count + ".")
      .End();
  w.Put(kNoteColour, "Strength: gold, 300 a fighter and 100 an armor unit, in thousands.").End();
  return w.Finish();
}

}  // namespace kx::scores
