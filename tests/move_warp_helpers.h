// Helpers of the moving and warp tests: the caller's rows, seeds chosen by
// what their first draws give, and sector lists written and looked up.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "store/random.h"
#include "store/records.h"
#include "tests/game_fixture.h"

namespace kx::testing {

// The first seed from `from` on whose generator, freshly seeded, satisfies pred.
inline uint64_t SeedWhere(const std::function<bool(Random&)>& pred, uint64_t from = 1) {
  for (uint64_t s = from; s < from + 2000000; ++s) {
    Random r(s);
    if (pred(r)) return s;
  }
  ADD_FAILURE() << "no seed found";
  return from;
}

// Whether sector record r lists slot among its 12 places.
inline bool Lists(const store::SectorRecord& r, int slot) {
  for (int k = 1; k <= 12; ++k) {
    if (r.occupants(k) == slot) return true;
  }
  return false;
}

// count rows of the caller's screen from row first on.
inline std::vector<std::string> Rows(const Caller& caller, int first, int count) {
  std::vector<std::string> rows;
  for (int r = first; r < first + count; ++r) rows.push_back(caller.Row(r));
  return rows;
}

// The caller's row r padded to 80 columns.
inline std::string Padded(const Caller& caller, int r) {
  std::string row = caller.Row(r);
  row.resize(80, ' ');
  return row;
}

// Writes slots into the places of sector s's record, in order; the other
// places are freed.
inline void List(const GameFolder& game, int s, const std::vector<int16_t>& slots) {
  store::SectorRecord r = game.ReadSector(s);
  for (int k = 1; k <= 12; ++k) r.occupants(k) = k <= static_cast<int>(slots.size()) ? slots[k - 1] : 0;
  game.WriteSector(s, r);
}

}  // namespace kx::testing
