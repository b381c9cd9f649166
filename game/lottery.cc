#include "game/lottery.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "door/door.h"
#include "game/game_state.h"
#include "game/menus.h"
#include "game/status_screen.h"
#include "store/codec.h"
#include "store/game_files.h"
#include "store/numbers.h"
#include "store/record_file.h"
#include "store/records.h"
#include "store/save_path.h"

namespace kx::game {
namespace {

constexpr float kTicketPrice = 100;      // gAu
constexpr float kLosingGuess = 50;       // gAu added to the jackpot
constexpr float kFreshJackpot = 50000;   // gAu after a win
constexpr int kLotteryRecord = 1;        // the one record of lottery.fil

// lottery.fil opened for this round, or nothing when the file is missing or
// holds no whole record (the lottery is closed then).
std::optional<store::RecordFile> OpenLottery() {
  try {
    store::RecordFile file = store::RecordFile::Open(store::kLotteryFile, store::LotteryRecord::kLength,
                                                     store::Access::kReadWrite, door::GameFolder());
    if (file.RecordCount() < kLotteryRecord) return std::nullopt;
    return file;
  } catch (const RunError& e) {
    if (e.code() != kFileNotFound) throw;
    return std::nullopt;
  }
}

// Record 1 as the file holds it, read under a shared lock.
store::LotteryRecord ReadLottery(const store::RecordFile& file) {
  std::array<uint8_t, store::LotteryRecord::kLength> bytes{};
  store::ReadLocked(file, kLotteryRecord, bytes);
  return store::Decode<store::LotteryRecord>(bytes);
}

// What one guess did to the lottery.
struct GuessOutcome {
  bool won = false;
  float jackpot = 0;  // won: the amount paid; lost: the jackpot now
};

// Plays guess against record 1 in one locked step, so a number another node's
// win has just replaced is the one that counts: a hit pays the jackpot and
// starts a new one with a fresh number and this player as the last winner; a
// miss adds to the jackpot as the file holds it.
GuessOutcome PlayGuess(store::RecordFile& file, double guess) {
  GuessOutcome outcome;
  store::UpdateRecord(file, kLotteryRecord, [&](std::span<uint8_t> bytes) {
    store::LotteryRecord lottery = store::Decode<store::LotteryRecord>(bytes);
    if (guess == lottery.winning_number) {
      outcome.won = true;
      outcome.jackpot = lottery.jackpot;
      lottery.winning_number = static_cast<int16_t>(Int(GAME.rnd.Rnd() * 1000));
      lottery.last_win = lottery.jackpot;
      lottery.jackpot = kFreshJackpot;
      lottery.last_winner = RecordCopy().player_name;
    } else {
      lottery.jackpot = lottery.jackpot + kLosingGuess;
      outcome.jackpot = lottery.jackpot;
    }
    const auto encoded = store::Encode(lottery);
    std::copy(encoded.begin(), encoded.end(), bytes.begin());
    return true;
  });
  return outcome;
}

void ShowJackpot(float jackpot) { door::ShowMessage("Jackpot now stands at " + NumText(jackpot)); }

}  // namespace

Step LotteryCommand() {
  door::AskLine("Do you wish to play the Galactic Lottery (y/N)? ");
  if (!IsYes(answer)) return {GambleCommand};
  std::optional<store::RecordFile> file = OpenLottery();
  if (!file) {
    door::ShowMessage("The Galactic Lottery is closed..");
    return {GambleCommand};
  }
  const store::LotteryRecord shown = ReadLottery(*file);
  door::ShowMessage("Last winner: " + NumText(shown.last_win) + " gAu won by " + shown.last_winner);

  // The purchase, asked again while it costs more than the gold held.
  double tickets = 0;
  for (;;) {
    ShowJackpot(ReadLottery(*file).jackpot);
    door::AskLine("Buy how many tickets at 100 gAu each? ");
    tickets = NumValue(answer);
    if (tickets <= 0) return {AdvancedPrompt};
    if (tickets * kTicketPrice <= gold) break;
    door::ShowMessage("You only have " + NumText(gold) + " grams of gold..");
  }
  gold = gold - static_cast<float>(tickets * kTicketPrice);
  SavePlayer();

  // A fractional count pays its fraction and plays the nearest whole number.
  const auto guesses = SaturatingCast<int64_t>(RoundHalfEven(tickets));
  for (int64_t i = 1; i <= guesses; ++i) {
    door::ShowMessage("Ticket # " + NumText(static_cast<double>(i)));
    door::AskLine("Your lucky number (0-999)? ");
    const GuessOutcome outcome = PlayGuess(*file, RoundHalfEven(NumValue(answer)));
    if (outcome.won) {
      // The winnings are on file with the jackpot's reset, before anything
      // else is sent; the rest of the purchase is forfeited.
      gold = gold + outcome.jackpot;
      SavePlayer();
      door::ShowMessage("Congratulations!!!!  You win " + NumText(outcome.jackpot) + " gAu!!!");
      DrawGold();
      return {LotteryCommand};
    }
    door::ShowMessage("Sorry, that's not it...");
    ShowJackpot(outcome.jackpot);
    DrawGold();
  }
  return {LotteryCommand};
}

Step GambleCommand() {
  door::ShowMessage("You have " + NumText(gold) + " gAu to gamble with...");
  door::AskLine("How much do you wish to bet? ");
  const double bet = Int(NumValue(answer));
  if (bet < 1) return {AdvancedPrompt};
  if (bet > gold) {
    door::ShowMessage("You don't have that much..");
    return {GambleCommand};
  }
  if (GAME.rnd.Rnd() < 0.5) {
    door::ShowMessage("You win!");
    gold = gold + static_cast<float>(bet);
  } else {
    door::ShowMessage("You lost..");
    gold = gold - static_cast<float>(bet);
  }
  DrawGold();
  SavePlayer();
  return {GambleCommand};
}

}  // namespace kx::game
