// The checks kx_soak makes of a game folder after its callers have gone: each
// live ship listed exactly once, in the sector its record names, and every
// caller who named a ship still owning exactly one player slot.
#pragma once

#include <string>
#include <vector>

#include "store/records.h"

namespace kx::soak {

struct ListingFigures {
  int live_ships = 0;      // occupied slots whose ship is not marked destroyed
  int stale_listings = 0;  // places listing a ship that is elsewhere, destroyed, free or not a slot
  int listed_twice = 0;    // live ships listed in more than one place of their own sector
  int unlisted = 0;        // live ships missing from the sector their record names
  std::vector<int> unlisted_slots;    // their slots
  std::vector<std::string> findings;  // one line per fault, naming the sector or slot
};

// players[i] is slot i + 1, sectors[i] sector i + 1.
ListingFigures CheckListings(const std::vector<store::PlayerRecord>& players,
                             const std::vector<store::SectorRecord>& sectors);

struct SlotFigures {
  int lost_ships = 0;       // callers who named a ship and whose name no slot holds now
  int duplicate_names = 0;  // callers whose name more than one slot holds
  std::vector<std::string> findings;
};

// names: the callers' names (as typed, unpadded) that named a ship.
SlotFigures CheckSlots(const std::vector<store::PlayerRecord>& players,
                       const std::vector<std::string>& names);

}  // namespace kx::soak
