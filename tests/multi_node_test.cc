// Several nodes on one galaxy: real kx50 processes on one game folder, each
// with its caller on a pseudo-terminal of its own, played in a scripted order.
#include <sys/types.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "store/record_file.h"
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

class MultiNode : public ::testing::Test {
 protected:
  // Starts a node for caller and signs it on as far as the prompt.
  std::unique_ptr<Node> AtPrompt(const std::string& caller) {
    auto node = std::make_unique<Node>(game_, caller);
    EXPECT_TRUE(node->WaitFor("Hit <RETURN> to continue...")) << node->received();
    node->Type("\r");
    EXPECT_TRUE(node->WaitFor("Option (H=help)? ")) << node->received();
    return node;
  }
  // Moves the node's ship to sector s and waits for the next prompt.
  static void Move(Node& node, int s) {
    node.Type("m\r");
    ASSERT_TRUE(node.WaitFor("Move to? ")) << node.received();
    node.Type(std::to_string(s) + "\r");
    ASSERT_TRUE(node.WaitFor("Option (H=help)? ")) << node.received();
  }
  // Puts the ship of slot into sector s, listed in its first free place.
  void PlaceShip(int slot, const std::string& name, int s) { game_.AddPlayerIn(slot, name, name + " Ship", s); }
  static bool Lists(const store::SectorRecord& r, int slot) {
    for (int k = 1; k <= 12; ++k) {
      if (r.occupants(k) == slot) return true;
    }
    return false;
  }

  GameFolder game_;
};

// A is in sector 5; B arrives there; A leaves. Then B's record is marked
// destroyed by A in the file while B plays: B's next save keeps it so, and B's
// call ends with what sign-on tells the owner of such a ship.
TEST_F(MultiNode, ShipsArriveAndLeaveOneSectorAndAShipDestroyedElsewhereStaysDestroyed) {
  PlaceShip(1, "Alpha", 5);
  PlaceShip(2, "Bravo", 2);  // 2 leads to 5
  auto a = AtPrompt("Alpha");
  auto b = AtPrompt("Bravo");
  Move(*b, 5);
  ASSERT_TRUE(Lists(game_.ReadSector(5), 1));
  ASSERT_TRUE(Lists(game_.ReadSector(5), 2));
  Move(*a, 2);
  const store::SectorRecord five = game_.ReadSector(5);
  EXPECT_TRUE(Lists(five, 2)) << "B stays listed where A's copy did not have it";
  EXPECT_FALSE(Lists(five, 1)) << "A is gone from the sector it left";
  EXPECT_TRUE(Lists(game_.ReadSector(2), 1));
  EXPECT_EQ(a->Quit(), 0);

  // A destroys B's ship while B plays (as a fight on A's node writes it).
  store::PlayerRecord wreck = game_.ReadPlayer(2);
  wreck.fighters = -1;
  game_.WritePlayer(2, wreck);
  b->Type("m\r");
  ASSERT_TRUE(b->WaitFor("Move to? ")) << b->received();
  b->Type("9\r");  // 5 leads to 9
  ASSERT_TRUE(b->WaitFor("Your ship was destroyed by Alpha")) << b->received();
  b->Type("\r");
  EXPECT_TRUE(b->WaitFor("Now Exiting Kestrava...")) << b->received();
  EXPECT_EQ(b->WaitExit(), 0);
  const store::PlayerRecord after = game_.ReadPlayer(2);
  EXPECT_EQ(after.fighters, -1) << "the ship stays destroyed";
  EXPECT_EQ(after.sector, 5) << "the save kept the file's record, not the move";
  EXPECT_FALSE(Lists(game_.ReadSector(5), 2)) << "the destroyed ship is listed nowhere";
  EXPECT_FALSE(Lists(game_.ReadSector(9), 2));
  EXPECT_EQ(ReadFile(game_.File("kx50.ERR")), "");
}

// Two newcomers both reach the naming of a ship with the same free slot noted;
// each gets a slot of its own and is listed in sector 1.
TEST_F(MultiNode, TwoNewCallersSigningOnAtOnceGetTwoSlots) {
  Node x(game_, "Newcomer X");
  ASSERT_TRUE(x.WaitFor("Enter a name for your ship (24 chars max): ")) << x.received();
  Node y(game_, "Newcomer Y");
  ASSERT_TRUE(y.WaitFor("Enter a name for your ship (24 chars max): ")) << y.received();
  for (Node* node : {&x, &y}) {
    node->Type(node == &x ? "Xebec\r" : "Yawl\r");
    ASSERT_TRUE(node->WaitFor("y/n? ")) << node->received();
  }
  x.Type("y\r");
  ASSERT_TRUE(x.WaitFor("Hit <RETURN> to continue...")) << x.received();
  y.Type("y\r");
  ASSERT_TRUE(y.WaitFor("Hit <RETURN> to continue...")) << y.received();
  int slot_x = 0, slot_y = 0;
  for (int slot = 1; slot <= GameFolder::kPlayers; ++slot) {
    const store::PlayerRecord r = game_.ReadPlayer(slot);
    if (r.player_name == store::FixedText("Newcomer X", 24)) slot_x = slot;
    if (r.player_name == store::FixedText("Newcomer Y", 24)) slot_y = slot;
  }
  EXPECT_NE(slot_x, 0);
  EXPECT_NE(slot_y, 0);
  EXPECT_NE(slot_x, slot_y);
  EXPECT_EQ(game_.ReadPlayer(slot_y).ship_name, store::FixedText("Yawl", 24));
  const store::SectorRecord one = game_.ReadSector(1);
  EXPECT_TRUE(Lists(one, slot_x));
  EXPECT_TRUE(Lists(one, slot_y));
  for (Node* node : {&x, &y}) {
    node->Type("\r");
    ASSERT_TRUE(node->WaitFor("Option (H=help)? ")) << node->received();
    EXPECT_EQ(node->Quit(), 0);
  }
  EXPECT_EQ(ReadFile(game_.File("kx50.ERR")), "");
}

}  // namespace
}  // namespace kx::testing
