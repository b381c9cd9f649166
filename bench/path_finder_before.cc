// The path finder as it was before the search from both ends: a breadth-first
// search from the start alone, then the first route in position order. Kept
// for the benchmark only, as the figure the library is measured against.
#include "bench/path_finder_before.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "store/shared_blocks.h"

namespace kx::bench {
namespace {

constexpr int kLinks = 6;     // connection positions per sector
constexpr int kShortest = 2;  // a direct connection the front end answers itself
constexpr int kLongest = 8;   // the path finder's range, in jumps

// The connection table as the search sees it.
struct Galaxy {
  int sector_count;

  bool Holds(int x) const { return x >= 1 && x <= sector_count; }
  // Sector x's j-th connection (x in the galaxy, j in 1..6); 0 where the entry
  // is no connection: the sector's own number or one outside the galaxy.
  int Link(int x, int j) const {
    const int y = GAME.connections.items[static_cast<std::size_t>(x - 1)].items[static_cast<std::size_t>(j - 1)];
    return (Holds(y) && y != x) ? y : 0;
  }
};

// Working state kept from call to call, so that a search allocates nothing.
// An entry belongs to the running search only when its stamp is the search's.
struct SearchState {
  uint32_t stamp;
  uint32_t seen[kMostSectors + 1];  // == stamp: layer[x] is x's distance from the start
  uint32_t dead[kMostSectors + 1];  // == stamp: no shortest route to the target goes on from x
  uint8_t layer[kMostSectors + 1];  // jumps from the start, 0..8
  int16_t queue[kMostSectors + 1];  // the breadth-first search's sectors
};
SearchState state;

void NewSearch() {
  if (++state.stamp != 0) return;
  // After 2^32 searches old stamps could match again: forget them all.
  std::fill(std::begin(state.seen), std::end(state.seen), 0u);
  std::fill(std::begin(state.dead), std::end(state.dead), 0u);
  state.stamp = 1;
}

// Jumps from s to t along the connections (t not s), or 0 when t is more than
// kLongest jumps away or out of reach. Leaves the distance of every sector
// nearer than t in state.layer.
int Distance(const Galaxy& g, int s, int t) {
  NewSearch();
  state.seen[s] = state.stamp;
  state.layer[s] = 0;
  state.queue[0] = static_cast<int16_t>(s);
  int head = 0;
  int tail = 1;
  while (head < tail) {
    const int x = state.queue[head++];
    const int next = state.layer[x] + 1;
    if (next > kLongest) break;
    for (int j = 1; j <= kLinks; ++j) {
      const int y = g.Link(x, j);
      if (y == 0 || state.seen[y] == state.stamp) continue;
      state.seen[y] = state.stamp;
      state.layer[y] = static_cast<uint8_t>(next);
      if (y == t) return next;
      state.queue[tail++] = static_cast<int16_t>(y);
    }
  }
  return 0;
}

// Extends walk[0..k] to the target t at distance d, one jump nearer each
// time, trying the positions in order; false when no route goes on from
// walk[k]. A walk of d jumps that ends at t is a shortest route, so its k-th
// sector lies at distance k: the first such walk in position order is the
// first walk of d jumps in position order that ends at t. A sector found to
// lead nowhere is not tried again.
bool Extend(const Galaxy& g, int16_t* walk, int k, int d, int t) {
  const int x = walk[k];
  if (k + 1 == d) {
    for (int j = 1; j <= kLinks; ++j) {
      if (g.Link(x, j) == t) {
        walk[d] = static_cast<int16_t>(t);
        return true;
      }
    }
    return false;
  }
  for (int j = 1; j <= kLinks; ++j) {
    const int y = g.Link(x, j);
    if (y == 0 || state.seen[y] != state.stamp || state.layer[y] != k + 1 || state.dead[y] == state.stamp) continue;
    walk[k + 1] = static_cast<int16_t>(y);
    if (Extend(g, walk, k + 1, d, t)) return true;
    state.dead[y] = state.stamp;
  }
  return false;
}

// Every walk of exactly d jumps from walk[0], in position order (the first
// jump varying slowest), without a jump straight back, until one ends at t.
// Only for a target that is the start itself or next to it, which the front
// end never asks for: there the first walk that ends at t need not be a
// shortest route.
bool Enumerate(const Galaxy& g, int16_t* walk, int d, int t) {
  int position[kLongest + 1] = {};
  int k = 1;
  while (k >= 1) {
    if (++position[k] > kLinks) {
      --k;
      continue;
    }
    const int y = g.Link(walk[k - 1], position[k]);
    if (y == 0 || (k >= 2 && y == walk[k - 2])) continue;
    walk[k] = static_cast<int16_t>(y);
    if (k < d) {
      position[++k] = 0;
      continue;
    }
    if (y == t) return true;
  }
  return false;
}

// The jumps of the route found into walk[1..], or 0 when there is none.
int Route(const Galaxy& g, int s, int t, int16_t* walk) {
  if (!g.Holds(s) || !g.Holds(t)) return 0;
  walk[0] = static_cast<int16_t>(s);
  bool next_door = t == s;
  for (int j = 1; j <= kLinks; ++j) next_door = next_door || g.Link(s, j) == t;
  if (next_door) {
    for (int d = kShortest; d <= kLongest; ++d) {
      if (Enumerate(g, walk, d, t)) return d;
    }
    return 0;
  }
  const int d = Distance(g, s, t);
  return (d >= kShortest && Extend(g, walk, 0, d, t)) ? d : 0;
}

// NumText of a sector number (1..32767): a blank and the digits.
void AppendSector(int x) {
  char digits[8];
  const auto end = std::to_chars(digits, digits + sizeof digits, x).ptr;
  STRINGS.out_text += " ";
  STRINGS.out_text += std::string_view(digits, static_cast<std::size_t>(end - digits));
}

}  // namespace

void FindPathBefore() {
  const Galaxy g{DORPCH.sector_count};
  const int s = DORPCH.sector;
  int16_t walk[kLongest + 1] = {};
  const int jumps = Route(g, s, DORPCH.target_sector, walk);
  for (int i = 1; i <= kLongest; ++i) GAME.path(i) = i <= jumps ? walk[i] : int16_t{0};
  if (jumps == 0) {
    STRINGS.out_text = "Beyond current range..";
    return;
  }
  STRINGS.out_text = "Path found: ";
  AppendSector(s);
  for (int i = 1; i <= jumps; ++i) {
    STRINGS.out_text += "-";
    AppendSector(walk[i]);
  }
}

}  // namespace kx::bench
