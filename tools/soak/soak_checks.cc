#include "tools/soak/soak_checks.h"

#include <cstdlib>
#include <map>

#include "store/codec.h"

namespace kx::soak {

ListingFigures CheckListings(const std::vector<store::PlayerRecord>& players,
                             const std::vector<store::SectorRecord>& sectors) {
  ListingFigures f;
  const int slots = static_cast<int>(players.size());
  // listings[slot - 1]: the sectors listing that slot, once per place.
  std::vector<std::vector<int>> listings(players.size());
  for (int s = 1; s <= static_cast<int>(sectors.size()); ++s) {
    const store::SectorRecord& r = sectors[static_cast<std::size_t>(s - 1)];
    for (int k = 1; k <= 12; ++k) {
      const int slot = r.occupants(k);
      if (slot == 0) continue;
      if (slot < 1 || slot > slots) {
        ++f.stale_listings;
        f.findings.push_back("sector " + std::to_string(s) + " place " + std::to_string(k) +
                             " lists slot " + std::to_string(slot) + ", which is no player slot");
        continue;
      }
      listings[static_cast<std::size_t>(slot - 1)].push_back(s);
    }
  }
  for (int slot = 1; slot <= slots; ++slot) {
    const store::PlayerRecord& p = players[static_cast<std::size_t>(slot - 1)];
    const std::vector<int>& where = listings[static_cast<std::size_t>(slot - 1)];
    const bool live = !p.IsFree() && p.fighters >= 0;
    const int home = live ? std::abs(static_cast<int>(p.sector)) : 0;  // 0: listed nowhere
    int at_home = 0;
    for (int s : where) {
      if (s == home) {
        ++at_home;
        continue;
      }
      ++f.stale_listings;
      f.findings.push_back("sector " + std::to_string(s) + " lists slot " + std::to_string(slot) +
                           (live ? ", whose ship is in sector " + std::to_string(home)
                                 : p.IsFree() ? ", a free slot" : ", a destroyed ship"));
    }
    if (!live) continue;
    ++f.live_ships;
    if (at_home == 0) {
      ++f.unlisted;
      f.unlisted_slots.push_back(slot);
      f.findings.push_back("slot " + std::to_string(slot) + " is not listed in its sector " +
                           std::to_string(home));
    } else if (at_home > 1) {
      ++f.listed_twice;
      f.findings.push_back("slot " + std::to_string(slot) + " is listed " + std::to_string(at_home) +
                           " times in sector " + std::to_string(home));
    }
  }
  return f;
}

SlotFigures CheckSlots(const std::vector<store::PlayerRecord>& players,
                       const std::vector<std::string>& names) {
  SlotFigures f;
  std::map<std::string, int> holders;  // padded name -> slots holding it
  for (const store::PlayerRecord& p : players) {
    if (!p.IsFree()) ++holders[p.player_name];
  }
  for (const std::string& name : names) {
    const auto it = holders.find(store::FixedText(name, 24));
    const int count = it == holders.end() ? 0 : it->second;
    if (count == 0) {
      ++f.lost_ships;
      f.findings.push_back("no slot holds the ship " + name + " named");
    } else if (count > 1) {
      ++f.duplicate_names;
      f.findings.push_back(std::to_string(count) + " slots hold the name " + name);
    }
  }
  return f;
}

}  // namespace kx::soak
