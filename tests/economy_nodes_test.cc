// Two real kx50 nodes trading at one port at once: each node has read the
// port's stock before either buys, and the port never sells more than it has.
#include <sys/types.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "store/records.h"
#include "tests/game_folder.h"
#include "tests/pty_call.h"

namespace kx::testing {
namespace {

// One node: kx50 COM1 in the game folder for caller (written to kx.def just
// before the start), its caller's line a pseudo-terminal of its own.
class Node : public PtyNode {
 public:
  Node(const GameFolder& game, const std::string& caller) : PtyNode(KX50_PATH, game.path(), caller) {}
};

class EconomyNodes : public ::testing::Test {
 protected:
  // A ship of 60 holds with 5100 gAu in slot, alone with the others in sector s.
  void PlaceShip(int slot, const std::string& name, int s) {
    store::PlayerRecord r = game_.AddPlayerIn(slot, name, name + " Ship", s);
    r.holds = 60;
    game_.WritePlayer(slot, r);
  }
  std::unique_ptr<Node> AtPrompt(const std::string& caller) {
    auto node = std::make_unique<Node>(game_, caller);
    EXPECT_TRUE(node->WaitFor("Hit <RETURN> to continue...")) << node->received();
    node->Type("\r");
    EXPECT_TRUE(node->WaitFor("Option (H=help)? ")) << node->received();
    return node;
  }

  GameFolder game_;
};

// Sector 2's port has 70 holds of Food. Both callers dock and are offered 60;
// the first buys 60; the second's 60 is refused, asked again with the 10 left,
// and buys those. Every hold sold is in a ship's cargo and paid for.
TEST_F(EconomyNodes, TwoCallersBuyingAtOnceNeverTakeThePortBelowZero) {
  PlaceShip(1, "Alpha", 2);
  PlaceShip(2, "Bravo", 2);
  auto a = AtPrompt("Alpha");
  auto b = AtPrompt("Bravo");
  const std::string ask60 = "Buy how many holds of Food at  8/hold (max  60)? ";
  a->Type("p\r");
  ASSERT_TRUE(a->WaitFor(ask60)) << a->received();
  b->Type("p\r");
  ASSERT_TRUE(b->WaitFor(ask60)) << b->received();
  a->Type("60\r");
  ASSERT_TRUE(a->WaitFor("Option (H=help)? ")) << a->received();
  b->Type("60\r");
  ASSERT_TRUE(b->WaitFor("I can't do that..")) << b->received();
  ASSERT_TRUE(b->WaitFor("Buy how many holds of Food at  8/hold (max  10)? ")) << b->received();
  b->Type("10\r");
  ASSERT_TRUE(b->WaitFor("Option (H=help)? ")) << b->received();

  EXPECT_EQ(game_.ReadSector(2).port_goods(1), 0);
  const store::PlayerRecord alpha = game_.ReadPlayer(1);
  const store::PlayerRecord bravo = game_.ReadPlayer(2);
  EXPECT_EQ(alpha.cargo(1), 60);
  EXPECT_EQ(bravo.cargo(1), 10);
  EXPECT_EQ(alpha.gold, 5100 - 480);
  EXPECT_EQ(bravo.gold, 5100 - 80);
}

}  // namespace
}  // namespace kx::testing
