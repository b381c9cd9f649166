// One door set-up for several nodes: KX50_DROP_DIR names the folder each
// node's drop file is read from, while every node plays on one game folder
// and the game's files and kx50.ERR stay there.
#include <sys/types.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "door/door.h"
#include "store/run_error.h"
#include "tests/game_fixture.h"
#include "tests/game_folder.h"
#include "tests/pty_call.h"

namespace kx::testing {
namespace {

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// KX50_DROP_DIR set while a node lives (so while it starts).
class DropDirFor {
 protected:
  explicit DropDirFor(const std::string& dir) : env_("KX50_DROP_DIR", dir) {}

 private:
  ScopedEnv env_;
};

// A node: kx50 COM1 in the game folder with its drop file read from drop_dir,
// its caller on a pseudo-terminal of its own.
class Node : private DropDirFor, public PtyNode {
 public:
  Node(const GameFolder& game, const std::string& drop_dir)
      : DropDirFor(drop_dir), PtyNode(KX50_PATH, game.path()) {}
};

// Writes a kx.def for caller into folder.
void WriteDropFile(const TempFolder& folder, const std::string& caller) {
  std::ofstream(folder.Sub("kx.def")) << caller << "\n9600\n3600\n";
}

// Two nodes at once, each with its own drop folder and caller, on one game
// folder that holds no drop file: each plays its own caller's ship.
TEST(DropDir, TwoNodesEachWithItsOwnDropFolder) {
  GameFolder game;
  game.AddPlayer(1, "Alpha", "Alpha Ship");
  game.AddPlayer(2, "Bravo", "Bravo Ship");
  TempFolder node1("kxnode1");
  TempFolder node2("kxnode2");
  WriteDropFile(node1, "Alpha");
  WriteDropFile(node2, "Bravo");

  Node a(game, node1.path());
  Node b(game, node2.path());
  for (Node* node : {&a, &b}) {
    ASSERT_TRUE(node->WaitFor("Hit <RETURN> to continue...")) << node->received();
    node->Type("\r");
    ASSERT_TRUE(node->WaitFor("Option (H=help)? ")) << node->received();
  }
  // Info names the ship each node plays.
  for (Node* node : {&a, &b}) {
    node->Type("i\r");
    ASSERT_TRUE(node->WaitFor(node == &a ? "Alpha Ship" : "Bravo Ship")) << node->received();
    ASSERT_TRUE(node->WaitFor("Option (H=help)? ")) << node->received();
  }
  EXPECT_EQ(a.received().find("Bravo Ship"), std::string::npos);
  EXPECT_EQ(b.received().find("Alpha Ship"), std::string::npos);
  for (Node* node : {&a, &b}) {
    node->Type("q\r");
    ASSERT_TRUE(node->WaitFor("(y/n)? ")) << node->received();
    node->Type("y\r");
    EXPECT_EQ(node->WaitExit(), 0) << node->received();
  }
  EXPECT_FALSE(Exists(game.File("kx.def")));
  EXPECT_EQ(ReadFile(game.File("kx50.ERR")), "");
  EXPECT_FALSE(Exists(node1.Sub("kx50.ERR")));
}

// A drop folder without the drop file: "File not found" (error 53), logged in the game
// folder, not in the drop folder; a drop file in the game folder is not read.
TEST(DropDir, MissingDropFileIsLoggedInTheGameFolder) {
  GameFolder game;
  std::ofstream(game.File("kx.def")) << "Gamefolder Caller\n9600\n3600\n";
  TempFolder empty("kxnode");
  Node n(game, empty.path());
  EXPECT_EQ(n.WaitExit(), 1);
  EXPECT_NE(ReadFile(game.File("kx50.ERR")).find("ERROR  53 "), std::string::npos);
  EXPECT_FALSE(Exists(empty.Sub("kx50.ERR")));
}

// In the call set-up: a drop folder that does not exist is "File not found"
// naming the setting; an empty setting reads the game folder.
class DropDirSetUp : public GameTest {
 protected:
  void TearDown() override {
    ::unsetenv("KX50_DROP_DIR");
    GameTest::TearDown();
  }
};

TEST_F(DropDirSetUp, MissingFolderAndEmptySetting) {
  ::setenv("KX50_DROP_DIR", "/nonexistent/kx-node-7", 1);
  try {
    door::ReadDropFile("COM1");
    ADD_FAILURE() << "no folder, yet read";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), kFileNotFound);
    EXPECT_NE(std::string(e.what()).find("KX50_DROP_DIR /nonexistent/kx-node-7"), std::string::npos) << e.what();
  }
  ::setenv("KX50_DROP_DIR", "", 1);
  caller_name.clear();
  door::ReadDropFile("COM1");
  EXPECT_EQ(caller_name.str(), "Test Caller");
}

}  // namespace
}  // namespace kx::testing
