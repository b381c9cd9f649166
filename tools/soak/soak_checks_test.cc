// The soak's checks find each kind of fault in the listings and the slots,
// and nothing in a galaxy without faults.
#include "tools/soak/soak_checks.h"

#include <gtest/gtest.h>

#include <functional>

namespace kx::soak {
namespace {

using store::PlayerRecord;
using store::SectorRecord;

// Five sectors and four slots: slot 1 in sector 2, slot 2 hidden in sector 3
// (a negative sector), slot 3 free, slot 4 destroyed; each live ship listed
// once where it is.
struct Galaxy {
  std::vector<PlayerRecord> players;
  std::vector<SectorRecord> sectors;
  Galaxy() : players(4), sectors(5) {
    players[0] = store::NewPlayerRecord("One", "Ship One", {}, 0);
    players[0].sector = 2;
    players[1] = store::NewPlayerRecord("Two", "Ship Two", {}, 0);
    players[1].sector = -3;
    players[2] = store::FreePlayerRecord();
    players[3] = store::NewPlayerRecord("Four", "Ship Four", {}, 0);
    players[3].fighters = -2;  // destroyed by slot 2
    sectors[1].occupants(5) = 1;
    sectors[2].occupants(1) = 2;
  }
};

struct ListingCase {
  const char* what;
  std::function<void(Galaxy&)> change;
  int stale, twice, unlisted;
};

TEST(SoakChecks, ListingFaultsAreFoundAndCountedByKind) {
  const ListingCase cases[] = {
      {"no fault", [](Galaxy&) {}, 0, 0, 0},
      {"a ship also listed where it was", [](Galaxy& g) { g.sectors[3].occupants(12) = 1; }, 1, 0, 0},
      {"a ship listed only where it was", [](Galaxy& g) {
         g.sectors[1].occupants(5) = 0;
         g.sectors[0].occupants(2) = 1;
       }, 1, 0, 1},
      {"a ship in two places of its sector", [](Galaxy& g) { g.sectors[1].occupants(6) = 1; }, 0, 1, 0},
      {"a ship listed nowhere", [](Galaxy& g) { g.sectors[2].occupants(1) = 0; }, 0, 0, 1},
      {"a free slot listed", [](Galaxy& g) { g.sectors[4].occupants(3) = 3; }, 1, 0, 0},
      {"a destroyed ship listed", [](Galaxy& g) { g.sectors[0].occupants(1) = 4; }, 1, 0, 0},
      {"a listing of no slot", [](Galaxy& g) { g.sectors[0].occupants(1) = 5; }, 1, 0, 0},
  };
  for (const ListingCase& c : cases) {
    Galaxy g;
    c.change(g);
    const ListingFigures f = CheckListings(g.players, g.sectors);
    EXPECT_EQ(f.live_ships, 2) << c.what;
    EXPECT_EQ(f.stale_listings, c.stale) << c.what;
    EXPECT_EQ(f.listed_twice, c.twice) << c.what;
    EXPECT_EQ(f.unlisted, c.unlisted) << c.what;
    EXPECT_EQ(f.findings.size(), static_cast<std::size_t>(c.stale + c.twice + c.unlisted)) << c.what;
  }
}

TEST(SoakChecks, UnlistedSlotsAreNamed) {
  Galaxy g;
  g.sectors[2].occupants(1) = 0;
  EXPECT_EQ(CheckListings(g.players, g.sectors).unlisted_slots, std::vector<int>{2});
}

TEST(SoakChecks, ACallerWhoNamedAShipOwnsExactlyOneSlot) {
  Galaxy g;
  EXPECT_EQ(CheckSlots(g.players, {"One", "Two", "Four"}).findings.size(), 0u)
      << "a destroyed ship still holds its slot";
  const SlotFigures lost = CheckSlots(g.players, {"One", "Three"});
  EXPECT_EQ(lost.lost_ships, 1);
  EXPECT_EQ(lost.duplicate_names, 0);
  g.players[2] = store::NewPlayerRecord("One", "Other Ship", {}, 0);
  const SlotFigures twice = CheckSlots(g.players, {"One"});
  EXPECT_EQ(twice.lost_ships, 0);
  EXPECT_EQ(twice.duplicate_names, 1);
}

}  // namespace
}  // namespace kx::soak
