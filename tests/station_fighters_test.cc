// Stationing fighters (F): the own group taken aboard, the ownership check,
// unmasking Chameleon fighters, the refusals and the station questions; the
// Chameleon engagement; the fighter report (R); and a group stationed on one
// node met by another node's ship.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/game_state.h"
#include "game/menus.h"
#include "game/arrival.h"
#include "game/station_fighters.h"
#include "store/numbers.h"
#include "store/random.h"
#include "tests/game_fixture.h"
#include "tests/pty_call.h"

namespace kx::testing {
namespace {

using Lines = std::vector<std::string>;

constexpr int kOwner = 2;  // another player, whose groups the caller meets
const std::string kNone = "none" + std::string(8, ' ');
const std::string kVerify = "Verify ownership for 2000 grams of fuel (y/N)";
const std::string kPatternAsk = "Attack pattern (Normal, Berserker, Chameleon) (N/b/c)? ";
const std::string kPasswordAsk = "Password (space for none)? ";
const std::string kYours = "These fighters are actually yours..";
const std::string kAlready = "There are already fighters stationed in this sector..";
const std::string kMainPrompt = "Option (H=help)? ";
const std::string kHitReturn = "Hit <RETURN> to continue...";
const std::string kChoice = "A)ttack  R)etreat  C)ommandeer  P)assword  S)elf-destruct? ";

std::string N(double x) { return NumText(x); }
std::string StationAsk(double fighters) {
  return "You have " + N(fighters) + " fighters, # to leave in this sector? ";
}

Lines Cat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The game's draws replayed with a copy of its generator: the exchange loop,
// a unit of side a for a draw below p, of side b otherwise.
std::pair<double, double> Fight(uint64_t seed, double a, double b, float p) {
  Random rnd(seed);
  while (a > 0 && b > 0) {
    if (static_cast<float>(rnd.Rnd()) < p) {
      a -= 1;
    } else {
      b -= 1;
    }
  }
  return {a, b};
}

// The first seed whose fight of a against b at the Chameleons' 0.75 ends
// otherwise than at the encounter's other odds, so that wrong odds show.
uint64_t SeedTellingChameleonOdds(double a, double b) {
  uint64_t seed = 1;
  auto differs = [&](float q) { return Fight(seed, a, b, 0.75f) != Fight(seed, a, b, q); };
  while (!(differs(0.5f) && differs(0.6666f) && differs(0.666f))) ++seed;
  return seed;
}

void ExpectNoGroup(const store::SectorRecord& r) {
  EXPECT_EQ(r.fighter_count, 0);
  EXPECT_EQ(r.fighter_owner, 0);
  EXPECT_EQ(r.fighter_password, kNone);
  EXPECT_EQ(r.attack_pattern, 0);
}

class StationTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    game.AddPlayer(kOwner, "Fighter Owner", "Owner Ship");
  }
  void EditShip(const std::function<void(store::PlayerRecord&)>& edit) { EditPlayer(kSlot, edit); }
  void SetFuel(float fuel) {
    EditShip([&](store::PlayerRecord& p) { p.fuel = fuel; });
  }
  void SetFighters(float fighters) {
    EditShip([&](store::PlayerRecord& p) { p.fighters = fighters; });
  }
  // A group of owner's in sector s.
  void Group(int s, int owner, float count, const std::string& password, int16_t pattern = 0) {
    StationGroup(s, owner, count, password, pattern);
  }
  // Loads the files into the state, seeds the generator and plays from first
  // to the hang-up after the keys typed; the window lines of the play.
  Lines PlayFrom(game::Step first, uint64_t seed = 1) {
    Reload();
    return PlayLines(first, seed);
  }
  Lines Station(uint64_t seed = 1) { return PlayFrom({game::StationFighters}, seed); }
};

// --- The own group taken aboard ---

struct AboardCase {
  const char* name;
  int16_t pattern;
  float fuel;
  std::string keys;   // typed before the hang-up
  Lines lines;        // the window lines up to the hang-up
  float fuel_after;
};

class OwnGroupTest : public StationTest, public ::testing::WithParamInterface<AboardCase> {};

// The own group comes aboard, a Chameleon one too (it never fights its owner);
// with 2000 grams of fuel or more the check is offered, and the station
// question follows either way. A hang-up at the next question finds both
// records written: the fighters are aboard and the sector has no group.
TEST_P(OwnGroupTest, ComesAboardAndBothRecordsHoldIt) {
  const AboardCase& c = GetParam();
  Group(1, kSlot, 50, "mine", c.pattern);
  SetFuel(c.fuel);
  w.Type(c.keys);
  EXPECT_EQ(Station(), c.lines);
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.fighters, 150);
  EXPECT_EQ(p.fuel, c.fuel_after);
  ExpectNoGroup(game.ReadSector(1));
}

INSTANTIATE_TEST_SUITE_P(
    Offers, OwnGroupTest,
    ::testing::Values(
        AboardCase{"CheckTaken", 0, 2000, "y\r", {kVerify + "y", kYours, StationAsk(150)}, 0},
        AboardCase{"CheckDeclined", 0, 50000, "n\r", {kVerify + "n", StationAsk(150)}, 50000},
        AboardCase{"HangUpAtTheOffer", 0, 50000, "", {kVerify}, 50000},
        AboardCase{"TooLittleFuelForTheOffer", 0, 1999, "", {StationAsk(150)}, 1999},
        AboardCase{"OwnChameleons", 2, 1999, "", {StationAsk(150)}, 1999}),
    [](const ::testing::TestParamInfo<AboardCase>& info) { return std::string(info.param.name); });

// The group comes aboard as the file holds it when it is taken: a fight of
// another node since the sector was loaded has thinned it to 20, and only
// those 20 come aboard; the sector keeps no group.
TEST_F(StationTest, OwnGroupComesAboardAsTheFileHoldsIt) {
  Group(1, kSlot, 50, "mine");
  SetFuel(1999);
  Reload();
  Group(1, kSlot, 20, "mine");
  EXPECT_EQ(PlayLines({game::StationFighters}, 1), (Lines{StationAsk(120)}));
  EXPECT_EQ(game.ReadPlayer(kSlot).fighters, 120);
  ExpectNoGroup(game.ReadSector(1));
}

// Taken aboard, the fighters can be stationed again at once, with a new
// password; the arrival then passes the own group.
TEST_F(StationTest, OwnGroupTakenAboardAndStationedAgain) {
  Group(1, kSlot, 50, "mine", 1);
  w.Type("n\r").Type("120\r").Type("n\r").Type("gate\r");
  EXPECT_EQ(Station(), (Lines{kVerify + "n", StationAsk(150) + "120", kPatternAsk + "n", kPasswordAsk + "gate",
                              " 120 fighters stationed.", kMainPrompt}));
  EXPECT_EQ(game.ReadPlayer(kSlot).fighters, 30);
  const store::SectorRecord r = game.ReadSector(1);
  EXPECT_EQ(r.fighter_count, 120);
  EXPECT_EQ(r.fighter_owner, kSlot);
  EXPECT_EQ(r.fighter_password, "gate        ");
  EXPECT_EQ(r.attack_pattern, 0);
  EXPECT_EQ(w.caller.Row(4), " 120 fighters (yours)");
}

// --- Another player's group ---

struct CheckCase {
  const char* name;
  int16_t pattern;
  std::string answer;
  float fuel_after;
};

class OthersGroupTest : public StationTest, public ::testing::WithParamInterface<CheckCase> {};

// The check on a Normal or Berserker group says they are the caller's (it
// is the price of knowing); the command then refuses either way and nothing
// but the fuel changes.
TEST_P(OthersGroupTest, CheckThenRefusal) {
  const CheckCase& c = GetParam();
  Group(1, kOwner, 50, "theirs", c.pattern);
  w.Type(c.answer + "\r");
  const Lines check = IsYes(c.answer) ? Lines{kVerify + c.answer, kYours} : Lines{kVerify + c.answer};
  EXPECT_EQ(Station(), Cat({check, {kAlready, kMainPrompt}}));
  EXPECT_EQ(game.ReadPlayer(kSlot).fuel, c.fuel_after);
  EXPECT_EQ(game.ReadPlayer(kSlot).fighters, 100);
  const store::SectorRecord r = game.ReadSector(1);
  EXPECT_EQ(r.fighter_count, 50);
  EXPECT_EQ(r.fighter_owner, kOwner);
  EXPECT_EQ(r.attack_pattern, c.pattern);
}

INSTANTIATE_TEST_SUITE_P(Checks, OthersGroupTest,
                         ::testing::Values(CheckCase{"NormalChecked", 0, "y", 48000},
                                           CheckCase{"BerserkersChecked", 1, "Yes", 48000},
                                           CheckCase{"NormalNotChecked", 0, "n", 50000},
                                           CheckCase{"EmptyAnswerIsNo", 1, "", 50000}));

// A government sector takes no fighters, whether or not it holds any.
TEST_F(StationTest, GovernmentSectorRefuses) {
  Group(1, -1, 0, "none");
  EXPECT_EQ(Station(), (Lines{"This is a government sector, you cannot station fighters..", kMainPrompt}));
  EXPECT_EQ(game.ReadPlayer(kSlot).fighters, 100);
  EXPECT_EQ(game.ReadSector(1).fighter_owner, -1);
}

class UnmaskTest : public StationTest, public ::testing::WithParamInterface<std::string> {};

// The check unmasks another player's Chameleon group, which at once acts as
// its owner's Normal group: with a password it challenges, without one it
// lets the ship pass. The unmasking is on file.
TEST_P(UnmaskTest, CheckUnmasksChameleonsThatChallengeAtOnce) {
  const std::string& password = GetParam();
  Group(1, kOwner, 50, password, 2);
  w.Type("y\r");
  const Lines after = password == "none"
                          ? Lines{kMainPrompt}
                          : Lines{" ", "There are  50 fighters here.. they are attached to ",
                                  "Owner Ship" + std::string(14, ' ') + " (Fighter Owner" + std::string(11, ' ') + ")",
                                  kChoice};
  EXPECT_EQ(Station(), Cat({{kVerify + "y", "These were Chameleon Fighters..."}, after}));
  EXPECT_EQ(game.ReadPlayer(kSlot).fuel, 48000);
  const store::SectorRecord r = game.ReadSector(1);
  EXPECT_EQ(r.attack_pattern, 0);
  EXPECT_EQ(r.fighter_owner, kOwner);
  EXPECT_EQ(r.fighter_count, 50);
}

INSTANTIATE_TEST_SUITE_P(Passwords, UnmaskTest, ::testing::Values("secret", "none"));

// --- The Chameleon engagement ---

struct EngageCase {
  const char* name;
  float fuel;
  std::string keys;  // the answer to the check, when it is offered
  float ship;
  float group;
};

class ChameleonTest : public StationTest, public ::testing::WithParamInterface<EngageCase> {};

// Stationing where another player's Chameleons wait (the check declined or
// not affordable) starts the fight at once, at 3 in 4 against the ship; the
// group is unmasked for good, and cleared once destroyed. With no fighters
// aboard the fight has no exchanges. Both records hold the outcome.
TEST_P(ChameleonTest, EngagesTheShipAndIsUnmasked) {
  const EngageCase& c = GetParam();
  Group(1, kOwner, c.group, "cham", 2);
  SetFuel(c.fuel);
  SetFighters(c.ship);
  w.Type(c.keys);
  const uint64_t seed = c.ship > 0 ? SeedTellingChameleonOdds(c.ship, c.group) : 1;
  const auto [a, b] = Fight(seed, c.ship, c.group, 0.75f);
  const Lines check = c.fuel >= 2000 ? Lines{kVerify + "n"} : Lines{};
  EXPECT_EQ(Station(seed), Cat({check,
                                {"Your ship is engaged by " + N(c.group) + " Chameleon Fighters!",
                                 "You lost " + N(c.ship - a) + " fighters", "The enemy lost " + N(c.group - b) + " fighters",
                                 kMainPrompt}}));
  EXPECT_EQ(game.ReadPlayer(kSlot).fighters, a);
  const store::SectorRecord r = game.ReadSector(1);
  if (b > 0) {
    EXPECT_EQ(r.fighter_count, b);
    EXPECT_EQ(r.fighter_owner, kOwner);
    EXPECT_EQ(r.fighter_password, "cham        ");
    EXPECT_EQ(r.attack_pattern, 0);
  } else {
    ExpectNoGroup(r);
  }
}

INSTANTIATE_TEST_SUITE_P(Engagements, ChameleonTest,
                         ::testing::Values(EngageCase{"CheckDeclined", 50000, "n\r", 100, 50},
                                           EngageCase{"TooLittleFuel", 1999, "", 100, 50},
                                           EngageCase{"NoFightersAboard", 1999, "", 0, 50},
                                           EngageCase{"GroupDestroyed", 1999, "", 100, 4}),
                         [](const ::testing::TestParamInfo<EngageCase>& info) { return std::string(info.param.name); });

// --- The station questions ---

struct StationCase {
  const char* name;
  std::vector<std::string> keys;  // the count, the patterns, the password
  Lines asks;                     // the window lines of the questions, with the echoes
  float count;
  int16_t owner;
  std::string password;
  int16_t pattern;
  float ship_after;
};

class StationQuestionsTest : public StationTest, public ::testing::WithParamInterface<StationCase> {};

// The count is kept as typed, fraction and all; 0 asks nothing more and
// leaves no group; the pattern is asked until the answer names one; a
// password is cut to 12 characters, and one starting with a blank is none.
TEST_P(StationQuestionsTest, StationsTheGroup) {
  const StationCase& c = GetParam();
  for (const std::string& k : c.keys) w.Type(k + "\r");
  EXPECT_EQ(Station(), Cat({c.asks, {N(c.count) + " fighters stationed.", kMainPrompt}}));
  EXPECT_EQ(game.ReadPlayer(kSlot).fighters, c.ship_after);
  const store::SectorRecord r = game.ReadSector(1);
  EXPECT_EQ(r.fighter_count, c.count);
  EXPECT_EQ(r.fighter_owner, c.owner);
  EXPECT_EQ(r.fighter_password, c.password);
  EXPECT_EQ(r.attack_pattern, c.pattern);
}

INSTANTIATE_TEST_SUITE_P(
    Questions, StationQuestionsTest,
    ::testing::Values(
        StationCase{"Zero", {"0"}, {StationAsk(100) + "0"}, 0, 0, kNone, 0, 100},
        StationCase{"NotANumberIsZero", {"lots"}, {StationAsk(100) + "lots"}, 0, 0, kNone, 0, 100},
        StationCase{"Fraction",
                    {"2.5", "n", "gate"},
                    {StationAsk(100) + "2.5", kPatternAsk + "n", kPasswordAsk + "gate"},
                    2.5f, 1, "gate        ", 0, 97.5f},
        StationCase{"AllOfThem",
                    {"100", "C", "Gate"},
                    {StationAsk(100) + "100", kPatternAsk + "C", kPasswordAsk + "Gate"},
                    100, 1, "Gate        ", 2, 0},
        StationCase{"PatternAskedAgain",
                    {"10", "x", "", "Berserk", ""},
                    {StationAsk(100) + "10", kPatternAsk + "x", kPatternAsk, kPatternAsk + "Berserk", kPasswordAsk},
                    10, 1, kNone, 1, 90},
        StationCase{"PasswordStartingWithABlank",
                    {"10", "b", " secret"},
                    {StationAsk(100) + "10", kPatternAsk + "b", kPasswordAsk + " secret"},
                    10, 1, kNone, 1, 90},
        StationCase{"LongPasswordCut",
                    {"10", "c", "abcdefghijklmnop"},
                    {StationAsk(100) + "10", kPatternAsk + "c", kPasswordAsk + "abcdefghijklmnop"},
                    10, 1, "abcdefghijkl", 2, 90}),
    [](const ::testing::TestParamInfo<StationCase>& info) { return std::string(info.param.name); });

// Another node stations a group while the caller answers the questions: the
// caller is refused as if the group had been there, gets the fighters back
// aboard, and the other player's group stays as it is.
TEST_F(StationTest, AGroupStationedMeanwhileByAnotherNodeIsKept) {
  Reload();
  Group(1, kOwner, 20, "theirs");
  w.Type("10\r").Type("n\r").Type("mine\r");
  EXPECT_EQ(PlayLines({game::StationFighters}, 1),
            (Lines{StationAsk(100) + "10", kPatternAsk + "n", kPasswordAsk + "mine", kAlready, kMainPrompt}));
  EXPECT_EQ(game.ReadPlayer(kSlot).fighters, 100);
  const store::SectorRecord r = game.ReadSector(1);
  EXPECT_EQ(r.fighter_owner, kOwner);
  EXPECT_EQ(r.fighter_count, 20);
  EXPECT_EQ(r.fighter_password, "theirs      ");
}

// A group left with a fraction of a fighter is no group: it is cleared, count
// and all, so no check is offered for it later.
TEST_F(StationTest, AFractionOfAGroupIsCleared) {
  Group(1, kOwner, 0.5f, "theirs");
  Reload();
  game::ClearEmptyGroup();
  EXPECT_EQ(game::fighter_count, 0);
  EXPECT_EQ(game::fighter_owner, 0);
}

// The fraction left aboard after stationing 2.5 goes at the next unpacking.
TEST_F(StationTest, FractionAboardIsDroppedWhenUnpacked) {
  w.Type("2.5\r").Type("n\r").Type("\r");
  Station();
  Reload();
  EXPECT_EQ(game::fighters, 97);
}

class OutOfRangeTest : public StationTest, public ::testing::WithParamInterface<std::string> {};

// A count below 0 or above the fighters aboard is refused and the command
// starts again; nothing changes.
TEST_P(OutOfRangeTest, CountRefusedAndTheCommandStartsAgain) {
  const std::string& typed = GetParam();
  w.Type(typed + "\r");
  EXPECT_EQ(Station(), (Lines{StationAsk(100) + typed, "I don't think so..", StationAsk(100)}));
  EXPECT_EQ(game.ReadPlayer(kSlot).fighters, 100);
  ExpectNoGroup(game.ReadSector(1));
}

INSTANTIATE_TEST_SUITE_P(Counts, OutOfRangeTest, ::testing::Values("101", "-1", "100.5"));

// --- The fighter report ---

// The caller's own groups and every player's Chameleon groups, in sector
// order with their passwords as stored, a pause after each; another player's
// Normal and Berserker groups are not listed.
TEST_F(StationTest, ReportListsOwnGroupsAndEveryChameleonGroup) {
  game.AddPlayer(3, "Third Player", "Third Ship");
  Group(2, kSlot, 40, "alpha");
  Group(3, kOwner, 60, "hidden");
  Group(5, kOwner, 25, "cham", 2);
  Group(6, 3, 7, "none", 2);
  Group(8, kOwner, 9, "bers", 1);
  Group(10, kSlot, 12.5f, "omega", 1);
  w.Type("\r").Type("\r").Type("\r").Type("\r");
  const Lines lines = PlayFrom({game::ReportFighters});
  EXPECT_EQ(lines, (Lines{"Scanning for fighters...",
                          " 40 fighters report from sector  2  password: alpha       ", kHitReturn,
                          " 25 fighters report from sector  5  password: cham        ", kHitReturn,
                          " 7 fighters report from sector  6  password: none        ", kHitReturn,
                          " 12.5 fighters report from sector  10  password: omega       ", kHitReturn, " ",
                          kMainPrompt}));
}

TEST_F(StationTest, ReportWithNothingToReport) {
  Group(3, kOwner, 60, "hidden");
  EXPECT_EQ(PlayFrom({game::ReportFighters}),
            (Lines{"Scanning for fighters...", "No fighters reported..", " ", kMainPrompt}));
}

// F and R are the main menu's.
TEST_F(StationTest, MainMenuKeys) {
  Group(2, kSlot, 40, "alpha");
  w.Type("r\r").Type("\r").Type("F\r");
  EXPECT_EQ(PlayFrom({game::MainPrompt}),
            (Lines{kMainPrompt + "r", "Scanning for fighters...",
                   " 40 fighters report from sector  2  password: alpha       ", kHitReturn, " ", kMainPrompt + "F",
                   StationAsk(100)}));
}

// --- Two nodes: a group stationed by one caller, met by another ---

// One node: kx50 COM1 in the game folder for caller (written to kx.def just
// before the start), its caller's line a pseudo-terminal of its own.
class Node : public PtyNode {
 public:
  Node(const GameFolder& game, const std::string& caller) : PtyNode(KX50_PATH, game.path(), caller) {}
};

class TwoNodes : public ::testing::Test {
 protected:
  // A node of caller, signed on as far as the prompt.
  std::unique_ptr<Node> AtPrompt(const std::string& caller) {
    auto node = std::make_unique<Node>(game_, caller);
    EXPECT_TRUE(node->WaitFor("Hit <RETURN> to continue...")) << node->received();
    EXPECT_TRUE(node->Answer("\r", "Option (H=help)? ")) << node->received();
    return node;
  }
  GameFolder game_;
};

// A stations a group with a password in sector 2 and plays on; B, on another
// node, moves in and is challenged in A's name; A's password lets B pass. A
// then quits, and a Chameleon group A leaves in sector 3 lets B in without a
// word, shows as B's own, is in B's report and fights B's ship when B tries
// to station there.
TEST_F(TwoNodes, GroupStationedOnOneNodeMeetsAnotherNodesShip) {
  game_.AddPlayer(1, "Alpha", "Alpha Ship");
  game_.AddPlayer(2, "Bravo", "Bravo Ship");
  auto a = AtPrompt("Alpha");
  auto b = AtPrompt("Bravo");
  ASSERT_TRUE(a->Answer("m\r", "Move to? ")) << a->received();
  ASSERT_TRUE(a->Answer("2\r", "Option (H=help)? ")) << a->received();
  ASSERT_TRUE(a->Answer("f\r", "# to leave in this sector? ")) << a->received();
  ASSERT_TRUE(a->Answer("30\r", "(N/b/c)? ")) << a->received();
  ASSERT_TRUE(a->Answer("n\r", "Password (space for none)? ")) << a->received();
  ASSERT_TRUE(a->Answer("gate\r", " 30 fighters stationed.")) << a->received();
  ASSERT_TRUE(a->WaitFor("Option (H=help)? ")) << a->received();
  EXPECT_EQ(game_.ReadSector(2).fighter_count, 30);
  EXPECT_EQ(game_.ReadPlayer(1).fighters, 70);

  ASSERT_TRUE(b->Answer("m\r", "Move to? ")) << b->received();
  ASSERT_TRUE(b->Answer("2\r", "There are  30 fighters here.. they are attached to ")) << b->received();
  ASSERT_TRUE(b->WaitFor("Alpha Ship" + std::string(14, ' ') + " (Alpha" + std::string(19, ' ') + ")"))
      << b->received();
  ASSERT_TRUE(b->WaitFor(kChoice)) << b->received();
  ASSERT_TRUE(b->Answer("p\r", "password? ")) << b->received();
  ASSERT_TRUE(b->Answer("gate\r", "Password acknowledged... proceed...")) << b->received();
  ASSERT_TRUE(b->WaitFor("Option (H=help)? ")) << b->received();

  // A's Chameleons in sector 3 (2 leads back to 1, 1 to 3).
  ASSERT_TRUE(a->Answer("m\r", "Move to? ")) << a->received();
  ASSERT_TRUE(a->Answer("1\r", "Option (H=help)? ")) << a->received();
  ASSERT_TRUE(a->Answer("m\r", "Move to? ")) << a->received();
  ASSERT_TRUE(a->Answer("3\r", "Option (H=help)? ")) << a->received();
  ASSERT_TRUE(a->Answer("f\r", "# to leave in this sector? ")) << a->received();
  ASSERT_TRUE(a->Answer("20\r", "(N/b/c)? ")) << a->received();
  ASSERT_TRUE(a->Answer("c\r", "Password (space for none)? ")) << a->received();
  ASSERT_TRUE(a->Answer("mask\r", "Option (H=help)? ")) << a->received();
  EXPECT_EQ(a->Quit(), 0);

  ASSERT_TRUE(b->Answer("m\r", "Move to? ")) << b->received();
  ASSERT_TRUE(b->Answer("1\r", "Option (H=help)? ")) << b->received();
  ASSERT_TRUE(b->Answer("m\r", "Move to? ")) << b->received();
  ASSERT_TRUE(b->Answer("3\r", " 20 fighters (yours)")) << b->received();
  ASSERT_TRUE(b->WaitFor("Option (H=help)? ")) << b->received();
  EXPECT_EQ(b->received().find("attached to ", b->received().rfind("Move to? ")), std::string::npos)
      << "Chameleons never challenge";
  ASSERT_TRUE(b->Answer("r\r", " 20 fighters report from sector  3  password: mask        ")) << b->received();
  ASSERT_TRUE(b->Answer("\r", "Option (H=help)? ")) << b->received();
  ASSERT_TRUE(b->Answer("f\r", "(y/N)")) << b->received();
  ASSERT_TRUE(b->Answer("n\r", "Your ship is engaged by  20 Chameleon Fighters!")) << b->received();
  ASSERT_TRUE(b->WaitFor("Option (H=help)? ")) << b->received();
  const store::SectorRecord three = game_.ReadSector(3);
  EXPECT_EQ(three.attack_pattern, 0) << "unmasked";
  EXPECT_EQ(b->Quit(), 0);
  EXPECT_EQ(ReadFile(game_.File("kx50.ERR")), "");
}

}  // namespace
}  // namespace kx::testing
