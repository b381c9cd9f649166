// The player's and the sector's state moved between the record files and
// memory, and a ship placed into a sector.
#include <gtest/gtest.h>

#include <fstream>

#include "game/game_state.h"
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

}  // namespace
}  // namespace kx::testing
