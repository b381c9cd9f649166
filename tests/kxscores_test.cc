// kxscores: the live players of a fixture galaxy ranked by the player list's
// strength, as a plain or an ANSI bulletin of at most 79 columns.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "kxscores/scores.h"
#include "store/codec.h"
#include "store/numbers.h"
#include "store/records.h"
#include "tests/game_folder.h"
#include "tests/tool_run.h"

namespace kx::testing {
namespace {

// Starts from a record made by the store, so the names are held as in the file, and then sets the
// three numbers that strength is made of.
store::PlayerRecord Player(const std::string& name, const std::string& ship, float gold, float fighters,
                           float armor, int16_t kills) {
  store::PlayerRecord r = store::NewPlayerRecord(name, ship, {}, kills);
  r.gold = gold;
  r.fighters = fighters;
  r.armor = armor;
  return r;
}

// Strength is gold + 300 a fighter + 100 an armor unit, in whole thousands. Alma has 5100 + 30000
// = 35100 and Cy 35000, yet both count as 35 and Cy's kills put him first, so ties are judged
// after the cut to thousands. Bo would have 88 and lead the list if negative fighters did not
// leave him out.
TEST(KxscoresRanking, LiveShipsOnlyStrongestFirstKillsBreakTiesLevelPlayersShareARank) {
  const std::vector<store::PlayerRecord> records = {
      Player("Alma", "Alpha", 5100, 100, 0, 2),       // strength 35
      store::FreePlayerRecord(),                      // a free slot
      Player("Bo", "Beta", 90000, -5, 0, 9),          // destroyed: negative fighters
      Player("Cy", "Gamma", 35000, 0, 0, 4),          // 35, more kills than Alma
      Player("Di", "Delta", 5100, 100, 0, 2),         // level with Alma in both
      Player("Ed", "Epsilon", 1000, 0, -500, 0),      // damage lowers it: (1000 - 50000) / 1000 -> -49
      Player("Fay", "Zeta", 60000, 10, 5, 0),         // 63
  };
  const std::vector<scores::Entry> ranked = scores::RankPlayers(records);
  std::vector<int32_t> slots;
  std::vector<int> ranks;
  for (const scores::Entry& e : ranked) {
    slots.push_back(e.slot);
    ranks.push_back(e.rank);
  }
  // Slots count from 1 over the whole input, so the free and the destroyed record still take up
  // slots 2 and 3.
  EXPECT_EQ(slots, (std::vector<int32_t>{7, 4, 1, 5, 6}));
  // Alma and Di share rank 3, and the next player gets 5, not 4: a rank is one more than the
  // number of players ahead.
  EXPECT_EQ(ranks, (std::vector<int>{1, 2, 3, 3, 5}));
  EXPECT_EQ(ranked[0].strength, 63);
  EXPECT_EQ(ranked[0].ship, "Zeta") << "trailing blanks of the stored name are cut";
  EXPECT_EQ(ranked[0].player, "Fay");
  EXPECT_EQ(ranked[4].strength, -49);
  for (const scores::Entry& e : ranked) {
    const store::PlayerRecord& r = records[static_cast<std::size_t>(e.slot - 1)];
    // The expected value comes from ShipStrength itself, so the ranking cannot drift from the
    // shared formula even where no number is written out above.
    EXPECT_EQ(e.strength, ShipStrength(r.gold, r.fighters, r.armor)) << "slot " << e.slot;
  }
}

// The columns a bulletin line takes on the screen: ANSI sequences take none.
std::size_t Columns(const std::string& line) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // Skips to the letter that ends the sequence, such as the m of "\x1b[1;32m"; the loop's own
    // ++i then steps over that letter. Other characters count one column per byte, which fits the
    // single-byte PC set, and a carriage return counts none.
    if (line[i] == '\x1b') {
      while (i < line.size() && !std::isalpha(static_cast<unsigned char>(line[i]))) ++i;
      continue;
    }
    if (line[i] != '\r') ++n;
  }
  return n;
}

// Splits at line feeds and keeps a carriage return, which the ANSI test looks for. Text after the
// last line feed becomes a line of its own, but a final line feed adds no empty line.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    lines.push_back(text.substr(from, end - from));
  }
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

class KxscoresProgram : public ::testing::Test {
 protected:
  // The numbers are set after AddPlayer has made the records. Slot 2 comes to 120000 + 120000 +
  // 2000 = 242000, so 242. Slot 3 would lead with 899 if it were not left out, so a missing check
  // for destroyed ships changes the whole list.
  void SetUp() override {
    game_.AddPlayer(1, "Pat Ryan", "Night Heron");
    game_.AddPlayer(2, "Lee Chan", "Sun Dancer");
    game_.AddPlayer(3, "Kim Ode", "Lost Cause");
    game_.AddPlayer(4, "Max Power", "Iron Duke");
    Set(1, 5100, 100, 0, 3);      // 35
    Set(2, 120000, 400, 20, 12);  // 242
    Set(3, 900000, -1, 0, 40);    // destroyed: left out
    Set(4, 35000, 0, 0, 7);       // 35, ahead of Pat on kills
  }
  // Reads the record, changes four fields and writes it back, so the names given by AddPlayer
  // stay.
  void Set(int slot, float gold, float fighters, float armor, int16_t kills) {
    store::PlayerRecord r = game_.ReadPlayer(slot);
    r.gold = gold;
    r.fighters = fighters;
    r.armor = armor;
    r.kills = kills;
    game_.WritePlayer(slot, r);
  }
  ToolRun Kxscores(const std::string& args) { return RunTool(scratch_, std::string(KXSCORES_PATH) + " " + args); }

  GameFolder game_;
  TempFolder scratch_{"kxscores-run"};
};

TEST_F(KxscoresProgram, ListsTheLivePlayersRankedInPlainText) {
  const ToolRun run = Kxscores(game_.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Compared as a whole, so a shifted column or a changed blank fails too. Slots 4 and 1 are level
  // at 35; 7 kills against 3 decide their order.
  EXPECT_EQ(run.out,
            "Kestrava 5.0  -  Test BBS\n"
            "The strongest ships in the galaxy\n"
            "\n"
            " Rank Ship                     Player                     Kills       Strength\n"
            "----- ------------------------ ------------------------  ------  -------------\n"
            "    1 Sun Dancer               Lee Chan                      12            242\n"
            "    2 Iron Duke                Max Power                      7             35\n"
            "    3 Night Heron              Pat Ryan                       3             35\n"
            "\n"
            "3 live ships.\n"
            "Strength: gold, 300 a fighter and 100 an armor unit, in thousands.\n");
}

TEST_F(KxscoresProgram, TopAnsiAndTheWidestValuesStayWithin79Columns) {
  // Names of the full 24 characters, a control byte in one, and the widest numbers.
  store::PlayerRecord r = game_.ReadPlayer(1);
  r.player_name = store::FixedText("Abcdefghijklmnopqrstuvwx", 24);
  r.ship_name = store::FixedText("Ship\x1b[2Jwith an escape!", 24);
  // The strength shown is this limit divided by 1000, hence the E+35 looked for below. The
  // fighters stay at 100, so the ship is still live in spite of its negative gold.
  r.gold = -3.0e38f;  // held at the largest single the file can hold, 1.701412E+38
  // The lowest 16-bit value, six characters wide with its sign; the other ship gets the highest,
  // 32767.
  r.kills = -32768;
  game_.WritePlayer(1, r);
  Set(2, 3.0e38f, 0, 0, 32767);

  for (const std::string& args : {std::string("--ansi"), std::string("")}) {
    const ToolRun run = Kxscores(args + " " + game_.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("\x1b[2J"), std::string::npos) << "a name cannot clear the screen";
    // The escape byte is shown as a question mark, one column wide, so the rest of the name stays
    // readable and in its place.
    EXPECT_NE(run.out.find("Ship?[2Jwith an escape!"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("-1.701412E+35"), std::string::npos) << run.out;
    const std::vector<std::string> lines = LinesOf(run.out);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_LE(Columns(lines[i]), static_cast<std::size_t>(scores::kMostColumns)) << args << ": " << lines[i];
      // The last line is exempt because an ANSI bulletin ends with the colour reset and no line
      // end after it.
      if (!args.empty() && i + 1 < lines.size()) {
        EXPECT_TRUE(lines[i].ends_with('\r')) << "CR LF in an ANSI bulletin: " << lines[i];
      }
    }
  }
  const ToolRun ansi = Kxscores("--ansi --top 2 " + game_.path());
  ASSERT_EQ(ansi.status, 0) << ansi.err;
  EXPECT_NE(ansi.out.find("\x1b[1;32m"), std::string::npos) << "colours";
  EXPECT_NE(ansi.out.find(std::string(5, '\xc4')), std::string::npos) << "the PC set's line drawing";
  EXPECT_TRUE(ansi.out.ends_with("\x1b[0m")) << "the colours are reset at the end";
  // Three, not four: the destroyed ship in slot 3 is left out of the total as well as the list.
  EXPECT_NE(ansi.out.find("The top 2 of 3 live ships."), std::string::npos) << ansi.out;
  EXPECT_EQ(ansi.out.find("Night Heron"), std::string::npos) << "the third is cut by --top 2";
}

TEST_F(KxscoresProgram, WritesTheBulletinInPlaceAndLeavesTheGameFilesAlone) {
  const std::string players = ReadWholeFile(game_.File("players.fil"));
  // The times are compared down to the nanosecond besides the content, since a rewrite with the
  // same bytes would leave the content equal.
  struct stat before {};
  ASSERT_EQ(::stat(game_.File("players.fil").c_str(), &before), 0);
  const ToolRun run = Kxscores("--output " + scratch_.Sub("scores.txt") + " " + game_.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(ReadWholeFile(scratch_.Sub("scores.txt")).find("Sun Dancer"), std::string::npos);
  // The two tool files are the captured output of the run, which shares this folder; scores.txt is
  // the one file the program adds.
  EXPECT_EQ(Listing(scratch_.path()), (std::vector<std::string>{"scores.txt", "tool-err.txt", "tool-out.txt"}))
      << "no temporary file is left";
  struct stat after {};
  ASSERT_EQ(::stat(game_.File("players.fil").c_str(), &after), 0);
  EXPECT_EQ(ReadWholeFile(game_.File("players.fil")), players);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

  const ToolRun nowhere = Kxscores("--output " + scratch_.Sub("no/such/folder") + " " + game_.path());
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_NE(nowhere.err.find("cannot write"), std::string::npos) << nowhere.err;
}

TEST_F(KxscoresProgram, NoLiveShipsAndEachFailure) {
  // A game without live ships is not an error: the bulletin says so and the status is 0.
  for (int slot = 1; slot <= 4; ++slot) game_.WritePlayer(slot, store::FreePlayerRecord());
  const ToolRun empty = Kxscores(game_.path());
  EXPECT_EQ(empty.status, 0);
  EXPECT_NE(empty.out.find("No live ships yet."), std::string::npos) << empty.out;

  struct Case {
    std::string args, told;
    // 1 for game files that cannot be read, 2 for a wrong command line.
    int status;
  } cases[] = {
      {game_.path(), "players.fil", 1},
      {scratch_.Sub("no-game-here"), "no-game-here: No such file", 1},
      {"--top 0 " + game_.path(), "--top needs a whole number", 2},
      {"--top", "--top needs a value", 2},
      {"", "no game folder", 2},
  };
  // Leaves three whole records of 128 bytes, 384 in all, so the file is short although no record
  // is cut in half. It must come after the run on the empty galaxy, which needs the full file, and
  // before the loop, whose first case expects the failure.
  ASSERT_EQ(::truncate(game_.File("players.fil").c_str(), 3 * 128), 0);
  for (const Case& c : cases) {
    const ToolRun run = Kxscores(c.args);
    EXPECT_EQ(run.status, c.status) << c.args;
    EXPECT_NE(run.err.find(c.told), std::string::npos) << c.args << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.args << ": " << run.err;
  }
}

}  // namespace
}  // namespace kx::testing
