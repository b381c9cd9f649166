// Attacks on another player's sector fighters and colony, and the Land command.
#include <gtest/gtest.h>

#include <string>

#include "game/colony_attack.h"
#include "game/combat.h"
#include "game/menus.h"
#include "game/planet_goods.h"
#include "tests/combat_fixture.h"

namespace kx::testing {
namespace {

const std::string kMainPrompt = "Option (H=help)? ";
const std::string kPasswordAsk = "Enter sector fighter password exactly:? ";
const std::string kDestroyAsk = "This is not your colony, do you wish to destroy it (y/n)? ";
const std::string kButcher = "Colony destroyed...(You butcher!!)";
// The step a landing goes on to: the planet's goods.
const game::StepFn kLanding = game::TakePlanetGoods;

std::string GroupAsk(double fighters) {
  return "Fighters available: " + N(fighters) + "   No. of fighters you will attack with? ";
}
std::string ForceAsk(double defence, double fighters) {
  return "There are " + N(defence) + " defensive units, your attack force? (max " + N(fighters) + ")? ";
}

class ColonyAttackTest : public CombatTest {
 protected:
  // The caller in sector 6 (a planet), the colony of the victim's there.
  void Colony(float defence) {
    MoveShip(kSlot, 6);
    EditSector(6, [&](store::SectorRecord& r) {
      r.planet_owner = kVictim;
      r.colony_defence = defence;
    });
  }
  // Plays the Land command's own steps from the start, the keys typed first;
  // the step after them is next.
  Lines Land(std::initializer_list<std::string> keys) {
    for (const std::string& k : keys) w.Type(k + "\r");
    w.HangUp();  // a question more than typed for ends the call
    Reload();
    const std::size_t from = w.caller.bytes.size();
    game::Step step{game::LandCommand};
    while (step.run == game::LandCommand || step.run == game::AttackColony) step = step.run();
    next = step;
    return WindowLines(w.caller.bytes.substr(from));
  }
  game::Step next;
};

// --- Sector fighters ---

// The caller's fighters fight the group at even odds (three blanks before
// "No."); a group destroyed is cleared and the arrival finds the sector free.
TEST_F(ColonyAttackTest, DestroyingTheLastSectorFighterClearsTheGroup) {
  Group(1, 5, "secret");
  Draws d(3);
  const auto [a, b] = d.Fight(60, 5, 0.5f, 0, 0);
  ASSERT_EQ(b, 0);
  EXPECT_EQ(PlayTyping({game::AttackCommand}, {"60"}, 3),
            (Lines{GroupAsk(100) + "60", "You lost " + N(60 - a) + " fighters", "The enemy lost  5 fighters",
                   kMainPrompt}));
  const store::SectorRecord s = game.ReadSector(1);
  EXPECT_EQ(s.fighter_count, 0);
  EXPECT_EQ(s.fighter_owner, 0);
  EXPECT_EQ(s.fighter_password, "none" + std::string(8, ' '));
  EXPECT_EQ(game.ReadPlayer(kSlot).fighters, 40 + a);
}

// Survivors with a password challenge the ship again at once.
TEST_F(ColonyAttackTest, SurvivingSectorFightersChallengeAgain) {
  Group(1, 50, "secret");
  Draws d(3);
  const auto [a, b] = d.Fight(5, 50, 0.5f, 0, 0);
  ASSERT_GT(b, 0);
  const Lines lines = PlayTyping({game::AttackCommand}, {"5"}, 3);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[4], "There are " + N(b) + " fighters here.. they are attached to ");
  EXPECT_EQ(game.ReadSector(1).fighter_count, b);
  EXPECT_EQ(game.ReadPlayer(kSlot).fighters, 95 + a);
}

struct GroupAnswerCase {
  std::string typed;
  Lines expected;
};

class GroupAnswerTest : public ColonyAttackTest, public ::testing::WithParamInterface<GroupAnswerCase> {};

// Counts below 1 go back to the prompt, counts above the fighters on board
// are asked again; nothing changes.
TEST_P(GroupAnswerTest, RefusedCounts) {
  Group(1, 50, "secret");
  EXPECT_EQ(PlayTyping({game::AttackSectorFighters}, {GetParam().typed}), GetParam().expected);
  EXPECT_EQ(game.ReadSector(1).fighter_count, 50);
  EXPECT_EQ(game.ReadPlayer(kSlot).fighters, 100);
}

INSTANTIATE_TEST_SUITE_P(Answers, GroupAnswerTest,
                         ::testing::Values(GroupAnswerCase{"0.9", {GroupAsk(100) + "0.9", kMainPrompt}},
                                           GroupAnswerCase{"abc", {GroupAsk(100) + "abc", kMainPrompt}},
                                           GroupAnswerCase{"101", {GroupAsk(100) + "101", GroupAsk(100)}}));

TEST_F(ColonyAttackTest, NoFightersForTheSectorFighters) {
  Group(1, 50, "secret");
  EditPlayer(kSlot, [](store::PlayerRecord& p) { p.fighters = 0; });
  EXPECT_EQ(PlayFrom({game::AttackCommand}), (Lines{" ", "No fighters available for attack!!", kMainPrompt}));
}

// --- Land ---

struct LandCase {
  const char* name;
  int16_t sector;      // where the caller lands
  int16_t owner;       // the planet's owner
  float defence;
  float group;         // sector fighters here (the victim's, password "secret")
  std::string keys;    // typed, "|" between answers
  Lines expected;
  bool lands;          // goes on to the planet's goods
};

class LandTest : public ColonyAttackTest, public ::testing::WithParamInterface<LandCase> {};

// No planet, a government planet or the caller's own colony, an undefended
// colony entered with the fighters' password (case and blanks count), and
// the destroy question for every other colony.
TEST_P(LandTest, LandsOrAsks) {
  const LandCase& c = GetParam();
  MoveShip(kSlot, c.sector);
  EditSector(c.sector, [&](store::SectorRecord& r) {
    r.planet_owner = c.owner;
    r.colony_defence = c.defence;
  });
  if (c.group > 0) Group(c.sector, c.group, "secret");
  std::vector<std::string> keys;
  std::string k;
  for (const char ch : c.keys) {
    if (ch == '|') {
      keys.push_back(k);
      k.clear();
    } else {
      k += ch;
    }
  }
  if (!c.keys.empty()) keys.push_back(k);
  for (const std::string& key : keys) w.Type(key + "\r");
  const store::SectorRecord before = game.ReadSector(c.sector);
  EXPECT_EQ(Land({}), c.expected);
  if (c.lands) {
    EXPECT_EQ(next.run, kLanding);
  } else {
    EXPECT_EQ(next.run, game::MainPrompt);
  }
  EXPECT_EQ(game.ReadSector(c.sector), before) << "landing changes nothing here";
}

INSTANTIATE_TEST_SUITE_P(
    Planets, LandTest,
    ::testing::Values(
        LandCase{"NoPlanet", 8, 0, 0, 0, "", {"There is no planet here..."}, false},
        LandCase{"Government", 6, 0, 0, 50, "", {}, true},
        LandCase{"Own", 6, 1, 30, 0, "", {}, true},
        LandCase{"UndefendedWithThePassword", 6, 2, 0, 50, "secret", {kPasswordAsk + "secret"}, true},
        LandCase{"PasswordInCapitals", 6, 2, 0, 50, "SECRET|n",
                 {kPasswordAsk + "SECRET", kDestroyAsk + "n", "Colony left intact.."}, false},
        LandCase{"PasswordWithALeadingBlank", 6, 2, 0, 50, " secret|n",
                 {kPasswordAsk + " secret", kDestroyAsk + "n", "Colony left intact.."}, false},
        LandCase{"DefendedAsksNoPassword", 6, 2, 10, 50, "n", {kDestroyAsk + "n", "Colony left intact.."}, false},
        LandCase{"UndefendedWithoutFighters", 6, 2, 0, 0, "x", {kDestroyAsk + "x", "Colony left intact.."}, false}),
    [](const ::testing::TestParamInfo<LandCase>& info) { return std::string(info.param.name); });

struct FallCase {
  const char* name;
  bool won;  // the first exchange is won (the colony goes from 0 to -1)
};

class ColonyFallTest : public ColonyAttackTest, public ::testing::WithParamInterface<FallCase> {};

// A colony of 0 defensive units without sector fighters falls to one won
// exchange and equally when every fighter committed is lost with it still at
// 0: the planet is gone, the defence keeps what the fight left, the landing
// follows.
TEST_P(ColonyFallTest, UndefendedColonyFalls) {
  const FallCase& c = GetParam();
  Colony(0);
  const uint64_t seed = SeedWith([&](Draws& d) {
    for (int i = 0; i < 3; ++i) {
      const bool lost = d.Next() < 0.5f;
      if (!lost) return c.won && i == 0;
      if (c.won) return false;
    }
    return !c.won;
  });
  GAME.rnd.Seed(seed);
  w.Type("y\r").Type("3\r").HangUp();
  Reload();
  GAME.rnd.Seed(seed);
  const std::size_t from = w.caller.bytes.size();
  game::Step step{game::LandCommand};
  while (step.run == game::LandCommand || step.run == game::AttackColony) step = step.run();
  const Lines lines = WindowLines(w.caller.bytes.substr(from));
  EXPECT_EQ(lines, (Lines{kDestroyAsk + "y", ForceAsk(0, 100) + "3",
                          c.won ? "You lost  0 fighters" : "You lost  3 fighters",
                          c.won ? "The enemy lost  1 defensive units" : "The enemy lost  0 defensive units",
                          kButcher}));
  EXPECT_EQ(step.run, kLanding);
  const store::SectorRecord s = game.ReadSector(6);
  EXPECT_EQ(s.planet_owner, 0);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(s.planet_production(k), 0);
    EXPECT_EQ(s.planet_goods(k), 0);
  }
  EXPECT_EQ(s.colony_defence, c.won ? -1 : 0);
  EXPECT_EQ(game.ReadPlayer(kSlot).fighters, c.won ? 100 : 97);
}

INSTANTIATE_TEST_SUITE_P(Fights, ColonyFallTest,
                         ::testing::Values(FallCase{"OneWonExchange", true}, FallCase{"AllCommittedLost", false}),
                         [](const ::testing::TestParamInfo<FallCase>& info) { return std::string(info.param.name); });

// A colony that holds is asked about again (each fight on file at once); a
// count above the fighters is asked again; 0 ends the attack.
TEST_F(ColonyAttackTest, AColonyThatHoldsIsAskedAboutAgain) {
  Colony(50);
  Draws d(4);
  const auto [a, b] = d.Fight(10, 50, 0.5f, 0, -1);
  ASSERT_EQ(a, 0);
  GAME.rnd.Seed(4);
  const Lines lines = Land({"y", "101", "10", "0"});
  // Land() seeds nothing: the fight's draws come from the seed set above.
  EXPECT_EQ(lines, (Lines{kDestroyAsk + "y", ForceAsk(50, 100) + "101", ForceAsk(50, 100) + "10",
                          "You lost  10 fighters", "The enemy lost " + N(50 - b) + " defensive units",
                          ForceAsk(b, 90) + "0"}));
  EXPECT_EQ(next.run, game::MainPrompt);
  const store::SectorRecord s = game.ReadSector(6);
  EXPECT_EQ(s.colony_defence, b);
  EXPECT_EQ(s.planet_owner, kVictim);
  EXPECT_EQ(game.ReadPlayer(kSlot).fighters, 90);
}

}  // namespace
}  // namespace kx::testing
