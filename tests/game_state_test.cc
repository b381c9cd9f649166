// The player's and the sector's state moved between the record files and
// memory, and a ship placed into a sector.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "game/game_state.h"
#include "game/menus.h"
#include "game/status_screen.h"
#include "store/save_path.h"
#include "tests/game_fixture.h"

namespace kx::testing {
namespace {

using namespace kx::game;

using GameStateTest = GameTest;

// The bytes of record slot of players.fil.
std::string RawPlayer(const GameFolder& game, int slot) {
  std::ifstream in(game.File("players.fil"), std::ios::binary);
  std::string all(std::istreambuf_iterator<char>(in), {});
  return all.substr(static_cast<std::size_t>(slot - 1) * 128, 128);
}

TEST_F(GameStateTest, UnpackPlayerDropsTheFractionsOfEverySingle) {
  store::PlayerRecord r = game.ReadPlayer(kSlot);
  r.fuel = 100.75f;
  r.gold = 0.5f;
  r.armor = -153.7f;
  r.rebel_strength = 2.25f;
  game.WritePlayer(kSlot, r);
  ReadOwnRecord();
  UnpackPlayer();
  EXPECT_EQ(fuel, 100);
  EXPECT_EQ(gold, 0);
  EXPECT_EQ(armor, -154) << "the next lower whole number";
  EXPECT_EQ(rebel_strength, 2);
  EXPECT_EQ(laser_shield, 0) << "a new player's blank bytes 97-98 read as nearly 0";
  EXPECT_EQ(ship_name, "Test Ship               ");
  EXPECT_EQ(holds, 30);
  EXPECT_EQ(unused_113, 20);
}

TEST_F(GameStateTest, SavePlayerWritesTheStateAndKeepsTheFirstSixtyBytes) {
  store::PlayerRecord r = game.ReadPlayer(kSlot);
  for (int i = 0; i < 12; ++i) r.reserved_49[static_cast<std::size_t>(i)] = static_cast<uint8_t>(0xA0 + i);
  game.WritePlayer(kSlot, r);
  Reload();
  const std::string before = RawPlayer(game, kSlot);

  ship_name = "Changed in memory only";  // not part of what is saved
  fuel = 1234;
  cargo(3) = 7;
  equipment(7) = 2;
  cruiser_sector = 9;
  SavePlayer();

  const std::string after = RawPlayer(game, kSlot);
  EXPECT_EQ(after.substr(0, 60), before.substr(0, 60));
  const store::PlayerRecord saved = game.ReadPlayer(kSlot);
  EXPECT_EQ(saved.ship_name, "Test Ship               ");
  EXPECT_EQ(saved.fuel, 1234);
  EXPECT_EQ(saved.cargo(3), 7);
  EXPECT_EQ(saved.equipment(7), 2);
  EXPECT_EQ(saved.cruiser_sector, 9);
  EXPECT_EQ(saved.gold, 5100);
}

TEST_F(GameStateTest, LoadSectorMeasuresTheOtherShipsAndReadsTheCallersRecordBack) {
  store::PlayerRecord wreck = game.AddPlayer(2, "Wreck", "Hulk");  // listed in sector 1 too
  wreck.fighters = -25006;
  wreck.armor = 5;
  game.WritePlayer(2, wreck);
  store::PlayerRecord strong = game.AddPlayer(3, "Strong", "Tank");
  strong.armor = 250.5f;
  game.WritePlayer(3, strong);

  ship_strength(1) = 777;   // the caller's own place
  ship_strength(12) = 888;  // an empty place
  GRIDS.player_record[30] = 'X';  // the record copy disturbed
  LoadSector();

  ASSERT_EQ(occupants(1), kSlot);
  ASSERT_EQ(occupants(2), 2);
  ASSERT_EQ(occupants(3), 3);
  EXPECT_EQ(ship_strength(2), -25001) << "a destroyed ship's marker plus its armor";
  EXPECT_EQ(ship_strength(3), 350.5f) << "taken as stored, fractions kept";
  EXPECT_EQ(ship_strength(1), 777) << "left as it was";
  EXPECT_EQ(ship_strength(12), 888) << "left as it was";
  EXPECT_EQ(RecordCopy(), game.ReadPlayer(kSlot)) << "the copy holds the caller's own record again";
}

TEST_F(GameStateTest, SaveSectorWritesTheStateToTheCurrentSector) {
  sector = 6;
  LoadSector();
  const store::SectorRecord before = game.ReadSector(6);
  EXPECT_EQ(planet_goods(1), before.planet_goods(1));
  fighter_count = 12.5f;
  fighter_password = "abc";
  stasis_password = "a password longer than twelve";
  planet_goods(2) = 3;
  SaveSector();
  store::SectorRecord expected = before;
  expected.fighter_count = 12.5f;
  expected.fighter_password = "abc         ";
  expected.stasis_password = "a password l";
  expected.planet_goods(2) = 3;
  EXPECT_EQ(game.ReadSector(6), expected);
}

TEST_F(GameStateTest, EnterSectorListsTheShipInTheFirstFreePlaceAndSavesBoth) {
  store::SectorRecord nine = game.ReadSector(9);
  nine.occupants(1) = 4;
  game.AddPlayer(4, "Other", "Other Ship");
  game.WriteSector(9, nine);
  sector = 9;
  fuel = 4321;
  EnterSector();
  EXPECT_EQ(sector, 9);
  const store::SectorRecord saved = game.ReadSector(9);
  EXPECT_EQ(saved.occupants(1), 4);
  EXPECT_EQ(saved.occupants(2), kSlot);
  EXPECT_EQ(saved.occupants(3), 0);
  EXPECT_EQ(game.ReadPlayer(kSlot).sector, 9);
  EXPECT_EQ(game.ReadPlayer(kSlot).fuel, 4321);
}

TEST_F(GameStateTest, EnterSectorGoesOnToRandomSectorsUntilOneHasAFreePlace) {
  // Every sector but 8 is full of ships of slot 2.
  game.AddPlayer(2, "Crowd", "Crowd Ship");
  for (int s = 1; s <= GameFolder::kSectors; ++s) {
    if (s == 8) continue;
    store::SectorRecord r = game.ReadSector(s);
    for (int k = 1; k <= 12; ++k) r.occupants(k) = 2;
    game.WriteSector(s, r);
  }
  for (uint64_t seed = 1; seed <= 5; ++seed) {
    GAME.rnd.Seed(seed);
    sector = 3;
    EnterSector();
    EXPECT_EQ(sector, 8) << "seed " << seed;
    store::SectorRecord eight = game.ReadSector(8);
    EXPECT_EQ(eight.occupants(1), kSlot);
    EXPECT_EQ(game.ReadPlayer(kSlot).sector, 8);
    eight.occupants(1) = 0;
    game.WriteSector(8, eight);
  }
  for (int s = 1; s <= GameFolder::kSectors; ++s) {
    if (s == 8) continue;
    EXPECT_EQ(game.ReadSector(s).occupants(12), 2) << "full sectors are left alone";
  }
}


// --- Another node changes the same records between this node's read and save ---

// A ship already listed in the sector it enters keeps its one place there,
// in a full sector too.
TEST_F(GameStateTest, AShipListedWhereItEntersKeepsItsOnePlace) {
  game.AddPlayer(2, "Crowd", "Crowd Ship");
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "full sector" : "sector with room");
    store::SectorRecord three = game.ReadSector(3);
    for (int k = 1; k <= 12; ++k) three.occupants(k) = full ? 2 : 0;
    three.occupants(5) = kSlot;
    game.WriteSector(3, three);
    sector = 3;
    EXPECT_TRUE(HasFreePlace(3));
    EnterSector();
    EXPECT_EQ(sector, 3) << "not sent on to a random sector";
    EXPECT_EQ(game.ReadSector(3).occupants.items, three.occupants.items) << "listed once, in its own place";
  }
}

// What a save wrote is the base of the next save of that sector, though this
// node never loaded it: another node's change in between is kept.
TEST_F(GameStateTest, ASavedSectorIsTheBaseOfItsNextSave) {
  sector = 4;
  SaveSector();
  store::SectorRecord four = game.ReadSector(4);
  const int16_t before = four.sector_mines;
  four.sector_mines = static_cast<int16_t>(before + 7);  // laid by another node
  game.WriteSector(4, four);
  sector_mines = static_cast<int16_t>(before + 2);  // laid here
  SaveSector();
  EXPECT_EQ(game.ReadSector(4).sector_mines, before + 9);
}

TEST_F(GameStateTest, SaveSectorKeepsWhatAnotherNodeChangedAndShowsItAfterwards) {
  game.AddPlayer(2, "Other", "Other Ship");  // listed in sector 1's place 2
  store::SectorRecord one = game.ReadSector(1);
  ASSERT_EQ(one.occupants(1), kSlot);
  LoadSector();  // this node's copy, without the ship of slot 3 and the mines
  // Another node: a ship of slot 3 arrives, 4 mines are laid, slot 2 leaves.
  game.AddPlayer(3, "Third", "Third Ship");
  one = game.ReadSector(1);
  one.occupants(2) = 0;
  one.occupants(3) = 3;
  one.sector_mines = 4;
  game.WriteSector(1, one);
  // This node: its ship leaves, 2 mines of its own are laid.
  FreeOwnPlace(Place::kFirst);
  sector_mines = 2;
  SaveSector();
  const store::SectorRecord saved = game.ReadSector(1);
  EXPECT_EQ(saved.occupants.items, (std::array<int16_t, 12>{0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(saved.sector_mines, 6);
  EXPECT_EQ(occupants(3), 3) << "the state holds the merged record";
  EXPECT_EQ(sector_mines, 6);
  EXPECT_EQ(ship_strength(3), 100) << "the ship that came is measured";
}

TEST_F(GameStateTest, SavePlayerAddsThisNodesDifferenceToTheFilesCounts) {
  store::PlayerRecord r = game.ReadPlayer(kSlot);
  r.fuel = 1000;
  r.fighters = 100;
  game.WritePlayer(kSlot, r);
  Reload();
  // Another node: the maintenance adds fuel, a fight costs 30 fighters.
  r.fuel = 51000;
  r.fighters = 70;
  game.WritePlayer(kSlot, r);
  // This node: a move costs 510 fuel, the holds are changed.
  fuel = fuel - 510;
  holds = 40;
  SavePlayer();
  const store::PlayerRecord saved = game.ReadPlayer(kSlot);
  EXPECT_EQ(saved.fuel, 50490);
  EXPECT_EQ(saved.fighters, 70);
  EXPECT_EQ(saved.holds, 40);
  EXPECT_EQ(fuel, 50490) << "the state holds the merged record";
  EXPECT_EQ(fighters, 70);
  // The merged record is the next save's base: nothing is added twice.
  SavePlayer();
  EXPECT_EQ(game.ReadPlayer(kSlot).fuel, 50490);
}

Step SaveThenPrompt() {
  SavePlayer();
  return {MainPrompt};
}

// A marker another node wrote into the caller's record, and what the caller is told.
struct DestroyedCase {
  float marker;
  const char* told;
  bool without_fighters = false;  // the ship had no fighters when this node read it
};

class DestroyedElsewhere : public GameTest, public ::testing::WithParamInterface<DestroyedCase> {};

TEST_P(DestroyedElsewhere, TheShipStaysDestroyedAndTheCallEndsWithTheSignOnText) {
  game.AddPlayer(2, "Killer", "Killer Ship");
  if (GetParam().without_fighters) {
    store::PlayerRecord unarmed = game.ReadPlayer(kSlot);
    unarmed.fighters = 0;
    game.WritePlayer(kSlot, unarmed);
  }
  Reload();
  store::PlayerRecord lost = game.ReadPlayer(kSlot);
  lost.fighters = GetParam().marker;
  game.WritePlayer(kSlot, lost);
  fuel = 1;  // this node's change, never saved
  w.Type("\r");
  EXPECT_EQ(Play({SaveThenPrompt}), 0);
  EXPECT_EQ(game.ReadPlayer(kSlot), lost) << "the file's record is kept";
  EXPECT_NE(w.caller.bytes.find(GetParam().told), std::string::npos);
  EXPECT_NE(w.caller.bytes.find("Now Exiting Kestrava..."), std::string::npos);
  EXPECT_EQ(w.caller.bytes.find("Option (H=help)?"), std::string::npos) << "no prompt after the save";
}

INSTANTIATE_TEST_SUITE_P(
    Markers, DestroyedElsewhere,
    ::testing::Values(DestroyedCase{-2, "Your ship was destroyed by Killer                  "},
                      DestroyedCase{-(GameFolder::kPlayers + 1), "Your ship was destroyed by an unknown force...."},
                      DestroyedCase{-(GameFolder::kPlayers + 20001),
                                    "Your ship was destroyed today.. You may not play until tomorrow.."},
                      DestroyedCase{-2, "Your ship was destroyed by Killer                  ", true}));

Step LoadSectorThenPrompt() {
  LoadSector();
  return {MainPrompt};
}

// The ship on its way to another sector: the save before the claim there.
Step MoveOnThenPrompt() {
  sector = 2;
  EnterSector();
  return {MainPrompt};
}

// The record copy read again (as LoadSector does), then the screen redrawn from it.
Step RereadThenRedraw() {
  ReadOwnRecord();
  RedrawScreen();
  SavePlayer();
  return {MainPrompt};
}

// A re-read of the caller's own record that finds the ship destroyed by
// another node ends the call as a save finding it would: the re-read copy
// must not become a base that already holds the destruction. A save on the
// way to another sector takes the ship off the list it is leaving too.
struct RereadCase {
  const char* name;
  Step (*first)();
};

class RereadFindsDestroyed : public GameTest, public ::testing::WithParamInterface<RereadCase> {};

TEST_P(RereadFindsDestroyed, TheShipStaysDestroyedListedNowhereAndTheCallEnds) {
  game.AddPlayer(2, "Killer", "Killer Ship");
  Reload();
  ASSERT_EQ(game.ReadSector(1).occupants(1), kSlot);
  store::PlayerRecord lost = game.ReadPlayer(kSlot);
  lost.fighters = -2;  // destroyed by slot 2
  game.WritePlayer(kSlot, lost);
  w.Type("\r");
  EXPECT_EQ(Play({GetParam().first}), 0);
  EXPECT_EQ(game.ReadPlayer(kSlot), lost) << "the file's record is kept";
  for (int k = 1; k <= 12; ++k) EXPECT_NE(game.ReadSector(1).occupants(k), kSlot) << "listed nowhere";
  EXPECT_NE(w.caller.bytes.find("Your ship was destroyed by Killer"), std::string::npos);
  EXPECT_NE(w.caller.bytes.find("Now Exiting Kestrava..."), std::string::npos);
  EXPECT_EQ(w.caller.bytes.find("Option (H=help)?"), std::string::npos) << "no prompt after the re-read";
}

INSTANTIATE_TEST_SUITE_P(Rereads, RereadFindsDestroyed,
                         ::testing::Values(RereadCase{"SectorLoaded", LoadSectorThenPrompt},
                                           RereadCase{"ScreenRedrawn", RereadThenRedraw},
                                           RereadCase{"SavedMovingOn", MoveOnThenPrompt}),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs enter on a thread while this test holds the lock of sector record s
// (through its own open of galmap.fil, as another node would); true when the
// record of slot on file names sector s while the claim of a place there
// waits. The tenth-day tidy keeps a listing only when the ship's record
// names that sector.
bool RecordNamesSectorBeforeTheClaim(GameFolder& game, int slot, int s, const std::function<void()>& enter) {
  store::RecordFile galmap =
      store::RecordFile::Open("galmap.fil", store::SectorRecord::kLength, store::Access::kReadWrite, game.folder());
  auto held = std::make_unique<store::RecordLock>(galmap, s);
  std::thread node(enter);
  bool named = false;
  for (int tries = 0; tries < 100 && !named; ++tries) {
    named = game.ReadPlayer(slot).sector == s;
    if (!named) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  held.reset();  // the claim goes on
  node.join();
  return named;
}

// The reads that set a base wait while another node writes the record.
TEST_F(GameStateTest, LoadingTheSectorWaitsForAnotherNodesWriteOfEitherRecord) {
  for (const bool player : {false, true}) {
    SCOPED_TRACE(player ? "the caller's record" : "the sector record");
    store::RecordFile other =
        player ? store::RecordFile::Open("players.fil", store::PlayerRecord::kLength, store::Access::kReadWrite,
                                         game.folder())
               : store::RecordFile::Open("galmap.fil", store::SectorRecord::kLength, store::Access::kReadWrite,
                                         game.folder());
    std::atomic<bool> done{false};
    std::thread node;
    {
      const store::RecordLock lock(other, 1);
      node = std::thread([&] {
        LoadSector();
        done = true;
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      EXPECT_FALSE(done) << "the read waits for the write";
      if (player) {
        store::PlayerRecord r = game.ReadPlayer(kSlot);
        r.holds = 44;
        game.WritePlayer(kSlot, r);
      } else {
        store::SectorRecord r = game.ReadSector(1);
        r.sector_mines = 9;
        game.WriteSector(1, r);
      }
    }
    node.join();
    if (player) {
      EXPECT_EQ(RecordCopy().holds, 44);
    } else {
      EXPECT_EQ(sector_mines, 9);
    }
  }
}

TEST_F(GameStateTest, TheRecordNamesTheSectorBeforeTheShipIsListedThere) {
  game.AddPlayer(2, "Crowd", "Crowd Ship");
  const auto list_nowhere = [&](int s) {
    store::SectorRecord r = game.ReadSector(s);
    for (int k = 1; k <= 12; ++k) {
      if (r.occupants(k) == kSlot) r.occupants(k) = 0;
    }
    game.WriteSector(s, r);
  };
  // Straight into sector 5, as a warp goes.
  sector = 5;
  EXPECT_TRUE(RecordNamesSectorBeforeTheClaim(game, kSlot, 5, [] { EnterSector(); }));
  EXPECT_EQ(game.ReadSector(5).occupants(1), kSlot);
  EXPECT_EQ(game.ReadPlayer(kSlot).sector, 5);

  // Sector 7 full: sent on to the random sector drawn next.
  store::SectorRecord seven = game.ReadSector(7);
  for (int k = 1; k <= 12; ++k) seven.occupants(k) = 2;
  game.WriteSector(7, seven);
  auto draw = GAME.rnd;
  const int next = static_cast<int>(std::floor(draw.Rnd() * sector_count + 1));
  ASSERT_NE(next, 7);
  list_nowhere(5);
  sector = 7;
  EXPECT_TRUE(RecordNamesSectorBeforeTheClaim(game, kSlot, next, [] { EnterSector(); }));
  EXPECT_EQ(sector, next);
  EXPECT_NE(store::PlaceOf(store::Encode(game.ReadSector(next)), store::SectorMergeRules(max_players).list, kSlot), 0);

  // A ship started over in sector 1.
  list_nowhere(next);
  list_nowhere(1);
  Claim claim = Claim::kSectorFull;
  EXPECT_TRUE(RecordNamesSectorBeforeTheClaim(game, kSlot, 1, [&] {
    claim = ClaimSlotAndPlace("Test Caller             ", 1, [](const store::PlayerRecord& on_file) {
      store::PlayerRecord r = on_file;
      r.sector = 1;
      return r;
    });
  }));
  EXPECT_EQ(claim, Claim::kDone);
  EXPECT_EQ(game.ReadSector(1).occupants(1), kSlot);
}

// At sign-on a ship is listed once, at its first place in its own sector; a
// ship listed nowhere stays hidden.
TEST_F(GameStateTest, ListInOwnSectorOnlyLeavesOneEntry) {
  game.AddPlayer(2, "Crowd", "Crowd Ship");
  struct Case {
    const char* what;
    int16_t sector;                        // the record's before
    std::vector<std::pair<int, int>> listed;  // (sector, place) entries naming the ship
    bool own_full;                         // the record's sector has no free place
    int16_t sector_after;
    std::vector<std::pair<int, int>> after;
  };
  const Case cases[] = {
      {"twice in its own sector", 5, {{5, 3}, {5, 9}}, false, 5, {{5, 3}}},
      {"twice in its own full sector", 5, {{5, 3}, {5, 9}}, true, 5, {{5, 3}}},
      {"twice at home and once elsewhere", 5, {{2, 1}, {5, 4}, {5, 6}}, false, 5, {{5, 4}}},
      {"twice elsewhere, its own sector full", 5, {{8, 2}, {8, 11}}, true, 8, {{8, 2}}},
      {"hidden, listed nowhere", -6, {}, false, -6, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int s = 1; s <= GameFolder::kSectors; ++s) {
      store::SectorRecord r = game.ReadSector(s);
      for (int k = 1; k <= 12; ++k) r.occupants(k) = (c.own_full && s == std::abs(c.sector)) ? 2 : 0;
      for (const auto& [ls, k] : c.listed) {
        if (ls == s) r.occupants(k) = kSlot;
      }
      game.WriteSector(s, r);
    }
    store::PlayerRecord me = game.ReadPlayer(kSlot);
    me.sector = c.sector;
    game.WritePlayer(kSlot, me);
    ReadOwnRecord();
    ListInOwnSectorOnly();
    std::vector<std::pair<int, int>> listed;
    for (int s = 1; s <= GameFolder::kSectors; ++s) {
      for (int k = 1; k <= 12; ++k) {
        if (game.ReadSector(s).occupants(k) == kSlot) listed.emplace_back(s, k);
      }
    }
    EXPECT_EQ(listed, c.after);
    EXPECT_EQ(game.ReadPlayer(kSlot).sector, c.sector_after);
  }
}

// An occupant entry that names no player slot is an empty place: no record is
// read for it, and a ship entering takes its place.
TEST_F(GameStateTest, AnOccupantEntryOutsideThePlayerSlotsIsAnEmptyPlace) {
  for (const int16_t bad : {int16_t{99}, int16_t{-5}, int16_t{GameFolder::kPlayers + 1}}) {
    SCOPED_TRACE(bad);
    game.AddPlayer(2, "Crowd", "Crowd Ship");
    store::SectorRecord three = game.ReadSector(3);
    for (int k = 1; k <= 12; ++k) three.occupants(k) = 2;
    three.occupants(7) = bad;
    game.WriteSector(3, three);
    sector = 3;
    LoadSector();
    EXPECT_EQ(occupants(7), 0);
    EXPECT_EQ(ship_strength(6), 100);
    EXPECT_TRUE(HasFreePlace(3));
    EnterSector();
    EXPECT_EQ(sector, 3) << "not sent on to a random sector";
    EXPECT_EQ(game.ReadSector(3).occupants(7), kSlot);
    EXPECT_EQ(occupants(7), kSlot);
    // The same entry in the sector a save merges into.
    three.occupants(7) = bad;
    three.occupants(8) = 0;
    game.WriteSector(3, three);
    LoadSector();
    occupants(8) = kSlot;
    three.occupants(7) = bad;
    SaveSector();
    EXPECT_EQ(game.ReadSector(3).occupants(7), 0) << "written as an empty place";
    EXPECT_EQ(game.ReadSector(3).occupants(8), kSlot);
  }
}

}  // namespace
}  // namespace kx::testing
