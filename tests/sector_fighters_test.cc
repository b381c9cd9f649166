// The encounter with another player's sector fighters: the challenge and its
// five answers, the Berserkers' own attacks, and what each fight leaves in
// players.fil and galmap.fil.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/arrival.h"
#include "game/sector_fighters.h"
#include "store/numbers.h"
#include "store/random.h"
#include "tests/game_fixture.h"

namespace kx::testing {
namespace {

using Lines = std::vector<std::string>;

constexpr int kOwner = 2;  // the player whose fighters challenge the caller
// The destroyed marker of a ship lost today in the 5-slot test galaxy.
constexpr float kLostToday = -(GameFolder::kPlayers + 20001);

const std::string kChoice = "A)ttack  R)etreat  C)ommandeer  P)assword  S)elf-destruct? ";
const std::string kCommandeerAsk = "No. of fighters you will attempt commandeer with? ";
const std::string kPasswordAsk = "Fighter password must match exactly... password? ";
const std::string kMainPrompt = "Option (H=help)? ";
const std::string kHitReturn = "Hit <RETURN> to continue...";
// The owner's ship and player names as their record holds them, 24 characters each.
const std::string kOwnerLine =
    "Owner Ship" + std::string(14, ' ') + " (" + "Fighter Owner" + std::string(11, ' ') + ")";

std::string N(double x) { return NumText(x); }

std::string AttackAsk(double fighters) {
  return "Fighters available: " + N(fighters) + "   No. of fighters you will attack with? ";
}

// The three lines of the challenge.
Lines Challenge(double count) {
  return {" ", "There are " + N(count) + " fighters here.. they are attached to ", kOwnerLine};
}

Lines Cat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The game's draws replayed with a copy of its generator, for predicting fights.
struct Draws {
  explicit Draws(uint64_t seed) : rnd(seed) {}
  double Next() { return rnd.Rnd(); }
  // The exchange loop: a unit of side a for a draw below p, of side b otherwise.
  std::pair<double, double> Fight(double a, double b, float p, double a_stop, double b_stop) {
    while (a > a_stop && b > b_stop) {
      if (static_cast<float>(Next()) < p) {
        a -= 1;
      } else {
        b -= 1;
      }
    }
    return {a, b};
  }
  Random rnd;
};

// The first seed whose fight of a against b comes out differently at odds p
// than at the near odds q, so that a fight at the wrong odds shows.
uint64_t SeedTelling(double a, double b, float p, float q) {
  uint64_t seed = 1;
  while (Draws(seed).Fight(a, b, p, 0, 0) == Draws(seed).Fight(a, b, q, 0, 0)) ++seed;
  return seed;
}

void ExpectCleared(const store::SectorRecord& r) {
  EXPECT_EQ(r.fighter_count, 0);
  EXPECT_EQ(r.fighter_owner, 0);
  EXPECT_EQ(r.fighter_password, "none" + std::string(8, ' '));
  EXPECT_EQ(r.attack_pattern, 0);
}

// How often slot is listed in sector s's record.
int Listed(const GameFolder& game, int s, int slot) {
  int n = 0;
  const store::SectorRecord r = game.ReadSector(s);
  for (int k = 1; k <= 12; ++k) n += r.occupants(k) == slot;
  return n;
}

class SectorFightersTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    game.AddPlayer(kOwner, "Fighter Owner", "Owner Ship");
  }
  void EditShip(const std::function<void(store::PlayerRecord&)>& edit) { EditPlayer(kSlot, edit); }
  // Stations count fighters of the owner's in sector s.
  void Group(int s, float count, const std::string& password, int16_t pattern = 0) {
    StationGroup(s, kOwner, count, password, pattern);
  }
  // Moves the caller from sector 1 into sector s, having come from previous.
  void PlaceCaller(int s, int previous) {
    EditSector(1, [](store::SectorRecord& r) {
      for (int k = 1; k <= 12; ++k) if (r.occupants(k) == kSlot) r.occupants(k) = 0;
    });
    EditSector(s, [](store::SectorRecord& r) {
      for (int k = 1; k <= 12; ++k) {
        if (r.occupants(k) == 0) {
          r.occupants(k) = kSlot;
          break;
        }
      }
    });
    EditShip([&](store::PlayerRecord& p) {
      p.sector = static_cast<int16_t>(s);
      p.previous_sector = static_cast<int16_t>(previous);
    });
  }
  // Loads the files into the state, seeds the generator and plays from first
  // to the hang-up; returns the window lines of the play.
  Lines PlayFrom(game::Step first, uint64_t seed = 1) {
    Reload();
    return PlayLines(first, seed);
  }
};

// --- E1: the challenge ---

// The challenge names the owner untrimmed and asks again from its first
// line for every answer that is not one of the five.
TEST_F(SectorFightersTest, ChallengeNamesTheOwnerAndAsksAgainOnUnknownAnswers) {
  Group(1, 50, "secret");
  w.Type("x\r").Type("\r").Type("9\r").Type("Quit\r");
  const Lines lines = PlayFrom({game::ArriveInSector});
  EXPECT_EQ(lines, Cat({Challenge(50), {kChoice + "x"}, Challenge(50), {kChoice}, Challenge(50), {kChoice + "9"},
                        Challenge(50), {kChoice + "Quit"}, Challenge(50), {kChoice}}));
  EXPECT_EQ(game.ReadPlayer(kSlot).fighters, 100);
  EXPECT_EQ(game.ReadSector(1).fighter_count, 50);
}

struct PassCase {
  const char* name;
  int16_t pattern;
  float ship_fighters;
  std::string password;
  bool challenges;
};

class PassOrChallengeTest : public SectorFightersTest, public ::testing::WithParamInterface<PassCase> {};

// A group without a password ("none" first) lets the ship pass to the
// description; Berserkers facing a ship without fighters act like Normal ones.
TEST_P(PassOrChallengeTest, PassesToTheDescriptionOrChallenges) {
  const PassCase& c = GetParam();
  Group(1, 50, c.password, c.pattern);
  EditShip([&](store::PlayerRecord& p) { p.fighters = c.ship_fighters; });
  const Lines lines = PlayFrom({game::MeetSectorFighters});
  if (c.challenges) {
    EXPECT_EQ(lines, Cat({Challenge(50), {kChoice}}));
  } else {
    EXPECT_EQ(lines, Lines{kMainPrompt});
    EXPECT_EQ(w.caller.Row(1).substr(7, 2), " 1") << "the sector is described";
  }
  EXPECT_EQ(game.ReadSector(1).fighter_count, 50);
  EXPECT_EQ(game.ReadPlayer(kSlot).fighters, c.ship_fighters);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, PassOrChallengeTest,
    ::testing::Values(PassCase{"NoPassword", 0, 100, "none", false},
                      PassCase{"NoneFirstFour", 0, 100, "nonesuch", false},
                      PassCase{"CapitalNoneIsAPassword", 0, 100, "None", true},
                      PassCase{"BerserkersWithoutPasswordAndNoFighters", 1, 0, "none", false},
                      PassCase{"BerserkersWithPasswordAndNoFighters", 1, 0, "secret", true}),
    [](const ::testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

// --- E2, E3: the Berserkers ---

struct BerserkerCase {
  const char* name;
  float ship_fighters;
  float berserkers;
  bool armor_fight;  // the Berserkers strip the fighters and go for the armor
};

class BerserkersTest : public SectorFightersTest, public ::testing::WithParamInterface<BerserkerCase> {};

// Berserkers engage a ship with fighters at once, with or without a password;
// when they strip the fighters they attack the armor, and once the armor has
// destroyed them the encounter ends in the description. Both records hold
// the outcome at the next prompt.
TEST_P(BerserkersTest, FightTheFightersThenTheArmor) {
  const BerserkerCase& c = GetParam();
  Group(1, c.berserkers, "secret", 1);
  EditShip([&](store::PlayerRecord& p) { p.fighters = c.ship_fighters; });
  const uint64_t seed = SeedTelling(c.ship_fighters, c.berserkers, 0.6666f, 0.666f);
  Draws draws(seed);
  auto [a, b] = draws.Fight(c.ship_fighters, c.berserkers, 0.6666f, 0, 0);
  Lines expected = {"Your ship is engaged by " + N(c.berserkers) + " Berserker fighters!",
                    "You lost " + N(c.ship_fighters - a) + " fighters",
                    "The enemy lost " + N(c.berserkers - b) + " fighters"};
  double armor = 0;
  ASSERT_EQ(a == 0 && b > 0, c.armor_fight) << "the case takes its road";
  if (c.armor_fight) {
    const auto [x, y] = draws.Fight(0, b, 0.5f, -1000, 0);
    expected = Cat({expected,
                    {kHitReturn, "Berserkers are attacking your mothership...", "You lose " + N(-x) + " Armor points.",
                     "You destroy " + N(b - y) + " Berserkers.", "No fighters available for attack!!"}});
    armor = x;
    b = y;
  }
  ASSERT_EQ(b, 0) << "the case ends with the group destroyed";
  expected.push_back(kMainPrompt);
  if (c.armor_fight) w.Type("\r");

  EXPECT_EQ(PlayFrom({game::MeetSectorFighters}, seed), expected);
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.fighters, a);
  EXPECT_EQ(p.armor, armor);
  ExpectCleared(game.ReadSector(1));
}

INSTANTIATE_TEST_SUITE_P(Fights, BerserkersTest,
                         ::testing::Values(BerserkerCase{"ShipWins", 100, 5, false},
                                           BerserkerCase{"StripTheFightersThenLoseToTheArmor", 3, 40, true}),
                         [](const ::testing::TestParamInfo<BerserkerCase>& info) {
                           return std::string(info.param.name);
                         });

// Armor driven to -1000 destroys the ship: the marker and the fight's
// outcome are on file at the wait for RETURN; the explosion takes up to a
// quarter of the Berserkers left.
TEST_F(SectorFightersTest, BerserkersThatBreakTheArmorDestroyTheShip) {
  Group(1, 3000, "secret", 1);
  EditShip([](store::PlayerRecord& p) { p.fighters = 1; });
  Draws draws(3);
  const auto [a, b] = draws.Fight(1, 3000, 0.6666f, 0, 0);
  ASSERT_EQ(a, 0);
  const auto [x, y] = draws.Fight(0, b, 0.5f, -1000, 0);
  ASSERT_EQ(x, -1000);
  const double left = y - std::floor(draws.Next() * 0.25 * y);

  w.Type("\r");
  EXPECT_EQ(PlayFrom({game::MeetSectorFighters}, 3),
            (Lines{"Your ship is engaged by  3000 Berserker fighters!", "You lost  1 fighters",
                   "The enemy lost " + N(3000 - b) + " fighters", kHitReturn,
                   "Berserkers are attacking your mothership...",
                   "You lose  1000 Armor points.", "You destroy " + N(b - y) + " Berserkers.",
                   "    B  O  O  M   !!!", kHitReturn}));
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.fighters, kLostToday);
  EXPECT_EQ(p.armor, -1000);
  const store::SectorRecord s = game.ReadSector(1);
  EXPECT_EQ(s.fighter_count, left);
  EXPECT_EQ(s.fighter_owner, kOwner);
  EXPECT_EQ(Listed(game, 1, kSlot), 0);
}

// --- E4, E6: the counts typed ---

struct AnswerCase {
  std::string key;     // the choice at the challenge
  std::string answer;  // the count typed
  bool asks_again;     // more than the ship carries: the count is asked again
};

class CountAnswerTest : public SectorFightersTest, public ::testing::WithParamInterface<AnswerCase> {};

// Counts below 1 (fractions dropped, words count 0) go back to the
// challenge; counts above the fighters on board are asked again. Nothing
// changes either way.
TEST_P(CountAnswerTest, RefusedCounts) {
  const AnswerCase& c = GetParam();
  Group(1, 50, "secret");
  w.Type(c.key + "\r").Type(c.answer + "\r");
  const bool attack = c.key == "a" || c.key == "A";
  auto ask = [&](const std::string& typed) {
    return attack ? Lines{AttackAsk(100) + typed} : Lines{"Fighters available:  100", kCommandeerAsk + typed};
  };
  const Lines lines = PlayFrom({game::MeetSectorFighters});
  EXPECT_EQ(lines, Cat({Challenge(50), {kChoice + c.key}, ask(c.answer),
                        c.asks_again ? ask("") : Cat({Challenge(50), {kChoice}})}));
  EXPECT_EQ(game.ReadPlayer(kSlot).fighters, 100);
  EXPECT_EQ(game.ReadSector(1).fighter_count, 50);
}

INSTANTIATE_TEST_SUITE_P(Answers, CountAnswerTest,
                         ::testing::Values(AnswerCase{"a", "0", false}, AnswerCase{"A", "-5", false},
                                           AnswerCase{"a", "abc", false}, AnswerCase{"a", "", false},
                                           AnswerCase{"a", "0.9", false}, AnswerCase{"a", "101", true},
                                           AnswerCase{"c", "0", false}, AnswerCase{"C", "x", false},
                                           AnswerCase{"c", "101", true}));

class NoFightersTest : public SectorFightersTest, public ::testing::WithParamInterface<std::string> {};

// A ship without fighters can neither attack nor commandeer.
TEST_P(NoFightersTest, RefusedBackToTheChallenge) {
  const std::string& key = GetParam();
  Group(1, 50, "secret");
  EditShip([](store::PlayerRecord& p) { p.fighters = 0; });
  w.Type(key + "\r");
  const Lines refusal = key == "a" ? Lines{"No fighters available for attack!!"}
                                   : Lines{" ", "No fighters available for commandeer action!!"};
  EXPECT_EQ(PlayFrom({game::MeetSectorFighters}), Cat({Challenge(50), {kChoice + key}, refusal, Challenge(50),
                                                        {kChoice}}));
}

INSTANTIATE_TEST_SUITE_P(Choices, NoFightersTest, ::testing::Values("a", "c"));

// --- E4: the attack ---

struct AttackCase {
  std::string typed;
  float committed;  // the whole number of the count typed
  float group;
  bool group_left;
};

class AttackTest : public SectorFightersTest, public ::testing::WithParamInterface<AttackCase> {};

// The committed fighters fight the group at even odds; the survivors come
// back aboard. A group left challenges again; a group destroyed is cleared
// and the sector described. Both records hold the outcome at the next prompt.
TEST_P(AttackTest, FightsTheGroupAtEvenOdds) {
  const AttackCase& c = GetParam();
  Group(1, c.group, "secret");
  w.Type("a\r").Type(c.typed + "\r");
  Draws draws(11);
  const auto [a, b] = draws.Fight(c.committed, c.group, 0.5f, 0, 0);
  ASSERT_EQ(b > 0, c.group_left) << "the case takes its road";
  const Lines lines = PlayFrom({game::MeetSectorFighters}, 11);
  EXPECT_EQ(lines, Cat({Challenge(c.group), {kChoice + "a", AttackAsk(100) + c.typed},
                        {"You lost " + N(c.committed - a) + " fighters",
                         "The enemy lost " + N(c.group - b) + " fighters"},
                        c.group_left ? Cat({Challenge(b), {kChoice}}) : Lines{kMainPrompt}}));
  EXPECT_EQ(game.ReadPlayer(kSlot).fighters, 100 - c.committed + a);
  const store::SectorRecord s = game.ReadSector(1);
  if (c.group_left) {
    EXPECT_EQ(s.fighter_count, b);
    EXPECT_EQ(s.fighter_owner, kOwner);
  } else {
    ExpectCleared(s);
  }
}

INSTANTIATE_TEST_SUITE_P(Attacks, AttackTest,
                         ::testing::Values(AttackCase{"5", 5, 50, true}, AttackCase{"60.7", 60, 10, false}));

// --- E5: the retreat ---

class RetreatTest : public SectorFightersTest, public ::testing::WithParamInterface<float> {};

// One fighter stays behind (none when there is none); the ship goes back to
// the sector it came from at no fuel cost and is listed there.
TEST_P(RetreatTest, GoesBackToThePreviousSector) {
  const float fighters = GetParam();
  Group(3, 30, "secret");
  PlaceCaller(3, 1);
  EditShip([&](store::PlayerRecord& p) { p.fighters = fighters; });
  w.Type("R\r");
  EXPECT_EQ(PlayFrom({game::MeetSectorFighters}), Cat({Challenge(30), {kChoice + "R", kMainPrompt}}));
  EXPECT_EQ(w.caller.Row(1).substr(7, 2), " 1") << "sector 1 is described";
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.fighters, fighters > 0 ? fighters - 1 : 0);
  EXPECT_EQ(p.sector, 1);
  EXPECT_EQ(p.previous_sector, 1);
  EXPECT_EQ(p.fuel, 50000);
  EXPECT_EQ(Listed(game, 1, kSlot), 1);
  EXPECT_EQ(Listed(game, 3, kSlot), 0);
  EXPECT_EQ(game.ReadSector(3).fighter_count, 30);
}

INSTANTIATE_TEST_SUITE_P(Fighters, RetreatTest, ::testing::Values(100.0f, 0.0f));

// previous_sector is not changed by a retreat: a second retreat leaves the
// sector and enters it again, and its fighters challenge again.
TEST_F(SectorFightersTest, RetreatingTwiceReentersTheSameSector) {
  Group(3, 30, "secret");
  Group(1, 20, "other");
  PlaceCaller(3, 1);
  w.Type("r\r").Type("r\r");
  EXPECT_EQ(PlayFrom({game::MeetSectorFighters}),
            Cat({Challenge(30), {kChoice + "r"}, Challenge(20), {kChoice + "r"}, Challenge(20), {kChoice}}));
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.fighters, 98);
  EXPECT_EQ(p.sector, 1);
  EXPECT_EQ(p.previous_sector, 1);
  EXPECT_EQ(p.fuel, 50000);
  EXPECT_EQ(Listed(game, 1, kSlot), 1);
  EXPECT_EQ(Listed(game, 3, kSlot), 0);
}

// A retreat into a sector whose 12 places are taken lands in the first free
// place of a random sector (drawn again while full); the ship is listed,
// once, in the sector its record names.
TEST_F(SectorFightersTest, RetreatIntoAFullSectorLandsInARandomSectorWithRoom) {
  Group(3, 30, "secret");
  PlaceCaller(3, 5);
  EditSector(5, [](store::SectorRecord& r) {
    for (int k = 1; k <= 12; ++k) r.occupants(k) = static_cast<int16_t>(2 + k % 4);
  });
  // A seed whose first draw falls on full sector 5 again and whose second
  // lands in a sector without fighters.
  uint64_t seed = 1;
  int landing = 0;
  for (;; ++seed) {
    Draws d(seed);
    if (static_cast<int>(d.Next() * 10 + 1) != 5) continue;
    landing = static_cast<int>(d.Next() * 10 + 1);
    if (landing != 5 && landing != 3) break;
  }
  w.Type("r\r");
  const Lines lines = PlayFrom({game::MeetSectorFighters}, seed);
  EXPECT_EQ(lines, Cat({Challenge(30), {kChoice + "r", kMainPrompt}}));
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.sector, landing);
  EXPECT_EQ(p.previous_sector, 5);
  for (int s = 1; s <= GameFolder::kSectors; ++s) {
    EXPECT_EQ(Listed(game, s, kSlot), s == p.sector ? 1 : 0) << "sector " << s;
  }
  EXPECT_EQ(Listed(game, 5, 0), 0) << "sector 5 stays full";
}

// --- E6: commandeering ---

// Fewer fighters than the group fail at once and fight with the shields
// down; the group left challenges again, with both records on file.
TEST_F(SectorFightersTest, CommandeerWithFewerThanTheGroupFailsIntoTheShieldsDownFight) {
  Group(1, 50, "secret");
  w.Type("c\r").Type("10\r");
  const uint64_t seed = SeedTelling(10, 50, 0.666f, 0.6666f);
  const auto [a, b] = Draws(seed).Fight(10, 50, 0.666f, 0, 0);
  ASSERT_GT(b, 0);
  EXPECT_EQ(PlayFrom({game::MeetSectorFighters}, seed),
            Cat({Challenge(50),
                 {kChoice + "c", "Fighters available:  100", kCommandeerAsk + "10",
                  "Commandeer attempt fails!! Sector fighters attacking with your shields down",
                  "You lost " + N(10 - a) + " fighters", "The enemy lost " + N(50 - b) + " fighters"},
                 Challenge(b),
                 {kChoice}}));
  EXPECT_EQ(game.ReadPlayer(kSlot).fighters, 90 + a);
  EXPECT_EQ(game.ReadSector(1).fighter_count, b);
}

// Committing every fighter and losing them all brings the group down on the
// mothership; the armor destroys it, and the password is asked next, with
// the outcome on file.
TEST_F(SectorFightersTest, LosingEveryFighterBringsTheMothershipFightThenThePassword) {
  Group(1, 200, "secret");
  EditShip([](store::PlayerRecord& p) { p.fighters = 5; });
  w.Type("c\r").Type("5\r").Type("\r");
  Draws draws(9);
  const auto [a, b] = draws.Fight(5, 200, 0.666f, 0, 0);
  ASSERT_EQ(a, 0);
  const auto [x, y] = draws.Fight(0, b, 0.5f, -1000, 0);
  ASSERT_EQ(y, 0);
  EXPECT_EQ(PlayFrom({game::MeetSectorFighters}, 9),
            Cat({Challenge(200),
                 {kChoice + "c", "Fighters available:  5", kCommandeerAsk + "5",
                  "Commandeer attempt fails!! Sector fighters attacking with your shields down",
                  "You lost  5 fighters", "The enemy lost " + N(200 - b) + " fighters", kHitReturn,
                  "Fighters are attacking your mothership...", "You lose " + N(-x) + " Armor points.",
                  "You destroy " + N(b) + " Fighters.", kPasswordAsk}}));
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.fighters, 0);
  EXPECT_EQ(p.armor, x);
  ExpectCleared(game.ReadSector(1));
}

// A successful commandeer adds the group to the ship's fighters; the group
// is cleared and the sector described.
TEST_F(SectorFightersTest, SuccessfulCommandeerAddsTheGroup) {
  Group(1, 40, "secret");
  w.Type("c\r").Type("40\r");
  uint64_t seed = 1;
  while (Draws(seed).Next() < 0.833333) ++seed;  // a draw that lets 40 against 40 succeed
  EXPECT_EQ(PlayFrom({game::MeetSectorFighters}, seed),
            Cat({Challenge(40),
                 {kChoice + "c", "Fighters available:  100", kCommandeerAsk + "40",
                  "Commandeer attempt successful, you now have  40 additional fighters.", kMainPrompt}}));
  EXPECT_EQ(game.ReadPlayer(kSlot).fighters, 140);
  ExpectCleared(game.ReadSector(1));
}

struct OddsCase {
  int committed;
  double success_rate;
};

// Over many seeded attempts against a group of 40: fewer never succeed, as
// many succeed 1 time in 6, twice as many 7 times in 12. Each attempt's one
// draw decides it: it fails while the draw is below 40 / committed x 0.833333.
TEST_F(SectorFightersTest, CommandeerOdds) {
  constexpr int kTries = 2000;
  const OddsCase cases[] = {{39, 0}, {40, 1.0 / 6}, {80, 0.5833}};
  Group(1, 40, "secret");
  Reload();
  for (const OddsCase& c : cases) {
    SCOPED_TRACE(c.committed);
    int successes = 0;
    int unforeseen = 0;
    for (int seed = 1; seed <= kTries; ++seed) {
      game::fighters = 100;
      game::fighter_owner = kOwner;
      game::fighter_count = 40;
      game::fighter_password = store::FixedText("secret", 12);
      GAME.rnd.Seed(static_cast<uint64_t>(seed));
      w.Type(std::to_string(c.committed) + "\r");
      game::CommandeerFighters();
      const bool success = game::fighter_count == 0 && game::fighters == 140;
      successes += success;
      const double draw = Draws(static_cast<uint64_t>(seed)).Next();
      const bool foreseen = c.committed >= 40 && !(draw < 40.0 / c.committed * 0.833333);
      unforeseen += success != foreseen;
    }
    const double sd = std::sqrt(kTries * c.success_rate * (1 - c.success_rate));
    EXPECT_NEAR(successes, kTries * c.success_rate, 5 * sd);
    EXPECT_EQ(unforeseen, 0);
  }
}

// --- E7: the password ---

struct PasswordCase {
  std::string stored;
  std::string typed;
  bool match;
};

class PasswordTest : public SectorFightersTest, public ::testing::WithParamInterface<PasswordCase> {};

// The answer, padded with blanks and cut to 12 characters, must equal the
// stored password exactly; a match lets the ship pass, a mismatch challenges again.
TEST_P(PasswordTest, MatchesTheAnswerPaddedToTwelve) {
  const PasswordCase& c = GetParam();
  Group(1, 50, c.stored);
  w.Type("P\r").Type(c.typed + "\r");
  EXPECT_EQ(PlayFrom({game::MeetSectorFighters}),
            Cat({Challenge(50), {kChoice + "P", kPasswordAsk + c.typed},
                 c.match ? Lines{"Password acknowledged... proceed...", kMainPrompt}
                         : Cat({Challenge(50), {kChoice}})}));
  EXPECT_EQ(game.ReadSector(1).fighter_count, 50);
  EXPECT_EQ(game.ReadPlayer(kSlot).fighters, 100);
}

INSTANTIATE_TEST_SUITE_P(Answers, PasswordTest,
                         ::testing::Values(PasswordCase{"abc", "abc", true}, PasswordCase{"abc", "ABC", false},
                                           PasswordCase{"abc", " abc", false}, PasswordCase{"abc", "abc  ", true},
                                           PasswordCase{"abc", "ab", false},
                                           PasswordCase{"abcdefghijkl", "abcdefghijklmno", true}));

// --- E8: self-destruct ---

class DeclineSelfDestructTest : public SectorFightersTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(DeclineSelfDestructTest, AnythingButYesChallengesAgain) {
  Group(1, 50, "secret");
  w.Type("s\r").Type(GetParam() + "\r");
  EXPECT_EQ(PlayFrom({game::MeetSectorFighters}),
            Cat({Challenge(50),
                 {kChoice + "s", "This option will destroy your ship and all cargo and fuel aboard, plus all",
                  "fighters attached to your ship...", "Are you sure (y/n)? " + GetParam()},
                 Challenge(50),
                 {kChoice}}));
  EXPECT_EQ(game.ReadPlayer(kSlot).fighters, 100);
  EXPECT_EQ(Listed(game, 1, kSlot), 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, DeclineSelfDestructTest, ::testing::Values("n", "", "x"));

// Confirmed, the ship is destroyed: the marker, the lost warp drive and
// cloak and the ship's leaving the list are on file at the wait for RETURN;
// the explosion takes up to a quarter of the group.
TEST_F(SectorFightersTest, ConfirmedSelfDestructDestroysTheShip) {
  Group(1, 100, "secret");
  EditShip([](store::PlayerRecord& p) {
    p.equipment(store::warp_level) = 2;
    p.equipment(store::cloak_state) = 1;
  });
  w.Type("S\r").Type("yes\r");
  const double left = 100 - std::floor(Draws(13).Next() * 0.25 * 100);
  EXPECT_EQ(PlayFrom({game::MeetSectorFighters}, 13),
            Cat({Challenge(100),
                 {kChoice + "S", "This option will destroy your ship and all cargo and fuel aboard, plus all",
                  "fighters attached to your ship...", "Are you sure (y/n)? yes", "Auto-destruct confirmed.... ",
                  "    B  O  O  M   !!!", kHitReturn}}));
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.fighters, kLostToday);
  EXPECT_EQ(p.equipment(store::warp_level), 0);
  EXPECT_EQ(p.equipment(store::cloak_state), 0);
  const store::SectorRecord s = game.ReadSector(1);
  EXPECT_EQ(s.fighter_count, left);
  EXPECT_GE(s.fighter_count, 76);
  EXPECT_EQ(Listed(game, 1, kSlot), 0);
}

}  // namespace
}  // namespace kx::testing
