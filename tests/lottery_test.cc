// Gamble: the Galactic Lottery shared through lottery.fil (tickets, guesses,
// the jackpot on file after every guess, the win and its save, a missing or
// short file) and the even-money bet.
#include "game/lottery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "game/menus.h"
#include "store/codec.h"
#include "store/game_files.h"
#include "store/numbers.h"
#include "store/random.h"
#include "tests/game_fixture.h"
#include "tests/move_warp_helpers.h"

namespace kx::testing {
namespace {

using Lines = std::vector<std::string>;

const std::string kPlayAsk = "Do you wish to play the Galactic Lottery (y/N)? ";
const std::string kNoWinnerYet = "Last winner:  0 gAu won by " + std::string(24, ' ');
const std::string kTicketsAsk = "Buy how many tickets at 100 gAu each? ";
const std::string kGuessAsk = "Your lucky number (0-999)? ";
const std::string kMiss = "Sorry, that's not it...";
const std::string kBetAsk = "How much do you wish to bet? ";
const std::string kAdvancedPrompt = "Option:? ";
const std::string kClosed = "The Galactic Lottery is closed..";

std::string Jackpot(double x) { return "Jackpot now stands at " + NumText(x); }
std::string Ticket(int i) { return "Ticket # " + NumText(i); }
std::string Gamble(double gold) { return "You have " + NumText(gold) + " gAu to gamble with..."; }

class LotteryTest : public GameTest {
 protected:
  store::LotteryRecord Lottery() const {
    return store::RecordFile::Open(store::kLotteryFile, store::LotteryRecord::kLength, store::Access::kReadOnly,
                                   game.folder())
        .Read<store::LotteryRecord>(1);
  }
  // Plays from first with the generator seeded; the window lines of the play.
  Lines PlayFrom(game::Step first, uint64_t seed = 1) { return PlayLines(first, seed); }
  float GoldOnFile() const { return game.ReadPlayer(kSlot).gold; }
};

// Three tickets, the second one wins: 300 charged, the jackpot of 50050 (the
// first guess raised it) paid and on file with the player at once, the
// lottery reset to 50000 with a fresh number drawn and the winner named, the
// third ticket forfeited, and the lottery question again.
TEST_F(LotteryTest, ThreeTicketsWinningOnTheSecond) {
  w.Type("y\r").Type("3\r").Type("5\r").Type("123\r");
  const Lines lines = PlayFrom({game::LotteryCommand}, 7);
  EXPECT_EQ(lines, (Lines{kPlayAsk + "y", kNoWinnerYet, Jackpot(50000), kTicketsAsk + "3", Ticket(1),
                          kGuessAsk + "5", kMiss, Jackpot(50050), Ticket(2), kGuessAsk + "123",
                          "Congratulations!!!!  You win  50050 gAu!!!", kPlayAsk}));
  EXPECT_EQ(GoldOnFile(), 5100 - 300 + 50050) << "the win is saved before the next question";
  const store::LotteryRecord after = Lottery();
  EXPECT_EQ(after.jackpot, 50000);
  EXPECT_EQ(after.last_win, 50050);
  EXPECT_EQ(after.last_winner, store::FixedText("Test Caller", 24));
  Random draws(7);
  EXPECT_EQ(after.winning_number, static_cast<int16_t>(draws.Rnd() * 1000));
}

// A Redo right after a win keeps the winnings: the record Redo goes back to
// holds them.
TEST_F(LotteryTest, RedoAfterAWinKeepsTheWinnings) {
  w.Type("y\r").Type("1\r").Type("123\r").Type("n\r").Type("\r").Type("M\r").Type("D\r");
  const Lines lines = PlayFrom({game::LotteryCommand});
  EXPECT_EQ(Count(w.caller.bytes, Gamble(5100 - 100 + 50000)), 1);
  EXPECT_EQ(game::gold, 5100 - 100 + 50000) << "after the Redo";
  EXPECT_EQ(lines.back(), "Option (H=help)? ");
}

// A losing guess is on file before the next ticket is asked for: a call that
// ends there keeps the raised jackpot (and the same number and winner).
TEST_F(LotteryTest, LosingGuessIsOnFileAtOnce) {
  w.Type("y\r").Type("2\r").Type("7\r");
  const Lines lines = PlayFrom({game::LotteryCommand});
  EXPECT_EQ(lines.back(), kGuessAsk) << "the call ends at the second guess";
  store::LotteryRecord expected = GameFolder::Lottery();
  expected.jackpot = 50050;
  EXPECT_EQ(Lottery(), expected);
  EXPECT_EQ(GoldOnFile(), 5100 - 200) << "the tickets are paid on file";
}

// A guess is rounded to the nearest whole number, halves to even, before it
// is compared: 122.5 is 122 and misses, 123.4 is 123 and wins.
TEST_F(LotteryTest, GuessesAreRoundedHalfToEven) {
  w.Type("y\r").Type("2\r").Type("122.5\r").Type("123.4\r");
  PlayFrom({game::LotteryCommand});
  EXPECT_EQ(Count(w.caller.bytes, kMiss), 1);
  EXPECT_EQ(Count(w.caller.bytes, "Congratulations!!!!  You win  50050 gAu!!!"), 1);
}

struct TicketCase {
  const char* name;
  std::string tickets;
  float cost;
  int guesses;
};
void PrintTo(const TicketCase& c, std::ostream* os) { *os << c.name; }

class TicketCountTest : public LotteryTest, public ::testing::WithParamInterface<TicketCase> {};

// A fractional count pays its fraction and plays the count rounded half to
// even; each miss adds 50 on file; then the lottery question again.
TEST_P(TicketCountTest, PaysTheCountAndPlaysItRounded) {
  const TicketCase& c = GetParam();
  w.Type("y\r").Type(c.tickets + "\r");
  for (int i = 0; i < c.guesses; ++i) w.Type("1\r");
  const Lines lines = PlayFrom({game::LotteryCommand});
  EXPECT_EQ(GoldOnFile(), 5100 - c.cost);
  EXPECT_EQ(Count(w.caller.bytes, kGuessAsk), c.guesses);
  EXPECT_EQ(Lottery().jackpot, 50000 + 50 * c.guesses);
  EXPECT_EQ(lines.back(), kPlayAsk);
}

INSTANTIATE_TEST_SUITE_P(Counts, TicketCountTest,
                         ::testing::Values(TicketCase{"OneAndAHalf", "1.5", 150, 2},
                                           TicketCase{"PointFour", ".4", 40, 0},
                                           TicketCase{"TwoAndAHalf", "2.5", 250, 2},
                                           TicketCase{"Three", "3", 300, 3}),
                         [](const ::testing::TestParamInfo<TicketCase>& info) { return std::string(info.param.name); });

// More tickets than the gold pays for: the gold is named and the jackpot
// line and the question come again; no tickets, or no number, go back to the
// advanced prompt with nothing charged.
TEST_F(LotteryTest, TooManyTicketsAskAgainAndNoneLeaves) {
  w.Type("y\r").Type("51.01\r").Type("\r");
  Lines lines = PlayFrom({game::LotteryCommand});
  EXPECT_EQ(lines, (Lines{kPlayAsk + "y", kNoWinnerYet, Jackpot(50000), kTicketsAsk + "51.01",
                          "You only have  5100 grams of gold..", Jackpot(50000), kTicketsAsk, kAdvancedPrompt}));
  EXPECT_EQ(GoldOnFile(), 5100);
  EXPECT_EQ(Lottery(), GameFolder::Lottery());
}

TEST_F(LotteryTest, AllTheGoldBuysTickets) {
  w.Type("y\r").Type("51\r");
  PlayFrom({game::LotteryCommand});
  EXPECT_EQ(GoldOnFile(), 0);
}

// The last winner's line names the amount and the winner as the file holds them.
TEST_F(LotteryTest, ShowsTheLastWinner) {
  store::LotteryRecord r = GameFolder::Lottery();
  r.last_win = 61250;
  r.last_winner = store::FixedText("Lucky Lou", 24);
  r.jackpot = 50150;
  store::RecordFile::Open(store::kLotteryFile, 34, store::Access::kReadWrite, game.folder()).Write(1, r);
  w.Type("y\r");
  const Lines lines = PlayFrom({game::LotteryCommand});
  EXPECT_EQ(lines, (Lines{kPlayAsk + "y", "Last winner:  61250 gAu won by " + store::FixedText("Lucky Lou", 24),
                          Jackpot(50150), kTicketsAsk}));
}

// The lottery declined: the bet comes next.
TEST_F(LotteryTest, DeclinedGoesToTheBet) {
  w.Type("\r");
  const Lines lines = PlayFrom({game::LotteryCommand});
  EXPECT_EQ(lines, (Lines{kPlayAsk, Gamble(5100), kBetAsk}));
}

// --- lottery.fil missing or short ---

struct ClosedCase {
  const char* name;
  int bytes;  // the file's size; -1: no file
};
void PrintTo(const ClosedCase& c, std::ostream* os) { *os << c.name; }

class ClosedLotteryTest : public LotteryTest, public ::testing::WithParamInterface<ClosedCase> {};

// Without a whole record the lottery says it is closed and goes on to the
// bet; nothing is created or written and the call goes on.
TEST_P(ClosedLotteryTest, SaysClosedAndGoesToTheBet) {
  const ClosedCase& c = GetParam();
  const std::string file = game.File(store::kLotteryFile);
  if (c.bytes < 0) {
    std::filesystem::remove(file);
  } else {
    std::filesystem::resize_file(file, static_cast<std::uintmax_t>(c.bytes));
  }
  w.Type("y\r").Type("\r").Type("M\r");
  const Lines lines = PlayFrom({game::LotteryCommand});
  EXPECT_EQ(lines, (Lines{kPlayAsk + "y", kClosed, Gamble(5100), kBetAsk, kAdvancedPrompt + "M",
                          "Option (H=help)? "}));
  if (c.bytes < 0) {
    EXPECT_FALSE(std::filesystem::exists(file));
  } else {
    EXPECT_EQ(std::filesystem::file_size(file), static_cast<std::uintmax_t>(c.bytes));
  }
  EXPECT_FALSE(std::filesystem::exists(game.File("kx50.ERR")));
  EXPECT_EQ(GoldOnFile(), 5100);
}

INSTANTIATE_TEST_SUITE_P(Files, ClosedLotteryTest,
                         ::testing::Values(ClosedCase{"Missing", -1}, ClosedCase{"Empty", 0},
                                           ClosedCase{"Short", 33}),
                         [](const ::testing::TestParamInfo<ClosedCase>& info) { return std::string(info.param.name); });

// --- The bet ---

struct BetCase {
  const char* name;
  bool win;
  float after;
};
void PrintTo(const BetCase& c, std::ostream* os) { *os << c.name; }

class BetTest : public LotteryTest, public ::testing::WithParamInterface<BetCase> {};

// The whole gold bet: a win doubles it, a loss leaves 0; saved at once. With
// 0 gAu the next bet of 1 is too much; a bet below 1 (.9 rounds down to 0)
// goes back to the advanced prompt.
TEST_P(BetTest, BettingAllTheGold) {
  const BetCase& c = GetParam();
  const uint64_t seed = SeedWhere([&](Random& r) { return (r.Rnd() < 0.5) == c.win; });
  w.Type("5100\r");
  if (!c.win) w.Type("1\r");
  w.Type(".9\r");
  const Lines lines = PlayFrom({game::GambleCommand}, seed);
  Lines expected = {Gamble(5100), kBetAsk + "5100", c.win ? "You win!" : "You lost..", Gamble(c.after)};
  if (c.win) {
    expected.push_back(kBetAsk + ".9");
  } else {
    expected.insert(expected.end(), {kBetAsk + "1", "You don't have that much..", Gamble(0), kBetAsk + ".9"});
  }
  expected.push_back(kAdvancedPrompt);
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(GoldOnFile(), c.after);
  EXPECT_EQ(TrimRight(w.caller.Row(1).substr(64)), NumText(c.after)) << "the gold field";
}

INSTANTIATE_TEST_SUITE_P(Tosses, BetTest,
                         ::testing::Values(BetCase{"Win", true, 10200}, BetCase{"Loss", false, 0}),
                         [](const ::testing::TestParamInfo<BetCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx::testing
