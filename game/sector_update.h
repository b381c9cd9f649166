// A change of the current sector that must see the record as the file holds
// it now (founding on a sector another node may have colonised meanwhile,
// placing or taking a stasis field another node may have placed or taken):
// one locked step on galmap.fil, then the sector state and its save base read
// from the file again.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "game/game_state.h"
#include "game/record_files.h"
#include "store/codec.h"
#include "store/records.h"
#include "store/save_path.h"

namespace kx::game {

// change(record) gets sector record `sector` as the file holds it under the
// record's lock and changes it; it is written when change returns true.
// The sector state is saved first, so nothing changed in it since the last
// save (goods taken from the planet, say) is lost when LoadSector replaces it
// afterwards; then the state holds the file's record and the next SaveSector
// merges against it. Returns whether the record was written.
template <class Change>
bool UpdateCurrentSector(Change&& change) {
  SaveSector();
  bool written = false;
  store::UpdateRecord(SectorFile(), sector, [&](std::span<uint8_t> bytes) {
    store::SectorRecord r = store::Decode<store::SectorRecord>(std::span<const uint8_t>(bytes));
    if (!change(r)) return false;
    const auto out = store::Encode(r);
    std::copy(out.begin(), out.end(), bytes.begin());
    written = true;
    return true;
  });
  LoadSector();
  return written;
}

}  // namespace kx::game
