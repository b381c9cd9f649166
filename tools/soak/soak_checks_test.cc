// The soak's checks find each kind of fault in the listings, the slots, the
// totals and the maintenance's effects, and nothing in a galaxy without faults.
#include "tools/soak/soak_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(SoakChecks, ACloakOrAClearHullKeepsAShipOffTheListsOnPurpose) {
  Galaxy g;
  g.sectors[2].occupants(1) = 0;  // slot 2, in sector 3, listed nowhere
  g.players[1].equipment(store::cloak_state) = -1;
  ListingFigures f = CheckListings(g.players, g.sectors);
  EXPECT_EQ(f.unlisted, 0);
  EXPECT_EQ(f.hidden, 1);
  g.players[1].equipment(store::cloak_state) = 1;  // fitted, switched off
  EXPECT_EQ(CheckListings(g.players, g.sectors).unlisted, 1);
  // Switched off by the next sign-on, the ship stays off until it moves.
  f = CheckListings(g.players, g.sectors, {2});
  EXPECT_EQ(f.unlisted, 0);
  EXPECT_EQ(f.hidden, 1);
  EXPECT_TRUE(f.findings.empty());
  EXPECT_EQ(CheckListings(g.players, g.sectors, {1}).unlisted, 1) << "another ship's cloak hides nothing";
  g.players[1].hull_colour = 3;  // Clear
  f = CheckListings(g.players, g.sectors);
  EXPECT_EQ(f.unlisted, 0);
  EXPECT_EQ(f.hidden, 1);
  // A hidden ship that is listed all the same is simply listed.
  g.sectors[2].occupants(1) = 2;
  EXPECT_EQ(CheckListings(g.players, g.sectors).hidden, 0);
}

TEST(SoakChecks, TotalsSumShipsAndSectorsAndTheRestockedRates) {
  Galaxy g;
  g.players[0].gold = 100.5f;
  g.players[0].cargo(2) = 7;
  g.players[0].mines = 3;
  g.players[1].gold = 10;
  g.players[1].fuel = 20;
  g.players[2].gold = 1e6f;  // a free slot counts for nothing
  g.players[3].gold = 5;     // a destroyed ship's gold still lies in its record
  g.sectors[0].stasis_gold = 1000;
  g.sectors[0].stasis_fuel = -300;  // a trapped vampire: the magnitude is the fuel held
  g.sectors[1].fighter_count = 40;
  g.sectors[1].sector_mines = 2;
  g.sectors[2].port_goods(1) = 11;
  g.sectors[2].port_restock(1) = 4;
  g.sectors[2].port_restock(3) = 6;
  g.sectors[3].planet_goods(4) = 9;
  g.sectors[3].planet_production(2) = 50;  // no food rate: never regrown
  const Totals t = SumTotals(g.players, g.sectors);
  EXPECT_DOUBLE_EQ(t.gold, 100.5 + 10 + 5 + 1000);
  EXPECT_DOUBLE_EQ(t.goods, 7 + 11 + 9);
  EXPECT_DOUBLE_EQ(t.fuel, 50000 + 20 + 50000 + 300);
  EXPECT_DOUBLE_EQ(t.fighters, 100 + 100 + 40) << "a destroyed ship's marker is no fighters";
  EXPECT_DOUBLE_EQ(t.mines, 3 + 2);
  EXPECT_DOUBLE_EQ(t.daily_regrowth, 4 + 6);
}

TEST(SoakChecks, TotalsMayGrowOnlyByWhatTheCallersSawCreated) {
  Totals before;
  before.gold = 1e6;
  before.goods = 500;
  before.fighters = 100;
  before.mines = 10;
  Credits seen;
  seen.gold = 2000;
  seen.goods = 0;
  seen.fighters = 50;
  seen.mines = 5;
  seen.maintenance_runs = 1;
  struct Case {
    const char* what;
    std::function<void(Totals&)> change;
    std::size_t findings;
  };
  const Case cases[] = {
      {"nothing changed", [](Totals&) {}, 0},
      {"gold spent", [](Totals& t) { t.gold -= 5000; }, 0},
      {"gold grown by what was seen", [](Totals& t) { t.gold += 2000; }, 0},
      {"gold grown beyond it", [](Totals& t) { t.gold += 2100; }, 1},
      {"goods regrown by one day", [](Totals& t) { t.goods += 30; }, 0},
      {"goods grown beyond a day's regrowth", [](Totals& t) { t.goods += 31; }, 1},
      {"fighters bought", [](Totals& t) { t.fighters += 50; }, 0},
      {"fighters from nowhere", [](Totals& t) { t.fighters += 51; }, 1},
      {"mines from nowhere", [](Totals& t) { t.mines += 6; }, 1},
      {"everything doubled", [](Totals& t) {
         t.gold *= 2;
         t.goods *= 2;
         t.fighters *= 2;
         t.mines *= 2;
       }, 4},
  };
  for (const Case& c : cases) {
    Totals after = before;
    after.daily_regrowth = 30;
    c.change(after);
    EXPECT_EQ(CheckTotals(before, after, seen).size(), c.findings) << c.what;
  }
  // Without a maintenance run no goods regrow at all.
  Totals after = before;
  after.daily_regrowth = 30;
  after.goods += 1;
  seen.maintenance_runs = 0;
  EXPECT_EQ(CheckTotals(before, after, seen).size(), 1u);
}

TEST(SoakChecks, AShipHoldsTheGoldItsCallerSawBeforeQuitting) {
  Galaxy g;
  g.players[0].gold = 12345.5f;  // the maintenance may since have dropped the half
  g.players[1].gold = 700;
  int compared = 0;
  EXPECT_TRUE(CheckSavedGold(g.players, {{"One", 12345.5}, {"Two", 700}, {"Four", 1}, {"Nobody", 5}}, compared)
                  .empty());
  EXPECT_EQ(compared, 2) << "the destroyed ship and an unknown name are not compared";
  const auto findings = CheckSavedGold(g.players, {{"One", 12345.5}, {"Two", 600}}, compared);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_NE(findings[0].find("slot 2"), std::string::npos) << findings[0];
}

// The parked sector and ship as the soak makes them, and as n days of the
// daily maintenance leave them.
struct Parked {
  SectorRecord sector;
  PlayerRecord ship = store::NewPlayerRecord("Parked", "Ship", {}, 0);
  Parked() {
    for (int k = 1; k <= 4; ++k) {
      sector.port_restock(k) = static_cast<int16_t>(2 * k + 1);
      sector.port_goods(k) = static_cast<int16_t>(k - 1);
      sector.planet_production(k) = static_cast<int16_t>(2 * k);
      sector.planet_goods(k) = 1;
    }
    ship.fuel = 1000.75f;
  }
  std::pair<SectorRecord, PlayerRecord> After(int days) const {
    SectorRecord s = sector;
    PlayerRecord p = ship;
    for (int k = 1; k <= 4; ++k) {
      s.port_goods(k) = static_cast<int16_t>(std::min(s.port_goods(k) + days * s.port_restock(k), 7 * s.port_restock(k)));
      s.planet_goods(k) =
          static_cast<int16_t>(std::min(s.planet_goods(k) + days * s.planet_production(k), 7 * s.planet_production(k)));
    }
    if (days > 0) p.fuel = static_cast<float>(1000 + days * (p.ship_class + 1) * 25000);
    return {s, p};
  }
};

TEST(SoakChecks, TheParkedSectorAndShipTellHowManyMaintenanceDaysPassed) {
  const Parked parked;
  for (int ran = 0; ran <= 3; ++ran) {
    const auto [sector, ship] = parked.After(ran);
    for (int expected = 0; expected <= 2; ++expected) {
      const auto findings = CheckMaintenanceEffects(parked.sector, sector, parked.ship, ship, expected);
      if (ran == expected) {
        EXPECT_TRUE(findings.empty()) << ran << " days: " << (findings.empty() ? "" : findings.front());
      } else {
        // Every good of the port and the planet, and the fuel, show it.
        EXPECT_EQ(findings.size(), 9u) << ran << " days run, " << expected << " expected";
      }
    }
  }
  // The fuel's fraction is dropped by the run: keeping it is a fault.
  auto [sector, ship] = parked.After(1);
  ship.fuel += 0.75f;
  EXPECT_EQ(CheckMaintenanceEffects(parked.sector, sector, parked.ship, ship, 1).size(), 1u);
}

TEST(SoakChecks, MaintenanceStopsAtSevenDaysWorthAndSkipsAPortWithoutAFoodRate) {
  Parked parked;
  parked.sector.port_goods(2) = 33;  // rate 5: a cap of 35, not 38
  parked.sector.planet_production(1) = 0;
  auto [sector, ship] = parked.After(1);
  sector.port_goods(2) = 35;
  for (int k = 1; k <= 4; ++k) sector.planet_goods(k) = parked.sector.planet_goods(k);
  EXPECT_TRUE(CheckMaintenanceEffects(parked.sector, sector, parked.ship, ship, 1).empty());
  sector.port_goods(2) = 40;
  EXPECT_EQ(CheckMaintenanceEffects(parked.sector, sector, parked.ship, ship, 1).size(), 1u);
}


// The ledger reads figures as the game writes them, commas and exponents too.
TEST(SoakLedger, FiguresAreReadAsTheGameWritesThem) {
  const struct {
    const char* text;
    double value;  // NaN: no figure
  } cases[] = {
      {" 1234", 1234},   {"-12 gAu", -12},        {" 1.234567E+07", 12345670}, {"20,000 gAu", 20000},
      {" 0", 0},         {" .5", 0.5},            {"abc", std::nan("")},       {"", std::nan("")},
      {",5", std::nan("")},
  };
  for (const auto& c : cases) {
    const double got = ReadFigure(c.text);
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(got)) << c.text;
    } else {
      EXPECT_DOUBLE_EQ(got, c.value) << c.text;
    }
  }
  EXPECT_DOUBLE_EQ(AmountBefore("Clean out your Vampire trap for 20,000 gAu (y/n)? ", " gAu"), 20000);
  EXPECT_DOUBLE_EQ(AmountBefore("Upgrading to Class 3 will cost 150000 gau.", " gau."), 150000);
  EXPECT_TRUE(std::isnan(AmountBefore("Buy a scanner (y/n)? ", " gAu")));
  EXPECT_TRUE(std::isnan(AmountBefore("for gAu", " gAu")));
}

// A Redo's bytes: the last figure at each panel place counts, colours and
// other places are passed by; Info gives mines and the costs.
TEST(SoakLedger, PanelsAndInfoGiveEveryFigureOfTheShip) {
  const std::string redraw =
      "\x1b[1;65H 500           \x1b[1;42HPort\x1b[33m\x1b[15;47H 3000    \x1b[15;68H 120     "
      "\x1b[8;64H 60\x1b[9;64H 5\x1b[10;64H 0\x1b[11;64H 7\x1b[12;64H 1.2E+07\x1b[1;65H 740           ";
  ShipReading r;
  ReadPanels(redraw, r);
  EXPECT_EQ(r.value[kGold], 740);
  EXPECT_EQ(r.value[kFuel], 3000);
  EXPECT_EQ(r.value[kFighters], 120);
  EXPECT_EQ(r.value[kHolds], 60);
  EXPECT_EQ(r.value[kCargo1], 5);
  EXPECT_EQ(r.value[kCargo2], 0);
  EXPECT_EQ(r.value[kCargo3], 7);
  EXPECT_EQ(r.value[kCargo4], 12000000);
  EXPECT_TRUE(std::isnan(r.value[kMines]));

  ReadInfo("Soak Ship 1               Class 2 ship (Trader)\nCosts:  515 to move,  380 to port\n"
           "Laser Cannon Class:  2   Mines:  40  Your Strength:  9000   Total Kills:  0\n",
           r);
  EXPECT_EQ(r.value[kMines], 40);
  EXPECT_EQ(r.move_cost, 515);
  EXPECT_EQ(r.port_cost, 380);
}

// A change is checked field by field against the rules' amount or range,
// within what seven-digit figures show; a field not read is not checked.
TEST(SoakLedger, AChangeOutsideTheRulesIsFoundByField) {
  ShipReading before;
  before.value[kGold] = 2000000;
  before.value[kCargo2] = 10;
  before.value[kFighters] = 100;
  const struct {
    const char* what;
    double gold, cargo2, fighters;  // after
    int findings;
  } cases[] = {
      {"the sale as priced", 2000000 + 4 * 26, 6, 100, 0},
      {"the sale paid double", 2000000 + 8 * 26, 6, 100, 1},
      {"holds not taken", 2000000 + 4 * 26, 10, 100, 1},
      {"rounding of a large sum", 2000000 + 4 * 26 + 3, 6, 100, 0},
      {"a lost hold too many and a fighter gone", 2000000 + 4 * 26, 5, 99, 2},
  };
  for (const auto& c : cases) {
    Change sale;
    sale.Add(kGold, 4 * 26);
    sale.Add(kCargo2, -4);
    ShipReading after = before;
    after.value[kGold] = c.gold;
    after.value[kCargo2] = c.cargo2;
    after.value[kFighters] = c.fighters;
    const std::vector<std::string> lines = CheckChange(before, after, sale);
    EXPECT_EQ(static_cast<int>(lines.size()), c.findings) << c.what;
  }
  // A range: a mail order of 10 that may lose up to a fifth.
  Change order;
  order.Add(kFighters, 10);
  order.Widen(kFighters, 2, 0);
  for (const auto& [fighters, findings] : std::vector<std::pair<double, int>>{{108, 0}, {110, 0}, {107, 1}, {111, 1}}) {
    ShipReading after = before;
    after.value[kFighters] = fighters;
    EXPECT_EQ(static_cast<int>(CheckChange(before, after, order).size()), findings) << fighters;
  }
  ShipReading unread = before;
  unread.value[kGold] = std::nan("");
  EXPECT_TRUE(CheckChange(before, unread, Change()).empty());
  const std::vector<std::string> lines = CheckChange(before, [&] { ShipReading a = before; a.value[kGold] += 208; return a; }(), Change());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("gold went from 2000000 to 2000208"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace kx::soak
