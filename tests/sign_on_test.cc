// Whole calls from start-up to the status screen: the banner, new and
// returning players, a full player file, destroyed ships and naming a ship.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>

#include "game/call.h"
#include "store/numbers.h"
#include "tests/call_harness.h"
#include "tests/game_folder.h"

namespace kx::testing {
namespace {

class SignOnTest : public ::testing::Test {
 protected:
  void SetUp() override { Caller("Test Caller"); }
  // The maintenance has run today already.
  static void MaintainedToday(const GameFolder& g) {
    store::RecordFile info = store::RecordFile::Open("kx50info", 62, store::Access::kReadWrite, g.folder());
    store::MaintenanceRecord m;
    m.last_maintenance_day = DayNumber(1, 2, 2025);  // the fake clock's date
    info.Write(2, m);
  }
  void Caller(const std::string& name) {
    std::ofstream(game.File("kx.def")) << name << "\n9600\n3600\n";
  }
  int Play() {
    static const game::KxlibBinding kxlib = game::KxlibBinding::LoadFrom(KXLIB_PATH);
    w.HangUp();
    return game::RunCall(w.seams(), kxlib, "COM1");
  }
  // Whether the caller was sent text.
  bool Sent(const std::string& text) const { return w.caller.bytes.find(text) != std::string::npos; }
  // How often the caller was sent text.
  int Count(const std::string& text) const {
    int n = 0;
    for (std::size_t at = 0; (at = w.caller.bytes.find(text, at)) != std::string::npos; at += text.size()) ++n;
    return n;
  }
  // Where text was first sent, or npos.
  std::size_t At(const std::string& text) const { return w.caller.bytes.find(text); }
  std::string Files() const {
    std::string all;
    for (const char* name : {"players.fil", "galmap.fil", "kx50info"}) {
      std::ifstream in(game.File(name), std::ios::binary);
      all += std::string(std::istreambuf_iterator<char>(in), {});
    }
    return all;
  }

  GameFolder game;
  CallWorld w{&game.folder()};
};

constexpr const char* kAskName = "Enter a name for your ship (24 chars max): ";
constexpr const char* kNotFound = "I don't see you in my records... Adding your name to the list..";

TEST_F(SignOnTest, TheBannerAndTheLoadingLineOpenTheCall) {
  game.AddPlayer(1, "Test Caller", "Test Ship");
  Play();  // hangs up at the first key it waits for
  // The banner follows the blank written at (1, 1).
  EXPECT_EQ(w.caller.Row(1), "  Presenting.....");
  EXPECT_EQ(w.caller.ColourAt(1, 2), 4) << "in blue";
  EXPECT_EQ(w.caller.Row(2), "");
  EXPECT_EQ(w.caller.Row(4), std::string(18, ' ') + "Kestrava 5.0");
  EXPECT_EQ(w.caller.ColourAt(4, 19), 3) << "in yellow";
  EXPECT_EQ(w.caller.Row(7), "        Sysop: Test Sysop");
  EXPECT_EQ(w.caller.Row(10), "Loading info.. stand by...");
  EXPECT_EQ(w.caller.Row(11), "Running Maintenance... Please Stand By (this may take a while)..");
  EXPECT_TRUE(Sent("        Sysop: Test Sysop              \r\n")) << "the sysop name padded to 24";
  EXPECT_EQ(w.Local(1), "  Presenting.....");
}

TEST_F(SignOnTest, ANewPlayerIsAddedInTheFirstFreeSlotAndNamesAShip) {
  game.AddPlayer(2, "Someone Else", "Other Ship");
  store::PlayerRecord free = game.ReadPlayer(1);
  free.kills = 9;
  free.previous_sector = 7;
  for (auto& b : free.reserved_49) b = 0xEE;
  game.WritePlayer(1, free);
  // Hangs up at the RETURN before the status screen: the record as named.
  w.Type("Star Runner\r").Type("y\r");
  EXPECT_EQ(Play(), 0);

  EXPECT_LT(At(kNotFound), At(kAskName));
  EXPECT_TRUE(Sent("Press 'y' if you wish you ship to be named Star Runner             "));
  EXPECT_TRUE(Sent("Test Caller              found!")) << "the name keeps its padding";
  const store::PlayerRecord r = game.ReadPlayer(1);
  store::PlayerRecord expected = store::NewPlayerRecord("Test Caller", "Star Runner", free.reserved_49, 0);
  EXPECT_EQ(r, expected) << "the starting values; kills 0 for a new player";
  EXPECT_EQ(game.ReadPlayer(2).player_name, store::FixedText("Someone Else", 24));
  std::ifstream in(game.File("players.fil"), std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(bytes.substr(96, 2), "  ") << "bytes 97-98 of a new player are blanks";
  EXPECT_EQ(bytes.substr(112, 2), std::string("\x14\x00", 2)) << "bytes 113-114 hold 20";
}

// A newly built ship starts in sector 1's first free place; the record the
// arrival saves keeps none of the new record's blank bytes as a value.
TEST_F(SignOnTest, ANewShipIsListedInSectorOneAtItsArrival) {
  game.AddPlayer(2, "Someone Else", "Other Ship");  // sector 1's first place
  w.Type("Star Runner\r").Type("y\r").Type("\r");
  EXPECT_EQ(Play(), 0);
  EXPECT_TRUE(Sent("Option (H=help)? "));
  const store::SectorRecord one = game.ReadSector(1);
  EXPECT_EQ(one.occupants(1), 2);
  EXPECT_EQ(one.occupants(2), 1);
  for (int k = 3; k <= 12; ++k) EXPECT_EQ(one.occupants(k), 0) << k;
  const store::PlayerRecord r = game.ReadPlayer(1);
  EXPECT_EQ(r.sector, 1);
  EXPECT_EQ(r.laser_shield, 0.0f);
}

// The listing of a new ship is written with the record that puts it in sector
// 1: a call that ends before the arrival leaves no unlisted ship.
TEST_F(SignOnTest, ANewShipIsListedWhenTheCallEndsAtTheReturnBeforeTheStatusScreen) {
  game.AddPlayer(2, "Someone Else", "Other Ship");
  w.Type("Star Runner\r").Type("y\r");  // hangs up at "Hit <RETURN>"
  EXPECT_EQ(Play(), 0);
  EXPECT_EQ(game.ReadPlayer(1).ship_name, store::FixedText("Star Runner", 24));
  const store::SectorRecord one = game.ReadSector(1);
  EXPECT_EQ(one.occupants(1), 2);
  EXPECT_EQ(one.occupants(2), 1);
  EXPECT_EQ(one.occupants(3), 0);
}

TEST_F(SignOnTest, AFullSectorOneEndsTheCallWithoutWritingTheNewShip) {
  game.AddPlayer(2, "Crowd", "Crowd Ship");
  store::SectorRecord one = game.ReadSector(1);
  for (int k = 1; k <= 12; ++k) one.occupants(k) = 2;
  game.WriteSector(1, one);
  MaintainedToday(game);
  const store::PlayerRecord free_slot = game.ReadPlayer(1);
  w.Type("Star Runner\r").Type("y\r").Type("\r");
  EXPECT_EQ(Play(), 0);
  EXPECT_TRUE(Sent("Sector 1 is full. Please inform Sysop."));
  EXPECT_TRUE(Sent("Now Exiting Kestrava..."));
  EXPECT_TRUE(game.ReadPlayer(1).IsFree()) << "no ship on file that no sector lists";
  EXPECT_EQ(game.ReadPlayer(1).ship_name, free_slot.ship_name);
  EXPECT_EQ(game.ReadSector(1), one);
}

TEST_F(SignOnTest, AReturningPlayerIsFoundByNameWithoutNaming) {
  game.AddPlayer(1, "Someone Else", "Other Ship");
  store::PlayerRecord mine = game.AddPlayer(3, "Test Caller", "My Ship");
  mine.fuel = 777.5f;
  game.WritePlayer(3, mine);
  MaintainedToday(game);
  w.Type("\r");
  EXPECT_EQ(Play(), 0);
  EXPECT_FALSE(Sent(kNotFound));
  EXPECT_FALSE(Sent(kAskName));
  EXPECT_TRUE(Sent("Test Caller              found!"));
  // The arrival saves the ship as the game holds it: the fractions of the fuel
  // and of the new ship's laser shielding (its blank bytes) are gone.
  mine.fuel = 777;
  mine.laser_shield = 0;
  EXPECT_EQ(game.ReadPlayer(3), mine);
}

TEST_F(SignOnTest, NamesThatDifferOnlyInCaseAreDifferentPlayers) {
  game.AddPlayer(1, "test caller", "Lower Ship");
  w.Type("Upper Ship\r").Type("y\r").Type("\r");
  Play();
  EXPECT_TRUE(Sent(kNotFound));
  EXPECT_EQ(game.ReadPlayer(1).ship_name, store::FixedText("Lower Ship", 24));
  EXPECT_EQ(game.ReadPlayer(2).player_name, store::FixedText("Test Caller", 24));
  EXPECT_EQ(game.ReadPlayer(2).ship_name, store::FixedText("Upper Ship", 24));
}

TEST_F(SignOnTest, AFullPlayerFileEndsTheCall) {
  for (int slot = 1; slot <= GameFolder::kPlayers; ++slot) {
    game.AddPlayer(slot, "Player " + std::to_string(slot), "Ship");
  }
  MaintainedToday(game);
  const std::string before = Files();
  EXPECT_EQ(Play(), 0);
  EXPECT_TRUE(Sent("Player file is full. Please inform Sysop.\r\n"));
  EXPECT_TRUE(Sent("Now Exiting Kestrava..."));
  EXPECT_FALSE(Sent(kAskName));
  EXPECT_EQ(w.script.waits, 0) << "no key was waited for";
  EXPECT_EQ(Files(), before) << "nothing written";
}

// A name beginning with "*" would be a free slot on file: the caller is
// turned away before the player file is searched, and nothing is written.
class StarNameTest : public SignOnTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(StarNameTest, IsSentBackToTheBbs) {
  Caller(GetParam());
  game.AddPlayer(2, "Someone Else", "Other Ship");
  MaintainedToday(game);
  const std::string before = Files();
  EXPECT_EQ(Play(), 0);
  EXPECT_TRUE(Sent("A name beginning with \"*\" cannot play here. Please inform Sysop.\r\n"));
  EXPECT_LT(At("cannot play here"), At("Now Exiting Kestrava..."));
  EXPECT_FALSE(Sent(kNotFound));
  EXPECT_FALSE(Sent("found!"));
  EXPECT_FALSE(Sent(kAskName));
  EXPECT_EQ(w.script.waits, 0) << "no key was waited for";
  EXPECT_EQ(Files(), before) << "nothing written";
}

INSTANTIATE_TEST_SUITE_P(Names, StarNameTest, ::testing::Values("*Star", "*"));

TEST_F(SignOnTest, NameShipRefusesUntilAConfirmedRealName) {
  const std::string long_name(254, 'Z');
  w.Type("First Try\r").Type("n\r")       // not confirmed: asked again
      .Type("   Leading\r").Type("y\r")   // confirmed but blank first
      .Type("\r").Type("Y\r")             // empty
      .Type(long_name + "\r").Type("yes\r")  // cut to 24
      .Type("\r");
  EXPECT_EQ(Play(), 0);
  EXPECT_EQ(Count(kAskName), 4);
  EXPECT_EQ(Count("Use a real name...."), 2);
  EXPECT_TRUE(Sent("Press 'y' if you wish you ship to be named    Leading              "));
  EXPECT_EQ(game.ReadPlayer(1).ship_name, std::string(24, 'Z'));
  EXPECT_TRUE(Sent("Test Caller              found!"));
}

// A ship destroyed since the last call: what sign-on says and does.
TEST_F(SignOnTest, DestroyedShips) {
  struct Case {
    const char* name;
    float marker;
    bool killer_left;         // slot 2 free again
    const char* message;
    bool asks_return_first;   // RETURN asked before the naming
    bool renames;
  };
  const int players = GameFolder::kPlayers;
  const Case cases[] = {
      {"destroyed today", -(players + 20001.0f), false,
       "Your ship was destroyed today.. You may not play until tomorrow..", true, false},
      {"by an unknown force", -(players + 1.0f), false, "Your ship was destroyed by an unknown force....", true, true},
      {"a marker naming no player", -20000.0f, false, "Your ship was destroyed by an unknown force....", true, true},
      {"by a player", -2.0f, false, "Your ship was destroyed by Killer                  ", true, true},
      {"by a player who left", -2.0f, true, "Your ship was destroyed by an unknown force....", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameFolder g;
    CallWorld call{&g.folder()};
    std::ofstream(g.File("kx.def")) << "Test Caller\n9600\n3600\n";
    MaintainedToday(g);
    if (c.killer_left) {
      g.WritePlayer(2, store::FreePlayerRecord());
    } else {
      g.AddPlayer(2, "Killer", "Killer Ship");
    }
    store::PlayerRecord me = g.AddPlayer(3, "Test Caller", "Lost Ship");
    me.fighters = c.marker;
    me.kills = 4;
    me.sector = 6;
    me.gold = 99;
    me.reserved_49.fill(0xAB);
    g.WritePlayer(3, me);
    if (c.asks_return_first) call.Type("\r");
    call.Type("New Ship\r").Type("y\r").HangUp();  // the record as named
    static const game::KxlibBinding kxlib = game::KxlibBinding::LoadFrom(KXLIB_PATH);
    EXPECT_EQ(game::RunCall(call.seams(), kxlib, "COM1"), 0);
    const std::string& sent = call.caller.bytes;
    const std::size_t message = sent.find(c.message);
    ASSERT_NE(message, std::string::npos);
    const std::size_t ret = sent.find("Hit <RETURN> to continue...", message);
    const std::size_t ask = sent.find(kAskName, message);
    const store::PlayerRecord after = g.ReadPlayer(3);
    if (!c.renames) {
      EXPECT_NE(ret, std::string::npos);
      EXPECT_EQ(ask, std::string::npos);
      EXPECT_EQ(after, me) << "the record is left for the next maintenance";
      continue;
    }
    ASSERT_NE(ask, std::string::npos);
    EXPECT_EQ(ret < ask, c.asks_return_first);
    EXPECT_EQ(after, store::NewPlayerRecord("Test Caller", "New Ship", me.reserved_49, 4))
        << "a new ship in sector 1; the name, the reserved bytes and the kills survive";
  }
}

TEST_F(SignOnTest, CountsThatDisagreeWithTheFilesStopTheCallNamingTheFileAndWriteNothing) {
  store::ConfigRecord config = GameFolder::Config();
  config.sector_count = GameFolder::kSectors + 1;
  {
    store::RecordFile info = store::RecordFile::Open("kx50info", 62, store::Access::kReadWrite, game.folder());
    info.Write(1, config);
  }
  const std::string before = Files();
  EXPECT_EQ(Play(), 1);
  EXPECT_EQ(Files(), before);
  std::ifstream in(game.File("kx50.ERR"));
  const std::string log(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(log.find("ERROR  80 "), std::string::npos) << log;
  EXPECT_FALSE(Sent(kAskName));
  // The sysop's screen names the file; the caller is not told the details.
  bool named = false;
  for (int r = 1; r <= 25; ++r) named = named || w.Local(r).find("galmap.fil") != std::string::npos;
  EXPECT_TRUE(named);
  EXPECT_FALSE(Sent("galmap.fil"));
}

TEST_F(SignOnTest, AShipRecordedOutsideTheGalaxyStartsAgainInSectorOne) {
  store::PlayerRecord me = game.AddPlayer(1, "Test Caller", "Lost Ship");
  me.sector = 4000;
  game.WritePlayer(1, me);
  w.Type("\r");
  EXPECT_EQ(Play(), 0);
  EXPECT_EQ(game.ReadPlayer(1).sector, 1);
  EXPECT_EQ(game.ReadPlayer(1).previous_sector, 1);
  EXPECT_EQ(w.caller.Row(1).substr(0, 10), "Sector  1 ");
}

// A retreat from the first encounter must not lead outside the galaxy.
TEST_F(SignOnTest, APreviousSectorOutsideTheGalaxyBecomesTheShipsOwn) {
  for (const int16_t previous : {int16_t{0}, int16_t{-3}, int16_t{11}}) {
    SCOPED_TRACE(previous);
    GameFolder g;
    CallWorld call{&g.folder()};
    std::ofstream(g.File("kx.def")) << "Test Caller\n9600\n3600\n";
    store::PlayerRecord me = g.AddPlayer(1, "Test Caller", "Lost Ship");
    me.sector = 6;
    me.previous_sector = previous;
    g.WritePlayer(1, me);
    call.Type("\r").HangUp();
    static const game::KxlibBinding kxlib = game::KxlibBinding::LoadFrom(KXLIB_PATH);
    EXPECT_EQ(game::RunCall(call.seams(), kxlib, "COM1"), 0);
    EXPECT_EQ(g.ReadPlayer(1).sector, 6);
    EXPECT_EQ(g.ReadPlayer(1).previous_sector, 6);
  }
}

// A ship listed twice in its own sector (a cloak switched on at Quit whose
// sector write failed, then switched off by the maintenance) signs on listed
// once, at its first place.
TEST_F(SignOnTest, AShipListedTwiceInItsOwnSectorSignsOnListedOnce) {
  store::PlayerRecord me = game.AddPlayer(1, "Test Caller", "Twice Ship");
  game.AddPlayer(2, "Other Caller", "Other Ship");
  me.equipment(store::cloak_state) = 1;
  game.WritePlayer(1, me);
  store::SectorRecord one = game.ReadSector(1);
  ASSERT_EQ(one.occupants(1), 1);
  one.occupants(3) = 1;
  game.WriteSector(1, one);
  w.Type("\r");
  EXPECT_EQ(Play(), 0);
  EXPECT_EQ(game.ReadSector(1).occupants.items, (std::array<int16_t, 12>{1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(game.ReadPlayer(1).sector, 1);
}

TEST_F(SignOnTest, AShipHiddenByANegativeSectorNumberSignsOnInThatSector) {
  store::PlayerRecord me = game.AddPlayer(1, "Test Caller", "Hidden Ship");
  me.sector = -6;
  game.WritePlayer(1, me);
  w.Type("\r");
  EXPECT_EQ(Play(), 0);
  EXPECT_EQ(w.caller.Row(1).substr(0, 10), "Sector  6 ");
  std::ifstream log(game.File("kx50.ERR"));
  EXPECT_FALSE(log.is_open()) << "no run-time error";
}

}  // namespace
}  // namespace kx::testing
