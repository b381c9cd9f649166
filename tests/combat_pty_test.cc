// A whole fight through the real kx50 over a pseudo-terminal: one caller
// destroys another's ship, and the victim's next sign-on tells who did it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "store/codec.h"
#include "store/records.h"
#include "tests/game_folder.h"
#include "tests/pty_call.h"

namespace kx::testing {
namespace {

class CombatOverPty : public ::testing::Test {
 protected:
  void TearDown() override { KillAndReap(pid_); }
  // Starts kx50 COM1 for caller on line.
  void Call(const std::string& caller, PtyLine& line) {
    ASSERT_GE(line.master(), 0);
    std::ofstream(game_.File("kx.def")) << caller << "\n9600\n3600\n";
    pid_ = SpawnOnLine(KX50_PATH, game_.path(), line.slave());
    ASSERT_GE(pid_, 0);
  }
  GameFolder game_;
  pid_t pid_ = -1;
};

// 100 fighters against a ship without fighters or armor: it falls unless all
// 100 are lost first (2^-100). The wreck is salvaged and marked with the
// attacker's slot; at its owner's next call the sign-on names the attacker.
TEST_F(CombatOverPty, AShipDestroyedInAFightIsToldWhoDidItAtItsNextSignOn) {
  game_.AddPlayer(1, "Pty Attacker", "Raider");
  store::PlayerRecord victim = game_.AddPlayer(2, "Pty Victim", "Sitting Duck");
  victim.fighters = 0;
  victim.gold = 40000;
  game_.WritePlayer(2, victim);
  {
    PtyLine line;
    Call("Pty Attacker", line);
    ASSERT_TRUE(line.WaitFor("Hit <RETURN> to continue...", 10)) << line.received();
    line.Type("\r");
    ASSERT_TRUE(line.WaitFor("Option (H=help)? ", 10)) << line.received();
    line.Type("a\r");
    ASSERT_TRUE(line.WaitFor("Sitting Duck (Pty Victim) with  0 defensive units (y/n)? ", 10)) << line.received();
    line.Type("y\r");
    ASSERT_TRUE(line.WaitFor("No. of fighters you will attack with? ", 10)) << line.received();
    line.Type("100\r");
    ASSERT_TRUE(line.WaitFor("You destroyed the enemy ship... scanning for salvage..", 10)) << line.received();
    ASSERT_TRUE(line.WaitFor("grams of gold", 10)) << line.received();
    ASSERT_TRUE(line.WaitFor("Option (H=help)? ", 10)) << line.received();
    line.HangUp();
    EXPECT_EQ(WaitExit(pid_, 10), 0);
  }
  const store::PlayerRecord attacker = game_.ReadPlayer(1);
  EXPECT_EQ(attacker.kills, 1);
  EXPECT_GE(attacker.gold, 5100);
  EXPECT_LE(attacker.gold, 5100 + 10000);
  const store::PlayerRecord wreck = game_.ReadPlayer(2);
  EXPECT_EQ(wreck.fighters, -1);
  EXPECT_EQ(wreck.sector, 1);
  EXPECT_EQ(wreck.gold, 0);
  EXPECT_EQ(wreck.ship_name, victim.ship_name);
  for (int k = 1; k <= 12; ++k) EXPECT_NE(game_.ReadSector(1).occupants(k), 2) << "the wreck is listed nowhere";

  PtyLine line;
  Call("Pty Victim", line);
  EXPECT_TRUE(line.WaitFor("Your ship was destroyed by " + store::FixedText("Pty Attacker", 24), 10))
      << line.received();
  line.HangUp();
  EXPECT_EQ(WaitExit(pid_, 10), 0);
  EXPECT_EQ(ReadFile(game_.File("kx50.ERR")), "");
}

}  // namespace
}  // namespace kx::testing
