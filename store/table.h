// Fixed tables indexed from 1, as the game's records number them:
// cargo(1) is food, occupants(12) the last place of a sector.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "store/run_error.h"

namespace kx {

template <class T, std::size_t N>
struct Table {
  std::array<T, N> items{};

  static constexpr int size() { return static_cast<int>(N); }

  // Element i, 1 <= i <= N; any other index is a run-time error.
  T& operator()(int i, std::source_location where = std::source_location::current()) {
    Check(i, where);
    return items[static_cast<std::size_t>(i - 1)];
  }
  const T& operator()(int i, std::source_location where = std::source_location::current()) const {
    Check(i, where);
    return items[static_cast<std::size_t>(i - 1)];
  }

  bool operator==(const Table&) const = default;

 private:
  static void Check(int i, std::source_location where) {
    if (i < 1 || i > static_cast<int>(N)) {
      throw RunError(kSubscriptOutOfRange,
                     "table index " + std::to_string(i) + " outside 1.." + std::to_string(N), where);
    }
  }
};

}  // namespace kx
