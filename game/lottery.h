// The Gamble option: the Galactic Lottery, shared by every player through
// lottery.fil, and an even-money bet against the house.
#pragma once

#include "game/step_loop.h"

namespace kx::game {

// The lottery: tickets of 100 gAu, one guess of 0-999 each, every losing guess
// adding 50 gAu to the jackpot on file at once; a hit pays the jackpot, which
// starts again at 50000 with a fresh number. Declined, it goes on to the bet;
// a lottery.fil that is missing or holds no whole record: the lottery says it
// is closed and goes on to the bet, the file left as it is.
Step LotteryCommand();
// The bet: double or nothing on a toss, again until a bet below 1; then the
// advanced prompt.
Step GambleCommand();

}  // namespace kx::game
