// The Attack command: its order of targets, the Imperial Star Cruiser, the
// laser and the fighter attack on another player's ship, the emergency warp,
// the salvage, and what each leaves in players.fil and galmap.fil.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "game/combat.h"
#include "game/record_files.h"
#include "store/record_file.h"
#include "tests/combat_fixture.h"

namespace kx::testing {
namespace {

constexpr int kWhite = 7;
constexpr int kYellow = 3;

const std::string kMainPrompt = "Option (H=help)? ";
const std::string kHitReturn = "Hit <RETURN> to continue...";
const std::string kChoiceAsk = "Attack ship with fighters or Laser Cannon  (F/c)? ";
const std::string kGone = "That ship is no longer here..";
const std::string kOffer = "Victim Ship (Victim Player) with  100 defensive units (y/n)? ";

std::string ShipAsk(double fighters) {
  return "Fighters available: " + N(fighters) + "    No. of fighters you will attack with? ";
}
std::string FuelAsk(double fuel) { return "Fuel: " + N(fuel) + "  Amount to expend on Laser shot (0 to end attack)? "; }
std::string ShieldLine(double sh) {
  return "You must destroy the " + N(sh) + " units of Shielding before attacking the ship.";
}
std::string ArmorLine(double units) { return "You must destroy the " + N(units) + " units of Armor to destroy the ship."; }
std::string ShotLine(double d, double of) { return N(d) + " units out of " + N(of) + " were destroyed.."; }
std::string CruiserPause(double escort) {
  return "Imperial Star Cruiser 'Armageddon' is here with " + N(escort) + " fighters.";
}

// The raw bytes of a player record.
std::array<uint8_t, 128> RawPlayer(const GameFolder& game, int slot) {
  store::RecordFile f = store::RecordFile::Open("players.fil", 128, store::Access::kReadOnly, game.folder());
  std::array<uint8_t, 128> bytes;
  f.Read(slot, bytes);
  return bytes;
}

// --- The order of the targets ---

struct OrderCase {
  const char* name;
  bool rebel_here;          // the caller's cruiser is in the sector
  int16_t group_owner;      // sector fighters' owner (0 with count 0: none)
  float group_count;
  int16_t pattern;
  float caller_fighters;
  bool other_ship;          // the victim is listed here
  Lines expected;           // the window lines up to the first question or the prompt
};

class AttackOrderTest : public CombatTest, public ::testing::WithParamInterface<OrderCase> {};

// The cruiser comes first, then another player's sector fighters (a
// Chameleon group too; the caller's own are no target), then the ships; a
// ship without fighters attacks nothing.
TEST_P(AttackOrderTest, GoesToTheFirstTargetInItsOrder) {
  const OrderCase& c = GetParam();
  if (c.group_count > 0) Group(1, c.group_count, "none", c.pattern, c.group_owner);
  if (!c.other_ship) MoveShip(kVictim, 5);
  EditPlayer(kSlot, [&](store::PlayerRecord& p) {
    p.fighters = c.caller_fighters;
    if (c.rebel_here) {
      p.rebel_strength = 5;
      p.imperial_berserkers = 7;
      p.cruiser_sector = 1;
    }
  });
  const Lines lines = PlayFrom({game::AttackCommand});
  ASSERT_GE(lines.size(), c.expected.size());
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<long>(c.expected.size())), c.expected);
  EXPECT_EQ(game.ReadPlayer(kSlot).fighters, c.caller_fighters) << "nothing fought";
}

const Lines kList = {"Players you can attack:", kOffer};

INSTANTIATE_TEST_SUITE_P(
    Targets, AttackOrderTest,
    ::testing::Values(
        OrderCase{"CruiserBeforeFightersAndShips", true, 2, 50, 0, 100, true, {CruiserPause(7)}},
        OrderCase{"ForeignFightersBeforeShips", false, 2, 50, 0, 100, true,
                  {"Fighters available:  100   No. of fighters you will attack with? "}},
        OrderCase{"ForeignChameleonsAreAttacked", false, 3, 50, 2, 100, true,
                  {"Fighters available:  100   No. of fighters you will attack with? "}},
        OrderCase{"OwnFightersAreNoTarget", false, 1, 50, 0, 100, true, kList},
        OrderCase{"NoFightersNoAttack", false, 0, 0, 0, 0, true, {"You have no fighters to attack with!!", kMainPrompt}},
        OrderCase{"AloneInTheSector", false, 0, 0, 0, 100, false,
                  {"Players you can attack:", "No other players to attack...", kMainPrompt}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// Every other ship is offered in the order of its place, names trimmed, with
// its strength as loaded; a "no" goes on to the next, a "yes" attacks that
// one and offers no more.
TEST_F(CombatTest, OffersEachShipInTurnAndAttacksTheOneChosen) {
  game.AddPlayer(3, "Third Player", "Third Ship");
  EditPlayer(3, [](store::PlayerRecord& p) {
    p.fighters = 7;
    p.armor = -20;
  });
  const Lines lines = PlayTyping({game::AttackCommand}, {"n", "Y", "0"});
  EXPECT_EQ(lines, (Lines{"Players you can attack:", kOffer + "n",
                          "Third Ship (Third Player) with -13 defensive units (y/n)? Y", ShipAsk(100) + "0",
                          kMainPrompt}));
  EXPECT_EQ(game.ReadPlayer(3).fighters, 7) << "answering 0 changes nothing";
}

TEST_F(CombatTest, NoToEveryShipEndsTheList) {
  EXPECT_EQ(PlayTyping({game::AttackCommand}, {"x"}),
            (Lines{"Players you can attack:", kOffer + "x", "No other players to attack...", kMainPrompt}));
}

// --- The Imperial Star Cruiser ---

class CruiserTest : public CombatTest {
 protected:
  void Rebel(float escort) {
    EditPlayer(kSlot, [&](store::PlayerRecord& p) {
      p.rebel_strength = 5;
      p.imperial_berserkers = escort;
      p.cruiser_sector = 1;
    });
  }
};

// With no escort left one won exchange destroys the cruiser: the loss is
// reported as 1 unit, the victory lines come in White but the KA-BLAMM line
// in the default colour, the bonus is paid and the rebel is loyal again, and
// the panel no longer shows the cruiser.
TEST_F(CruiserTest, NoEscortOneWonExchangeWinsTheRebellion) {
  Rebel(0);
  const uint64_t seed = SeedWith([](Draws& d) { return d.Next() >= 0.5f; });
  const Lines lines = PlayTyping({game::AttackCruiser}, {"", "10", "", ""}, seed);
  // The last fight's lines have a pause before the victory's, which would
  // not fit the message window with them.
  EXPECT_EQ(lines, (Lines{CruiserPause(0), ShipAsk(100) + "10", "You lost  0 fighters", "The enemy lost  1 units",
                          kHitReturn, " ",
                          " KA-BLAMM!!!!!", " ", "Imperial Star Cruiser destroyed...  You have defeated the Empire!",
                          "You have received a bonus of 10 million gAu.", kHitReturn, kMainPrompt}));
  const int kablamm = CallerRowOf(" KA-BLAMM!!!!!");
  ASSERT_NE(kablamm, 0);
  EXPECT_EQ(w.caller.ColourAt(kablamm, 2), kYellow);
  for (const char* white : {"Imperial Star Cruiser destroyed...  You have defeated the Empire!",
                            "You have received a bonus of 10 million gAu."}) {
    ASSERT_NE(CallerRowOf(white), 0) << white;
    EXPECT_EQ(w.caller.ColourAt(CallerRowOf(white), 1), kWhite) << white;
  }
  EXPECT_EQ(Count(w.caller.bytes, "Imperial Star Cruiser 'Armageddon' with"), 0) << "the panel's cruiser line is gone";
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.gold, 5100 + 10000000.0f);
  EXPECT_EQ(p.rebel_strength, 0);
  EXPECT_EQ(p.imperial_berserkers, 0);
  EXPECT_EQ(p.cruiser_sector, 0);
  EXPECT_EQ(p.fighters, 100);
}

// A fight that leaves escorts asks again from the pause line (as does a count
// above the fighters on board); each fight is on file before the next
// question; 0 ends the attack.
TEST_F(CruiserTest, EscortsLeftAskAgainUntilTheCallerStops) {
  Rebel(40);
  const uint64_t seed = 5;
  Draws d(seed);
  const auto [a, b] = d.Fight(10, 40, 0.5f, 0, -1);
  ASSERT_EQ(a, 0);
  const Lines lines = PlayTyping({game::AttackCruiser}, {"", "101", "", "10", "", "0"}, seed);
  EXPECT_EQ(lines, (Lines{CruiserPause(40), ShipAsk(100) + "101", CruiserPause(40), ShipAsk(100) + "10",
                          "You lost  10 fighters", "The enemy lost " + N(40 - b) + " units", CruiserPause(b),
                          ShipAsk(90) + "0", "Imperial Star Cruiser 'Armageddon' with " + N(b) + " Imperial Berserkers.",
                          kMainPrompt}));
  const store::PlayerRecord p = game.ReadPlayer(kSlot);
  EXPECT_EQ(p.fighters, 90);
  EXPECT_EQ(p.imperial_berserkers, b);
  EXPECT_EQ(p.cruiser_sector, 1);
  EXPECT_EQ(p.gold, 5100);
}

// --- The laser ---

class LaserTest : public CombatTest {
 protected:
  void Arm(int16_t laser_class, float fuel = 50000) {
    EditPlayer(kSlot, [&](store::PlayerRecord& p) {
      p.equipment(7) = laser_class;
      p.fuel = fuel;
    });
  }
  void Defend(float shield, float armor, float fighters = 100) {
    EditPlayer(kVictim, [&](store::PlayerRecord& p) {
      p.laser_shield = shield;
      p.armor = armor;
      p.fighters = fighters;
    });
  }
};

struct ShotCase {
  int16_t laser_class;
  std::string amount;
  float spent;       // the amount as typed
  float destroyed;   // units
};

class LaserShotTest : public LaserTest, public ::testing::WithParamInterface<ShotCase> {};

// A shot destroys one unit of armor for each whole unit cost, INT(INT(10000 /
// class) / 2) grams, it covers; the rest of the amount is spent without
// effect. The fuel is charged in full and on file at once.
TEST_P(LaserShotTest, DestroysOneUnitPerWholeUnitCost) {
  const ShotCase& c = GetParam();
  Arm(c.laser_class);
  Defend(0, 20);
  const Lines lines = AttackVictim({"c", c.amount, "0"});
  EXPECT_EQ(lines, (Lines{kChoiceAsk + "c", ArmorLine(21), FuelAsk(50000) + c.amount, ShotLine(c.destroyed, 21),
                          ArmorLine(21 - c.destroyed), FuelAsk(50000 - c.spent) + "0", kMainPrompt}));
  EXPECT_EQ(game.ReadPlayer(kVictim).armor, 20 - c.destroyed);
  EXPECT_EQ(game.ReadPlayer(kSlot).fuel, 50000 - c.spent);
}

INSTANTIATE_TEST_SUITE_P(Classes, LaserShotTest,
                         ::testing::Values(ShotCase{1, "9999", 9999, 1}, ShotCase{2, "2500", 2500, 1},
                                           ShotCase{3, "4997", 4997, 2}, ShotCase{3, "4998", 4998, 3},
                                           ShotCase{4, "1249.9", 1249.9f, 0}, ShotCase{5, "7500", 7500, 7}),
                         [](const ::testing::TestParamInfo<ShotCase>& info) {
                           return "Class" + std::to_string(info.param.laser_class) + "Index" +
                                  std::to_string(info.index);
                         });

// The shielding goes first, never more than is left of it; the armor phase
// then asks for armor + 1 units and the shot that covers them destroys the
// ship: the salvage (two draws, fuel first) comes aboard, the victim's bytes
// 61-80 start a new empty ship in sector 1 marked with the caller's slot, every
// other byte as it was, and the wreck leaves the sector.
TEST_F(LaserTest, ShieldingFirstThenTheArmorThenTheSalvage) {
  Arm(5);
  Defend(3, 0);
  EditPlayer(kVictim, [](store::PlayerRecord& p) {
    p.fuel = 40000;
    p.gold = 8000;
    p.holds = 77;
    p.kills = 4;
  });
  const std::array<uint8_t, 128> before = RawPlayer(game, kVictim);
  Draws d(9);
  const float fuel_found = std::floor(d.Next() * 40000.0f * 0.25f);
  const float gold_found = std::floor(d.Next() * 8000.0f * 0.25f);
  const Lines lines = AttackVictim({"C", "5000", "1000"}, 9);
  EXPECT_EQ(lines, (Lines{kChoiceAsk + "C", ShieldLine(3), FuelAsk(50000) + "5000", ShotLine(3, 3), ArmorLine(1),
                          FuelAsk(45000) + "1000", ShotLine(1, 1),
                          "You destroyed the enemy ship... scanning for salvage..",
                          "You recover " + N(fuel_found) + " grams of fuel",
                          "You recover " + N(gold_found) + " grams of gold", kMainPrompt}));
  const store::PlayerRecord me = game.ReadPlayer(kSlot);
  EXPECT_EQ(me.fuel, 44000 + fuel_found);
  EXPECT_EQ(me.gold, 5100 + gold_found);
  EXPECT_EQ(me.kills, 1);
  const std::array<uint8_t, 128> after = RawPlayer(game, kVictim);
  EXPECT_TRUE(std::equal(after.begin(), after.begin() + 60, before.begin())) << "bytes 1-60 kept";
  EXPECT_TRUE(std::equal(after.begin() + 80, after.begin() + 94, before.begin() + 80)) << "bytes 81-94 kept";
  EXPECT_TRUE(std::equal(after.begin() + 98, after.end(), before.begin() + 98)) << "bytes 99-128 kept";
  const store::PlayerRecord victim = game.ReadPlayer(kVictim);
  EXPECT_EQ(victim.ship_class, 1);
  EXPECT_EQ(victim.sector, 1);
  EXPECT_EQ(victim.fuel, 0);
  EXPECT_EQ(victim.gold, 0);
  EXPECT_EQ(victim.fighters, -kSlot);
  EXPECT_EQ(victim.armor, 0);
  EXPECT_EQ(victim.laser_shield, 0) << "shot away";
  EXPECT_EQ(ListedTimes(game.ReadSector(1), kVictim), 0);
  EXPECT_EQ(ListedTimes(game.ReadSector(1), kSlot), 1);
}

struct ArmorCase {
  const char* name;
  float armor;
  std::string amount;
  float units;      // what the armor message asks for
  float destroyed;  // what the shot reports
};

class ArmorPhaseTest : public LaserTest, public ::testing::WithParamInterface<ArmorCase> {};

// Without shielding and armor one unit cost destroys the ship; a damaged ship
// (armor below 0) falls to the first shot at the armor whatever it destroys.
TEST_P(ArmorPhaseTest, TheShipFalls) {
  const ArmorCase& c = GetParam();
  Arm(5);
  Defend(0, c.armor);
  const Lines lines = AttackVictim({"c", c.amount});
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 5),
            (Lines{kChoiceAsk + "c", ArmorLine(c.units), FuelAsk(50000) + c.amount, ShotLine(c.destroyed, c.units),
                   "You destroyed the enemy ship... scanning for salvage.."}));
  EXPECT_EQ(game.ReadPlayer(kVictim).fighters, -kSlot);
}

INSTANTIATE_TEST_SUITE_P(Ships, ArmorPhaseTest,
                         ::testing::Values(ArmorCase{"Bare", 0, "1000", 1, 1},
                                           ArmorCase{"DamagedTinyShot", -500, "1", -499, -499}),
                         [](const ::testing::TestParamInfo<ArmorCase>& info) { return std::string(info.param.name); });

// Amounts above the fuel on board repeat the shot's question; below 1 the
// attack ends with nothing spent; without a laser cannon the choice is not
// asked.
TEST_F(LaserTest, AmountsAboveTheFuelAreAskedAgainAndBelowOneEnd) {
  Arm(5, 3000);
  Defend(2, 0);
  const Lines lines = AttackVictim({"c", "3001", "0.5"});
  EXPECT_EQ(lines, (Lines{kChoiceAsk + "c", ShieldLine(2), FuelAsk(3000) + "3001", ShieldLine(2),
                          FuelAsk(3000) + "0.5", kMainPrompt}));
  EXPECT_EQ(game.ReadPlayer(kSlot).fuel, 3000);
  EXPECT_EQ(game.ReadPlayer(kVictim).laser_shield, 2);
}

// A hang-up at the question after a shot loses nothing of it: the shot's
// fuel and the shielding it destroyed are on file.
TEST_F(LaserTest, AHangUpBetweenTwoShotsLosesNothingFired) {
  Arm(5);
  Defend(10, 5);
  AttackVictim({"c", "4000"});
  EXPECT_EQ(Count(w.caller.bytes, ShotLine(4, 10)), 1);
  EXPECT_EQ(game.ReadPlayer(kSlot).fuel, 46000);
  const store::PlayerRecord victim = game.ReadPlayer(kVictim);
  EXPECT_EQ(victim.laser_shield, 6);
  EXPECT_EQ(victim.armor, 5);
}

// The laser does not trigger the defender's emergency warp.
TEST_F(LaserTest, AnArmedEmergencyWarpDoesNotEscapeTheLaser) {
  Arm(5);
  Defend(0, 10);
  EditPlayer(kVictim, [](store::PlayerRecord& p) { p.equipment(4) = -2; });
  const Lines lines = AttackVictim({"c", "3000", "0"});
  EXPECT_EQ(Count(w.caller.bytes, "Emergency warp"), 0);
  EXPECT_EQ(lines[3], ShotLine(3, 11));
  const store::PlayerRecord victim = game.ReadPlayer(kVictim);
  EXPECT_EQ(victim.armor, 7);
  EXPECT_EQ(victim.sector, 1);
  EXPECT_EQ(victim.equipment(4), -2);
}

// --- Fighters ---

// A seed whose fight of n against strength at odds p ends with the defender at b.
uint64_t SeedEndingAt(float n, float strength, float p, float b) {
  return SeedWith([&](Draws& d) { return d.Fight(n, strength, p, 0, -1).second == b; });
}

// Against strength 0 the ship falls at the first won exchange; it survives
// only when all 10 fighters are lost first, and then keeps 0 fighters and 0
// armor.
TEST_F(CombatTest, TenFightersAgainstStrengthZero) {
  EditPlayer(kVictim, [](store::PlayerRecord& p) { p.fighters = 0; });
  const uint64_t win = SeedWith([](Draws& d) { return d.Next() >= 0.5f; });
  Lines lines = PlayTyping({game::AttackCommand}, {"y", "10"}, win);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(Lines(lines.begin() + 1, lines.begin() + 6),
            (Lines{"Victim Ship (Victim Player) with  0 defensive units (y/n)? y", ShipAsk(100) + "10",
                   "You lost  0 fighters", "The enemy lost  1 units",
                   "You destroyed the enemy ship... scanning for salvage.."}));
  EXPECT_EQ(game.ReadPlayer(kVictim).fighters, -kSlot);
  EXPECT_EQ(game.ReadPlayer(kSlot).fighters, 100);
}

TEST_F(CombatTest, TenFightersAllLostLeaveStrengthZeroAlive) {
  EditPlayer(kVictim, [](store::PlayerRecord& p) { p.fighters = 0; });
  const uint64_t lose = SeedWith([](Draws& d) {
    for (int i = 0; i < 10; ++i) if (d.Next() >= 0.5f) return false;
    return true;
  });
  const Lines lines = PlayTyping({game::AttackCommand}, {"y", "10"}, lose);
  EXPECT_EQ(Lines(lines.begin() + 3, lines.end()),
            (Lines{"You lost  10 fighters", "The enemy lost  0 units", kMainPrompt}));
  const store::PlayerRecord victim = game.ReadPlayer(kVictim);
  EXPECT_EQ(victim.fighters, 0);
  EXPECT_EQ(victim.armor, 0);
  EXPECT_EQ(victim.sector, 1);
  EXPECT_EQ(game.ReadPlayer(kSlot).fighters, 90);
  EXPECT_EQ(ListedTimes(game.ReadSector(1), kVictim), 1);
}

struct WriteBackCase {
  const char* name;
  std::string laser;  // a laser shot first in the same visit ("" = none)
  float armor_now;    // the defender's armor when the fighters strike
  float left;         // what the fight leaves of the strength as loaded (80)
  float fighters;     // the defender's record after the write-back
  float armor;
};

class WriteBackTest : public LaserTest, public ::testing::WithParamInterface<WriteBackCase> {};

// The fight is against the strength as loaded (80: fighters 30, armor 50),
// not refreshed by a laser attack in the same visit; its result comes off the
// defender's fighters first, then its armor, as its record holds them now.
TEST_P(WriteBackTest, LossesComeOffTheFightersFirst) {
  const WriteBackCase& c = GetParam();
  Arm(5);
  Defend(0, 50, 30);
  const uint64_t seed = SeedEndingAt(45, 80, 0.5f, c.left);
  if (!c.laser.empty()) {
    w.Type("y\r").Type("c\r").Type(c.laser + "\r").Type("0\r").Type("a\r");
  }
  w.Type("y\r").Type("f\r").Type("45\r");
  Reload();
  GAME.rnd.Seed(seed);
  // The laser's shots draw nothing: the fight's draws start from the seed.
  const std::size_t from = w.caller.bytes.size();
  Play({game::AttackCommand});
  const Lines lines = WindowLines(w.caller.bytes.substr(from));
  EXPECT_EQ(Count(w.caller.bytes, "Victim Ship (Victim Player) with  80 defensive units (y/n)? "),
            c.laser.empty() ? 1 : 2);
  EXPECT_EQ(Count(w.caller.bytes, "The enemy lost " + N(80 - c.left) + " units"), 1);
  const store::PlayerRecord victim = game.ReadPlayer(kVictim);
  EXPECT_EQ(victim.fighters, c.fighters);
  EXPECT_EQ(victim.armor, c.armor);
  EXPECT_FALSE(lines.empty());
}

INSTANTIATE_TEST_SUITE_P(Fights, WriteBackTest,
                         ::testing::Values(WriteBackCase{"FortyLostOfThirtyAndFifty", "", 50, 40, 0, 40},
                                           WriteBackCase{"FortyFiveLeftAboveTheArmor", "", 50, 55, 5, 50},
                                           WriteBackCase{"AfterTheLaserTheStrengthIsStale", "20000", 30, 60, 30, 30}),
                         [](const ::testing::TestParamInfo<WriteBackCase>& info) {
                           return std::string(info.param.name);
                         });

class HullOddsTest : public CombatTest, public ::testing::WithParamInterface<int16_t> {};

// A Grey hull loses three exchanges in four, an ordinary one one in two:
// 2000 fighters against a strength they cannot break.
TEST_P(HullOddsTest, ShareOfTheExchangesLost) {
  const int16_t hull = GetParam();
  EditPlayer(kVictim, [](store::PlayerRecord& p) { p.fighters = 100000; });
  EditPlayer(kSlot, [&](store::PlayerRecord& p) {
    p.fighters = 2000;
    p.hull_colour = hull;
  });
  const Lines lines = AttackVictim({"2000"}, 77);
  EXPECT_EQ(Count(w.caller.bytes, "You lost  2000 fighters"), 1);
  const double destroyed = 100000.0 - game.ReadPlayer(kVictim).fighters;
  EXPECT_NEAR(2000.0 / (2000.0 + destroyed), hull == 2 ? 0.75 : 0.5, 0.02) << "hull " << hull;
  EXPECT_FALSE(lines.empty());
}

INSTANTIATE_TEST_SUITE_P(Hulls, HullOddsTest, ::testing::Values(int16_t{2}, int16_t{0}));

// A defender whose emergency warp is armed escapes the fighters to a random
// sector: listed there, its record naming it, the warp used up and the drive
// kept; the attacker loses nothing.
TEST_F(CombatTest, AnArmedEmergencyWarpEscapesTheFighters) {
  EditPlayer(kVictim, [](store::PlayerRecord& p) { p.equipment(4) = -3; });
  const uint64_t seed = SeedWith([](Draws& d) { return std::floor(d.Next() * 10 + 1) == 8; });
  const Lines lines = PlayTyping({game::AttackCommand}, {"y", "50"}, seed);
  EXPECT_EQ(lines, (Lines{"Players you can attack:", kOffer + "y", ShipAsk(100) + "50",
                          "Emergency warp initiated by Victim Ship...", kMainPrompt}));
  const store::PlayerRecord victim = game.ReadPlayer(kVictim);
  EXPECT_EQ(victim.sector, 8);
  EXPECT_EQ(victim.equipment(4), 3);
  EXPECT_EQ(victim.fighters, 100);
  EXPECT_EQ(ListedTimes(game.ReadSector(8), kVictim), 1);
  EXPECT_EQ(ListedTimes(game.ReadSector(1), kVictim), 0);
  EXPECT_EQ(game.ReadPlayer(kSlot).fighters, 100);
  EXPECT_EQ(Count(w.caller.bytes, "other ships here"), 0) << "the sector loaded again lists no other ship";
}

// A full sector drawn for the escape is drawn again.
TEST_F(CombatTest, TheEmergencyWarpDrawsAgainPastAFullSector) {
  EditPlayer(kVictim, [](store::PlayerRecord& p) { p.equipment(4) = -1; });
  EditSector(8, [](store::SectorRecord& r) {
    for (int k = 1; k <= 12; ++k) r.occupants(k) = 3;
  });
  const uint64_t seed = SeedWith([](Draws& d) {
    return std::floor(d.Next() * 10 + 1) == 8 && std::floor(d.Next() * 10 + 1) == 4;
  });
  PlayTyping({game::AttackCommand}, {"y", "50"}, seed);
  EXPECT_EQ(game.ReadPlayer(kVictim).sector, 4);
  EXPECT_EQ(ListedTimes(game.ReadSector(4), kVictim), 1);
  EXPECT_EQ(ListedTimes(game.ReadSector(8), kVictim), 0);
}

// --- A target no longer there ---

struct GoneCase {
  const char* name;
  std::string keys;  // after the "yes": the weapon chosen and the count or amount
  std::function<void(store::PlayerRecord&)> since;  // what another node did to the target
};

class TargetGoneTest : public LaserTest, public ::testing::WithParamInterface<GoneCase> {};

// A ship that left the sector or was destroyed since the sector was loaded is
// not fought: one line, nothing changed, the sector loaded again and checked
// anew.
TEST_P(TargetGoneTest, OneLineAndNothingFought) {
  const GoneCase& c = GetParam();
  Arm(5);
  Reload();
  store::PlayerRecord gone = game.ReadPlayer(kVictim);
  w.Type("y\r");
  for (const char k : c.keys) {
    if (k == ' ') continue;
    w.Type(std::string(1, k) + "\r");
  }
  const Lines lines = PlayFrom({game::AttackCommand}, 1, [&] {
    c.since(gone);
    game.WritePlayer(kVictim, gone);
    EditSector(1, [](store::SectorRecord& r) { r.occupants(2) = 0; });
  });
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{kGone, kMainPrompt}));
  EXPECT_EQ(game.ReadPlayer(kVictim), gone);
  const store::PlayerRecord me = game.ReadPlayer(kSlot);
  EXPECT_EQ(me.fighters, 100);
  EXPECT_EQ(me.fuel, 50000);
  EXPECT_EQ(me.kills, 0);
  EXPECT_EQ(Count(w.caller.bytes, "other ships here"), 0) << "the sector loaded again lists no other ship";
}

// A lost ship its sector still lists (a disk failed after the loss was
// saved): the attack finds it gone, and the sector lets its place go.
TEST_F(LaserTest, ALostShipStillListedLetsItsPlaceGoWhenAttacked) {
  Arm(5);
  EditPlayer(kVictim, [](store::PlayerRecord& p) { p.fighters = -20011; });
  Reload();
  w.Type("y\r").Type("f\r").Type("5\r");
  const Lines lines = PlayFrom({game::AttackCommand}, 1, [] {});
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{kGone, kMainPrompt}));
  for (int k = 1; k <= 12; ++k) EXPECT_NE(game.ReadSector(1).occupants(k), kVictim) << "place " << k;
  EXPECT_EQ(game.ReadPlayer(kVictim).fighters, -20011);
  EXPECT_EQ(game.ReadPlayer(kSlot).fighters, 100);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, TargetGoneTest,
    ::testing::Values(GoneCase{"MovedBeforeTheFighters", "f 5", [](store::PlayerRecord& p) { p.sector = 3; }},
                      GoneCase{"DestroyedBeforeTheFighters", "f 5", [](store::PlayerRecord& p) { p.fighters = -4; }},
                      GoneCase{"MovedBeforeTheLaser", "c", [](store::PlayerRecord& p) { p.sector = 3; }},
                      GoneCase{"FreedBeforeTheLaser", "c", [](store::PlayerRecord& p) { p.player_name[0] = '*'; }}),
    [](const ::testing::TestParamInfo<GoneCase>& info) { return std::string(info.param.name); });

// A target destroyed by another node between two laser shots is not shot
// again: the shot is not fired (no fuel spent) and the record stays the
// other node's.
TEST_F(LaserTest, ATargetDestroyedBetweenTwoShotsIsNotShotAgain) {
  Arm(5);
  Defend(10, 5);
  Reload();
  w.Type("y\r").Type("c\r").Type("1000\r");
  GAME.rnd.Seed(1);
  // The second shot's amount arrives after another node destroyed the target.
  w.Add({Event::kType, "2000\r", {}, 0});
  w.HangUp();
  // Play the first shot by hand, then destroy the target, then the second.
  game::Step next = game::AttackCommand();
  next = next.run();  // the choice of the laser
  next = next.run();  // the laser attack starts
  next = next.run();  // the first shot
  store::PlayerRecord victim = game.ReadPlayer(kVictim);
  EXPECT_EQ(victim.laser_shield, 9);
  victim.fighters = -4;
  game.WritePlayer(kVictim, victim);
  game::RunSteps(next);
  EXPECT_EQ(Count(w.caller.bytes, kGone), 1);
  EXPECT_EQ(game.ReadPlayer(kVictim), victim);
  EXPECT_EQ(game.ReadPlayer(kSlot).fuel, 49000);
}

}  // namespace
}  // namespace kx::testing
