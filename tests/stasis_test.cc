// Stasis fields and the vampire trap: placing a field (amounts, passwords,
// refusals), opening one as its owner or with the password, disrupting one,
// the Energy Vampire inside (eating some or all, the trap's catch, the Silver
// hull), switching the trap on, and the records on file after each kind of
// write: fuel and gold never exist twice or vanish.
#include "game/stasis_fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "game/menus.h"
#include "store/codec.h"
#include "tests/game_fixture.h"
#include "tests/move_warp_helpers.h"

namespace kx::testing {
namespace {

using game::equipment;
using game::fuel;
using game::gold;
using game::hull_colour;
using game::kStasisGear;
using game::kTrapGear;
using game::trap_on;

// Kept without its trailing blank, since Lines() trims it. An answered prompt is therefore
// expected as kAdvanced + " t", with the blank put back by hand.
const std::string kAdvanced = "Option:?";
// The questions end in a blank and the caller's answer is echoed right behind it, so an answered
// one is expected as kPlaceAsk + "y". One left without an answer must be compared through
// TrimRight, because Lines() cuts its final blank.
const std::string kPlaceAsk = "For 10,000 fuel, do you wish to place a field (y/n)? ";
const std::string kPasswordAsk = "Password for field (must 1-12 characters): ";
const std::string kOpenAsk = "Do you wish to open this field (y/n)? ";
const std::string kAttemptAsk = "Do you wish to attempt the password for this field (y/n)? ";
const std::string kMatchAsk = "Stasis field password must match exactly... password: ";
const std::string kDisruptAsk = "For 200,000 fuel, do you wish to disrupt this field (y/n)? ";
const std::string kOpening = "Opening stasis field... stand by..";
const std::string kDisrupting = "Disrupting stasis field... stand by..";
const std::string kHungry = "There was a very hungry Energy Vampire trapped inside this field!";
const std::string kCaught = "You've just caught an Energy Vampire in your trap!!";
// "Open Sesame" has 11 characters, so one blank fills it to 12. Field() writes the record directly
// and no command pads the text on the way, which is why the blank has to be here already.
const std::string kPassword = "Open Sesame ";  // as stored: 12 characters

// The helpers set up the live game state and the files together, then check the files alone.
// Ship() and Field() run before Play(); a test that wants another node's change writes the sector
// file afterwards without LoadSector(), so that state and file disagree when the command starts.
class StasisTest : public GameTest {
 protected:
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines = WindowLines(w.caller.bytes);
    for (std::string& line : lines) line = TrimRight(line);
    return lines;
  }
  // The ship's gear and stores, on file too.
  void Ship(int16_t stasis_gear, int16_t trap_gear, float grams_fuel, float grams_gold, int16_t hull = 0) {
    // These names are the game's live state, not a record; the command under test works on them
    // directly.
    equipment(kStasisGear) = stasis_gear;
    equipment(kTrapGear) = trap_gear;
    fuel = grams_fuel;
    gold = grams_gold;
    hull_colour = hull;
    // The save comes last so that the file starts out with the same stores. Without it,
    // ExpectShip() and the before-and-after comparisons would measure from the fixture's values.
    game::SavePlayer();
  }
  // A field of slot owner in sector 1, loaded into the sector state.
  void Field(int16_t owner, float grams_fuel, float grams_gold) {
    // The record is read first and written back whole, so the sector's other contents survive and
    // just the four stasis values change.
    store::SectorRecord r = game.ReadSector(1);
    r.stasis_owner = owner;
    r.stasis_fuel = grams_fuel;
    r.stasis_gold = grams_gold;
    r.stasis_password = kPassword;
    game.WriteSector(1, r);
    // Brings the live sector in line with the file. Without it the command would still see the
    // sector as it was loaded before, with no such field.
    game::LoadSector();
  }
  // The field on file is empty, its password kept.
  void ExpectEmptied() {
    const store::SectorRecord r = game.ReadSector(1);
    EXPECT_EQ(r.stasis_owner, 0);
    EXPECT_EQ(r.stasis_fuel, 0);
    EXPECT_EQ(r.stasis_gold, 0);
    EXPECT_EQ(r.stasis_password, kPassword);
  }
  // Reads the file rather than the live state, so a change made in memory and never saved fails
  // here. Exact float comparison works because the amounts are whole or half grams, far below the
  // 16,777,216 up to which a float holds whole numbers exactly.
  void ExpectShip(float grams_fuel, float grams_gold) {
    const store::PlayerRecord p = game.ReadPlayer(kSlot);
    EXPECT_EQ(p.fuel, grams_fuel);
    EXPECT_EQ(p.gold, grams_gold);
  }
};

// --- Placing ---

// A password answer that is empty or begins with a blank is asked again; a
// longer one is cut to 12 characters; amounts outside 0..what the ship holds
// are asked again.
TEST_F(StasisTest, PlacingAFieldTakesThePasswordAndBothAmounts) {
  Ship(1, 0, 50000, 5100);
  // One yes, two password answers that are asked again, then 16 characters, of which 12 are kept.
  w.Type("y\r").Type("\r").Type(" lead\r").Type("abcdefghijklmnop\r");
  // Both sides of the range are tried: -1 and 40001 are refused and 30000.5 is taken as fuel, then
  // 5101 is refused and 100 is taken as gold.
  w.Type("-1\r").Type("40001\r").Type("30000.5\r").Type("5101\r").Type("100\r");
  Play({game::StasisCommand});
  // The maximum is what remains after the charge: 50000 aboard less 10000 for the field leaves
  // 40000. The gold maximum is the full 5100, as the charge is in fuel.
  const std::string fuel_ask = "How much fuel do you wish to place within the field (max  40000)? ";
  const std::string gold_ask = "How much gold do you wish to place within the field (max  5100)? ";
  // A refused password is asked again without a message, while a refused amount first gets "Try
  // again..". The empty answer shows up as the bare question, trimmed.
  EXPECT_EQ(Lines(), (std::vector<std::string>{kPlaceAsk + "y", TrimRight(kPasswordAsk), kPasswordAsk + " lead",
                                               kPasswordAsk + "abcdefghijklmnop", fuel_ask + "-1", "Try again..",
                                               fuel_ask + "40001", "Try again..", fuel_ask + "30000.5", gold_ask + "5101",
                                               "Try again..", gold_ask + "100", "Closing stasis field... stand by..",
                                               kAdvanced}));
  // 50000 - 10000 - 30000.5 = 9999.5 fuel, and 5100 - 100 = 5000 gold. The half gram shows that
  // amounts are not rounded.
  ExpectShip(9999.5f, 5000);
  const store::SectorRecord r = game.ReadSector(1);
  EXPECT_EQ(r.stasis_owner, kSlot);
  EXPECT_EQ(r.stasis_fuel, 30000.5f);
  EXPECT_EQ(r.stasis_gold, 100);
  EXPECT_EQ(r.stasis_password, "abcdefghijkl");
}

TEST_F(StasisTest, AFieldOfNothingMayBePlacedWithTheLastFuel) {
  // Exactly the charge is aboard, so the fuel limit is inclusive, and afterwards both maxima are
  // 0, which makes 0 the one acceptable amount. A gear value of 2 counts as a generator just as 1
  // does.
  Ship(2, 0, 10000, 0);
  w.Type("y\r").Type("x\r").Type("0\r").Type("0\r");
  Play({game::StasisCommand});
  ExpectShip(0, 0);
  const store::SectorRecord r = game.ReadSector(1);
  EXPECT_EQ(r.stasis_owner, kSlot);
  EXPECT_EQ(r.stasis_fuel, 0);
  EXPECT_EQ(r.stasis_gold, 0);
  // A short password is filled with blanks to 12 characters on file.
  EXPECT_EQ(r.stasis_password, "x           ");
}

TEST_F(StasisTest, TAndVAtTheAdvancedPromptStartTheirCommands) {
  // With neither gear aboard, both commands end in a single line and return to the prompt, so one
  // script can try the two keys in turn, one in lower case and one in upper case.
  Ship(0, 0, 50000, 0);
  w.Type("o\r").Type("t\r").Type("V\r");
  Play({game::MainPrompt});
  const std::vector<std::string> lines = Lines();
  // The size must be asserted first: lines.end() - 5 on a shorter vector is undefined behaviour.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()),
            (std::vector<std::string>{kAdvanced + " t", "You have no stasis field generator..", kAdvanced + " V",
                                      "You have no Vampire Trap", kAdvanced}));
}

// --- Refusals: a message, then the advanced prompt, nothing changed ---

struct RefusalCase {
  const char* what;
  int16_t stasis_gear, trap_gear;
  float fuel;
  int16_t field_owner;  // 0: no field
  std::string script;
  // The complete output of the play, not just its end, so an extra question or message also fails
  // the case.
  std::vector<std::string> lines;
};
// GoogleTest finds this by argument-dependent lookup and names the case in its failure output; it
// would otherwise dump the struct's bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.what; }

class StasisRefusedTest : public StasisTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(StasisRefusedTest, NothingChanges) {
  const RefusalCase c = GetParam();
  Ship(c.stasis_gear, c.trap_gear, c.fuel, 5100);
  if (c.field_owner != 0) Field(c.field_owner, 20000, 300);
  // The snapshots are taken after the setup has been written and before the play, so a difference
  // later can come from the command alone. Comparing whole records also catches changes to values
  // that the case does not name.
  const store::PlayerRecord player = game.ReadPlayer(kSlot);
  const store::SectorRecord here = game.ReadSector(1);
  w.Type(c.script);
  Play({game::StasisCommand});
  EXPECT_EQ(Lines(), c.lines);
  EXPECT_EQ(game.ReadPlayer(kSlot), player);
  EXPECT_EQ(game.ReadSector(1), here);
  // The live fuel is checked besides the file, because a charge taken in memory but not yet saved
  // would leave the record equal.
  EXPECT_EQ(fuel, c.fuel);
}

// Owner 1 is the caller's slot and leads straight to the open question; owner 2 is another player,
// whose field first offers the password attempt, and declining that leads on to disrupting. The
// gear is checked before the fuel, and the fuel before the disrupt question. 9999 and 199999 lie
// one gram below the charges of 10,000 and 200,000. "Open Sesam" fails even if filled with blanks,
// as it differs from the stored text in the eleventh character.
INSTANTIATE_TEST_SUITE_P(
    Cases, StasisRefusedTest,
    ::testing::Values(
        RefusalCase{"placing without a generator", 0, 3, 50000, 0, "", {"You have no stasis field generator..", kAdvanced}},
        RefusalCase{"placing one gram short", 1, 0, 9999, 0, "",
                    {"You don't have enough fuel to place this field", kAdvanced}},
        RefusalCase{"placing declined", 1, 0, 50000, 0, "n\r", {kPlaceAsk + "n", kAdvanced}},
        RefusalCase{"opening one's own without a generator", 0, 0, 50000, 1, "",
                    {"You have no stasis field generator..", kAdvanced}},
        RefusalCase{"opening one's own declined", 1, 0, 50000, 1, "\r", {TrimRight(kOpenAsk), kAdvanced}},
        RefusalCase{"a password in the wrong case", 1, 0, 50000, 2, "y\ry\ropen sesame\r",
                    {kAttemptAsk + "y", kOpenAsk + "y", kMatchAsk + "open sesame", "Incorrect password", kAdvanced}},
        RefusalCase{"a password without its trailing blank's place", 1, 0, 50000, 2, "y\ry\rOpen Sesam\r",
                    {kAttemptAsk + "y", kOpenAsk + "y", kMatchAsk + "Open Sesam", "Incorrect password", kAdvanced}},
        RefusalCase{"disrupting without a disruptor", 1, 0, 500000, 2, "n\r",
                    {kAttemptAsk + "n", "You have no stasis field disruptor..", kAdvanced}},
        RefusalCase{"disrupting one gram short", 1, 1, 199999, 2, "n\r",
                    {kAttemptAsk + "n", "You don't have enough fuel to disrupt this field", kAdvanced}},
        RefusalCase{"disrupting declined", 1, 3, 500000, 2, "n\rn\r",
                    {kAttemptAsk + "n", kDisruptAsk + "n", kAdvanced}}));

// --- Opening and disrupting ---

struct ReleaseCase {
  const char* what;
  int16_t owner;  // of the field
  // 0 is no gear, 1 a disruptor alone, 2 a full trap and 3 an empty one. The cases disrupt with 1,
  // 2 and 3, but a vampire is caught with 3 alone, and then only when the trap is switched on.
  int16_t trap_gear;
  int16_t hull;
  bool trap_on;
  float ship_fuel;
  float field_fuel;  // -1 or less: a vampire of that hunger
  std::string script;
  // Compared with the end of the output, without the final prompt, which the test appends. Some
  // cases also list the last questions, where the echoed answer matters.
  std::vector<std::string> lines;  // after the script's questions
  float fuel_after;
  int16_t trap_gear_after;
};
void PrintTo(const ReleaseCase& c, std::ostream* os) { *os << c.what; }

class ReleaseTest : public StasisTest, public ::testing::WithParamInterface<ReleaseCase> {};

// The field holds 300 gAu; the ship has 5100.
TEST_P(ReleaseTest, FuelAndGoldGoToTheShipAndTheFieldIsEmptied) {
  const ReleaseCase c = GetParam();
  Ship(1, c.trap_gear, c.ship_fuel, 5100, c.hull);
  // The plain name is the game's switch; c.trap_on is merely the case's setting for it.
  trap_on = c.trap_on ? 1 : 0;
  Field(c.owner, c.field_fuel, 300);
  w.Type(c.script);
  Play({game::StasisCommand});
  std::vector<std::string> lines = Lines();
  std::vector<std::string> tail = c.lines;
  tail.push_back(kAdvanced);
  ASSERT_GE(lines.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(tail.size()), lines.end()), tail);
  // The gold is 5100 + 300 = 5400 in all cases: a vampire takes fuel, never the field's gold.
  ExpectShip(c.fuel_after, 5400);
  ExpectEmptied();
  EXPECT_EQ(game.ReadPlayer(kSlot).equipment(kTrapGear), c.trap_gear_after);
  // A catch turns gear 3 into 2 and must also switch the trap off, or a full trap would stay on.
  // For the case that starts with a full trap the switch was off from the beginning.
  if (c.trap_gear_after == 2) {
    EXPECT_EQ(trap_on, 0);
  }
}

const std::string kGold300 = "You recover  300 grams of gold..";

// A positive field adds to the fuel and a negative one is a hunger to subtract, after any
// disrupting charge: 250000 - 200000 + 50000 = 100000, but with -30000 it is 250000 - 200000 -
// 30000 = 20000. Hunger equal to what is left counts as eating all and stops at 0. A catch, or a
// Silver hull (9) while disrupting, turns the hunger into a gain: 250000 - 200000 + 30000 = 80000.
// Opening with the password gives the Silver hull no such help: 250000 - 30000 = 220000.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReleaseTest,
    ::testing::Values(
        ReleaseCase{"the owner opens without a password", 1, 0, 0, false, 50000, 20000, "y\r",
                    {kOpening, kGold300, "You recover  20000 grams of fuel.."}, 70000, 0},
        ReleaseCase{"the owner meets a vampire in the own field", 1, 0, 0, false, 50000, -30000, "y\r",
                    {kOpening, kGold300, kHungry, "It attacks your ship and eats some of your fuel."}, 20000, 0},
        ReleaseCase{"a vampire hungrier than the fuel aboard eats all", 1, 0, 0, false, 50000, -80000, "y\r",
                    {kOpening, kGold300, kHungry, "It attacks your ship and eats all of your fuel."}, 0, 0},
        ReleaseCase{"a vampire exactly as hungry eats all", 1, 0, 0, false, 50000, -50000, "y\r",
                    {kOpening, kGold300, kHungry, "It attacks your ship and eats all of your fuel."}, 0, 0},
        // Only the first 12 characters of the answer count.
        ReleaseCase{"the password, typed longer", 2, 0, 0, false, 50000, 20000, "y\ry\rOpen Sesame and more\r",
                    {kMatchAsk + "Open Sesame and more", "Password acknowledged", kOpening, kGold300,
                     "You recover  20000 grams of fuel.."},
                    70000, 0},
        ReleaseCase{"disrupting 50000 with 250000 aboard", 2, 1, 0, false, 250000, 50000, "n\ry\r",
                    {kDisruptAsk + "y", kDisrupting, kGold300, "You recover  50000 grams of fuel.."}, 100000, 1},
        ReleaseCase{"a full trap still disrupts", 2, 2, 0, false, 250000, 50000, "n\ry\r",
                    {kDisrupting, kGold300, "You recover  50000 grams of fuel.."}, 100000, 2},
        ReleaseCase{"disrupting a vampire: hunger and charge eaten", 2, 1, 0, false, 250000, -30000, "n\ry\r",
                    {kDisrupting, kGold300, kHungry, "It attacks your ship and eats some of your fuel."}, 20000, 1},
        ReleaseCase{"disrupting a vampire: hunger and charge above the fuel", 2, 1, 0, false, 250000, -50000,
                    "n\ry\r", {kDisrupting, kGold300, kHungry, "It attacks your ship and eats all of your fuel."}, 0,
                    1},
        ReleaseCase{"a Silver hull disrupting turns the vampire into fuel", 2, 1, 9, false, 250000, -30000, "n\ry\r",
                    {kDisrupting, kGold300, "You recover  30000 grams of fuel.."}, 80000, 1},
        ReleaseCase{"a Silver hull opening with the password is attacked", 2, 1, 9, false, 250000, -30000,
                    "y\ry\rOpen Sesame\r",
                    {"Password acknowledged", kOpening, kGold300, kHungry,
                     "It attacks your ship and eats some of your fuel."},
                    220000, 1},
        ReleaseCase{"the trap catches the owner's vampire", 1, 3, 0, true, 50000, -30000, "y\r",
                    {kOpening, kGold300, kCaught, "You recover  30000 grams of fuel.."}, 80000, 2},
        ReleaseCase{"the trap catches while disrupting", 2, 3, 0, true, 250000, -30000, "n\ry\r",
                    {kDisrupting, kGold300, kCaught, "You recover  30000 grams of fuel.."}, 80000, 2},
        ReleaseCase{"a trap switched off catches nothing", 1, 3, 0, false, 50000, -30000, "y\r",
                    {kOpening, kGold300, kHungry, "It attacks your ship and eats some of your fuel."}, 20000, 3}));

// --- The vampire trap ---

struct TrapCase {
  const char* what;
  int16_t trap_gear;
  float fuel;
  std::string message;
  float fuel_after;
  int16_t trap_on_after;
};
void PrintTo(const TrapCase& c, std::ostream* os) { *os << c.what; }

class TrapTest : public StasisTest, public ::testing::WithParamInterface<TrapCase> {};

// Switching on is charged on file at once (a Redo right after keeps it
// charged); switching on again charges again.
TEST_P(TrapTest, SwitchingOn) {
  const TrapCase c = GetParam();
  Ship(0, c.trap_gear, c.fuel, 0);
  // Answers the advanced prompt that follows the command, and is the Redo. What it prints is not
  // compared; the test looks at the first two lines and at the fuel.
  w.Type("D\r");
  Play({game::VampireTrapCommand});
  const std::vector<std::string> lines = Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], c.message);
  EXPECT_EQ(lines[1], kAdvanced + " D");
  EXPECT_EQ(trap_on, c.trap_on_after);
  // File and live state must agree, so that neither a reload nor a later save can bring the charge
  // back.
  EXPECT_EQ(game.ReadPlayer(kSlot).fuel, c.fuel_after);
  EXPECT_EQ(fuel, c.fuel_after);
}

// Gear 0 and 1 have no trap and 2 is refused as full, so the fuel counts for gear 3 alone. 10000
// grams are just enough and leave 0; 9999 are refused and kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrapTest,
    ::testing::Values(TrapCase{"no trap", 0, 50000, "You have no Vampire Trap", 50000, 0},
                      TrapCase{"a disruptor only", 1, 50000, "You have no Vampire Trap", 50000, 0},
                      TrapCase{"a full trap", 2, 50000, "Your trap is full; you can get it cleaned at a Class 5 port.",
                               50000, 0},
                      TrapCase{"one gram short", 3, 9999, "You don't have enough fuel to activate your trap", 9999, 0},
                      TrapCase{"the last 10000 grams", 3, 10000, "Trap is now on.", 0, 1}));

TEST_F(StasisTest, SwitchingTheTrapOnAgainChargesAgain) {
  Ship(0, 3, 50000, 0);
  // The command runs once from Play() and once more through this key: 50000 - 2 * 10000 = 30000.
  // The switch stays at 1, so a second call does not toggle it off.
  w.Type("V\r");
  Play({game::VampireTrapCommand});
  EXPECT_EQ(game.ReadPlayer(kSlot).fuel, 30000);
  EXPECT_EQ(trap_on, 1);
}

// --- What is on file after each kind of write ---

struct WriteCase {
  const char* what;
  int16_t owner;      // of a field there first; 0: none
  std::string script;
  std::string hang_up;  // the caller hangs up once this text has arrived
  float fuel_after, gold_after;            // the ship's, from 300000 and 5100
  float field_fuel_after, field_gold_after; // the field's, from 20000 and 300
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.what; }

class StasisWriteTest : public StasisTest, public ::testing::WithParamInterface<WriteCase> {};

// The step finishes its writes when the caller hangs up during it: the ship
// and the field on file hold every gram once.
TEST_P(StasisWriteTest, AHangUpRightAfterTheWriteLeavesBothRecordsWritten) {
  const WriteCase c = GetParam();
  // One setup serves all the cases: the generator for placing and opening, the disruptor for
  // disrupting, and fuel for the dearest of the charges.
  Ship(1, 1, 300000, 5100);
  if (c.owner != 0) Field(c.owner, 20000, 300);
  // Must be set before Play(), since the text to wait for arrives during it.
  w.caller.hang_up_on = c.hang_up;
  w.Type(c.script);
  Play({game::StasisCommand});
  ExpectShip(c.fuel_after, c.gold_after);
  const store::SectorRecord r = game.ReadSector(1);
  EXPECT_EQ(r.stasis_fuel, c.field_fuel_after);
  EXPECT_EQ(r.stasis_gold, c.field_gold_after);
}

// The texts are the beginnings of the "stand by.." lines, so for opening and disrupting the line
// drops before the recovery messages. Placing leaves 300000 - 10000 - 1000 = 289000 aboard and
// 1000 in the field; opening gives 300000 + 20000 = 320000; disrupting gives 300000 - 200000 +
// 20000 = 120000.
INSTANTIATE_TEST_SUITE_P(
    Writes, StasisWriteTest,
    ::testing::Values(WriteCase{"placing", 0, "y\rpw\r1000\r100\r", "Closing stasis", 289000, 5000, 1000, 100},
                      WriteCase{"opening", 1, "y\r", "Opening stasis", 320000, 5400, 0, 0},
                      WriteCase{"disrupting", 2, "n\ry\r", "Disrupting stasis", 120000, 5400, 0, 0}));

// --- Another node's change since the ship arrived ---

// A field opened by another ship meanwhile gives nothing a second time.
TEST_F(StasisTest, AFieldOpenedMeanwhileGivesNothing) {
  Ship(1, 0, 50000, 5100);
  Field(kSlot, 20000, 300);
  store::SectorRecord r = game.ReadSector(1);
  r.stasis_owner = 0;
  r.stasis_fuel = 0;
  r.stasis_gold = 0;
  // LoadSector() is left out on purpose: the live state still shows the field, so the open
  // question is asked, while the file already has none. The command has to notice this when it
  // takes the field.
  game.WriteSector(1, r);
  w.Type("y\r");
  Play({game::StasisCommand});
  EXPECT_EQ(Lines(), (std::vector<std::string>{kOpenAsk + "y", "The stasis field has just been opened by another ship..",
                                               kAdvanced}));
  ExpectShip(50000, 5100);
  ExpectEmptied();
}

// The field is taken as the file holds it: a vampire the maintenance let in
// since the ship arrived attacks.
TEST_F(StasisTest, AVampireThatGotInMeanwhileAttacks) {
  Ship(1, 0, 50000, 5100);
  Field(kSlot, 20000, 300);
  store::SectorRecord r = game.ReadSector(1);
  // The live state still holds 20000 grams. Had the command used that, the ship would end with
  // 70000; from the file it ends with 50000 - 20000 = 30000, and still gains the 300 gold.
  r.stasis_fuel = -20000;
  game.WriteSector(1, r);
  w.Type("y\r");
  Play({game::StasisCommand});
  const std::vector<std::string> lines = Lines();
  ASSERT_GE(lines.size(), 3u);
  // Third from the end, before the line about the attack and the prompt.
  EXPECT_EQ(lines[lines.size() - 3], kHungry);
  ExpectShip(30000, 5400);
  ExpectEmptied();
}

// A field placed by another ship meanwhile is not overwritten, and the ship
// keeps all it meant to place.
TEST_F(StasisTest, AFieldPlacedMeanwhileKeepsBothShipsStores) {
  Ship(1, 0, 50000, 5100);
  store::SectorRecord r = game.ReadSector(1);
  r.stasis_owner = 2;
  r.stasis_fuel = 7000;
  r.stasis_gold = 70;
  r.stasis_password = kPassword;
  // Again written to the file alone, so the live sector looks free and the command asks all its
  // placing questions before it meets the other field.
  game.WriteSector(1, r);
  w.Type("y\rmine\r1000\r100\r");
  Play({game::StasisCommand});
  const std::vector<std::string> lines = Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "Another ship has just placed a stasis field here..");
  // Neither the 10000 charge nor the 1000 fuel and 100 gold offered may be missing. The
  // whole-record check below shows that the other ship's owner, amounts and password were left
  // alone.
  ExpectShip(50000, 5100);
  EXPECT_EQ(game.ReadSector(1), r);
}

}  // namespace
}  // namespace kx::testing
