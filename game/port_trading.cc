#include "game/port_trading.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "door/door.h"
#include "game/game_state.h"
#include "game/goods.h"
#include "game/menus.h"
#include "game/shipyard.h"
#include "game/status_screen.h"
#include "store/numbers.h"

namespace kx::game {
namespace {

constexpr int kShipyardClass = 5;  // port_class of the Class 5 port

// Sells holds of good k to the port, at twice its base price, until a count
// is accepted (0 sells nothing).
void SellGood(int k) {
  const int price = 2 * BasePrice(k);
  for (;;) {
    const int max = std::min<int>(cargo(k), port_goods(k));
    door::AskLine("Sell how many holds of " + std::string(GoodsName(k)) + " at " + NumText(price) + "/hold (max " +
                  NumText(max) + ")? ");
    const double n = CountTyped();
    // 0 always leaves, even where a port's count has gone below 0.
    if (n == 0) return;
    if (n < 0 || n > max) {
      door::ShowMessage("I can't do that..");
      continue;
    }
    // Another node may have sold to this port since its count was read.
    const bool sold = TakeGoodsAndSave(Stock::kPort, k, static_cast<int>(n), [&] {
      gold += static_cast<float>(n * price);
      cargo(k) = static_cast<int16_t>(cargo(k) - n);
      SavePlayer();
    });
    if (!sold) {
      door::ShowMessage("I can't do that..");
      DrawPortPanel();
      continue;
    }
    DrawGold();
    DrawPortPanel();
    DrawHoldsPanel();
    return;
  }
}

// The one buying question for the port's own good s: at most the free holds,
// what the gold pays for and what the port has.
void BuyOwnGood(int s) {
  const int price = BasePrice(s);
  for (;;) {
    const int free = FreeHolds();
    if (free < 1) {
      door::ShowMessage("You can't buy anything...");
      return;
    }
    if (port_goods(s) <= 0) return;  // sold out: not a word
    double max = free;
    if (max * price > gold) max = std::floor(static_cast<double>(gold) / price);
    if (port_goods(s) < max) max = port_goods(s);
    double n = 0;
    for (;;) {
      door::AskLine("Buy how many holds of " + std::string(GoodsName(s)) + " at " + NumText(price) + "/hold (max " +
                    NumText(max) + ")? ");
      n = CountTyped();
      if (n == 0) return;
      if (n >= 0 && n <= max) break;
      door::ShowMessage("I can't do that..");
    }
    // Another node may have bought here since the port's stock was read: the
    // bounds are worked out again from what is left.
    const bool bought = TakeGoodsAndSave(Stock::kPort, s, static_cast<int>(n), [&] {
      gold -= static_cast<float>(n * price);
      cargo(s) = static_cast<int16_t>(cargo(s) + n);
      SavePlayer();
    });
    if (!bought) {
      door::ShowMessage("I can't do that..");
      DrawPortPanel();
      continue;
    }
    DrawPortPanel();
    DrawHoldsPanel();
    return;
  }
}

}  // namespace

Step PortCommand() {
  // Classes 1-4 trade goods and 5 is the shipyard; any other value is no port.
  if (port_class < 1 || port_class > kShipyardClass) {
    door::ShowMessage("There is no port here..");
    return {MainPrompt};
  }
  const int16_t charge = PortCost();
  if (fuel < charge) {
    door::ShowMessage("You don't have enough fuel to port");
    return {MainPrompt};
  }
  // The charge is paid on file before any question: a call that ends at one
  // keeps it paid, and the fuel figure shows it.
  fuel -= charge;
  SavePlayer();
  DrawShipPanel();
  if (port_class == kShipyardClass) return {ShipyardVisit};

  // The port's counts as the file holds them now.
  SaveSector();
  DrawPortPanel();
  for (int k = 1; k <= 4; ++k) {
    if (k == port_class || cargo(k) == 0) continue;
    SellGood(k);
  }
  BuyOwnGood(port_class);

  SaveSector();
  SavePlayer();
  DrawHoldsPanel();
  DrawGold();
  return {MainPrompt};
}

}  // namespace kx::game
