#include "kxlib/path_finder.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "store/shared_blocks.h"

namespace kx::kxlib {
namespace {

constexpr int kLinks = 6;     // connection positions per sector
constexpr int kShortest = 2;  // a direct connection the front end answers itself
constexpr int kLongest = 8;   // the path finder's range, in jumps

// The connection table as the search sees it.
struct Galaxy {
  int sector_count;  // 0..kMostSectors

  bool Holds(int x) const { return x >= 1 && x <= sector_count; }
  // Sector x's j-th connection (x in the galaxy, j in 1..6); 0 where the entry
  // is no connection: the sector's own number or one outside the galaxy.
  int Link(int x, int j) const {
    const int y = GAME.connections.items[static_cast<std::size_t>(x - 1)].items[static_cast<std::size_t>(j - 1)];
    return (Holds(y) && y != x) ? y : 0;
  }
};

// The connections turned round: for each sector, the sectors with a
// connection to it, each once. Built when the table is new, not per call.
struct ReverseIndex {
  uint32_t version;     // GAME.connections_version it was built for; 0 = none
  int sector_count;     // the sector count it was built for
  int32_t start[kMostSectors + 2];         // from[start[x] .. start[x+1]) lead to x
  int16_t from[kMostSectors * kLinks];     // the leading sectors, grouped by target
  int32_t fill[kMostSectors + 1];          // while building: where x's next entry goes
};
ReverseIndex reverse;

void BuildReverseIndex(const Galaxy& g) {
  const int n = g.sector_count;
  std::fill(reverse.start, reverse.start + n + 2, 0);
  // Counts first (shifted by one), then offsets, then the entries.
  for (int x = 1; x <= n; ++x) {
    for (int j = 1; j <= kLinks; ++j) {
      const int y = g.Link(x, j);
      bool repeat = y == 0;
      for (int i = 1; i < j && !repeat; ++i) repeat = g.Link(x, i) == y;
      if (!repeat) ++reverse.start[y + 1];
    }
  }
  for (int x = 1; x <= n + 1; ++x) reverse.start[x] += reverse.start[x - 1];
  std::copy(reverse.start, reverse.start + n + 1, reverse.fill);
  for (int x = 1; x <= n; ++x) {
    for (int j = 1; j <= kLinks; ++j) {
      const int y = g.Link(x, j);
      bool repeat = y == 0;
      for (int i = 1; i < j && !repeat; ++i) repeat = g.Link(x, i) == y;
      if (!repeat) reverse.from[reverse.fill[y]++] = static_cast<int16_t>(x);
    }
  }
  reverse.sector_count = n;
}

// The reverse index of the table as it is now. A table whose version is 0
// (nobody said it is new) is indexed afresh each time.
void UpdateReverseIndex(const Galaxy& g) {
  const uint32_t version = GAME.connections_version;
  if (version != 0 && version == reverse.version && g.sector_count == reverse.sector_count) return;
  BuildReverseIndex(g);
  reverse.version = version;
}

// Working state kept from call to call, so that a search allocates nothing.
// A mark belongs to the running search when it is at least base: it is then
// base + the sector's distance in jumps (kDead: leads to no shortest route).
constexpr uint32_t kMarkSpan = 16;  // base advances by this much per search
constexpr uint32_t kDead = kMarkSpan - 1;
struct SearchState {
  uint32_t base;                           // the running search's marks start here
  uint32_t ahead[kMostSectors + 1];        // base + jumps from the start
  uint32_t behind[kMostSectors + 1];       // base + jumps to the target
  int16_t ahead_queue[kMostSectors + 1];   // the sectors reached from the start, by distance
  int16_t behind_queue[kMostSectors + 1];  // the sectors that reach the target, by distance
};
SearchState state;

void NewSearch() {
  state.base += kMarkSpan;
  if (state.base >= kMarkSpan) return;
  // After 2^28 searches old marks could look current: forget them all.
  std::fill(std::begin(state.ahead), std::end(state.ahead), 0u);
  std::fill(std::begin(state.behind), std::end(state.behind), 0u);
  state.base = kMarkSpan;
}

// One side's breadth-first search: the queue holds its sectors in order of
// distance, the current frontier (all at distance depth) in [head, tail).
struct Side {
  uint32_t* mark;
  int16_t* queue;
  int head = 0;
  int tail = 1;
  int depth = 0;
  long cost = 0;  // connections the frontier's expansion will look at

  bool Reached(int x) const { return mark[x] >= state.base && mark[x] != state.base + kDead; }
  int Depth(int x) const { return static_cast<int>(mark[x] - state.base); }
};

// Widens the forward side by one jump. Returns a sector the other side has
// reached as soon as one is met (the rest of the layer is left unexplored),
// else 0.
int ExpandAhead(const Galaxy& g, Side& ahead, const Side& behind) {
  const int end = ahead.tail;
  const uint32_t next = state.base + static_cast<uint32_t>(ahead.depth + 1);
  long cost = 0;
  for (int q = ahead.head; q < end; ++q) {
    const int x = ahead.queue[q];
    for (int j = 1; j <= kLinks; ++j) {
      const int y = g.Link(x, j);
      if (y == 0 || ahead.mark[y] >= state.base) continue;
      if (behind.Reached(y)) return y;
      ahead.mark[y] = next;
      ahead.queue[ahead.tail++] = static_cast<int16_t>(y);
      cost += kLinks;
    }
  }
  ahead.head = end;
  ++ahead.depth;
  ahead.cost = cost;
  return 0;
}

// Widens the backward side by one jump, the whole layer always; true when it
// met a sector the forward side has reached.
bool ExpandBehind(Side& behind, const Side& ahead) {
  const int end = behind.tail;
  const uint32_t next = state.base + static_cast<uint32_t>(behind.depth + 1);
  long cost = 0;
  bool met = false;
  for (int q = behind.head; q < end; ++q) {
    const int x = behind.queue[q];
    for (int32_t r = reverse.start[x]; r < reverse.start[x + 1]; ++r) {
      const int y = reverse.from[r];
      if (behind.mark[y] >= state.base) continue;
      behind.mark[y] = next;
      behind.queue[behind.tail++] = static_cast<int16_t>(y);
      cost += reverse.start[y + 1] - reverse.start[y];
      met = met || ahead.Reached(y);
    }
  }
  behind.head = end;
  ++behind.depth;
  behind.cost = cost;
  return met;
}

// Extends walk[0..k] (walk[k] at distance k from the start) to a sector at
// distance a from the start and behind_depth from the target, one jump at a
// time, trying the positions in order; false when none is reached from
// walk[k]. Every sector on the way lies on a shortest route, so the first
// extension found in position order is that of the first shortest route. A
// sector found to lead nowhere is not tried again.
bool ExtendAhead(const Galaxy& g, const Side& ahead, const Side& behind, int16_t* walk, int k, int a) {
  const int x = walk[k];
  for (int j = 1; j <= kLinks; ++j) {
    const int y = g.Link(x, j);
    if (y == 0) continue;
    if (k + 1 == a) {
      // Every sector the backward side reached at its full depth is at least
      // a jumps from the start: the searches met no sooner.
      if (behind.Reached(y) && behind.Depth(y) == behind.depth) {
        walk[a] = static_cast<int16_t>(y);
        return true;
      }
      continue;
    }
    if (!ahead.Reached(y) || ahead.Depth(y) != k + 1) continue;
    walk[k + 1] = static_cast<int16_t>(y);
    if (ExtendAhead(g, ahead, behind, walk, k + 1, a)) return true;
    ahead.mark[y] = state.base + kDead;
  }
  return false;
}

// Jumps of the shortest route from s to t (t neither s nor next to it) into
// walk[1..], or 0 when it is more than kLongest jumps or there is none.
int ShortestRoute(const Galaxy& g, int s, int t, int16_t* walk) {
  NewSearch();
  Side ahead{state.ahead, state.ahead_queue};
  Side behind{state.behind, state.behind_queue};
  ahead.mark[s] = state.base;
  ahead.queue[0] = static_cast<int16_t>(s);
  ahead.cost = kLinks;
  behind.mark[t] = state.base;
  behind.queue[0] = static_cast<int16_t>(t);
  behind.cost = reverse.start[t + 1] - reverse.start[t];
  // One layer at a time on the cheaper side, until the two meet.
  int meet = 0;
  bool met = false;
  while (!met) {
    if (ahead.head == ahead.tail || behind.head == behind.tail) return 0;
    if (ahead.depth + behind.depth == kLongest) return 0;
    if (ahead.cost <= behind.cost) {
      meet = ExpandAhead(g, ahead, behind);
      met = meet != 0;
    } else {
      met = ExpandBehind(behind, ahead);
    }
  }
  int a = ahead.depth;  // jumps from the start to the meeting layer
  if (meet != 0) ++a;   // met while widening the forward side
  const int d = a + behind.depth;
  walk[0] = static_cast<int16_t>(s);
  if (a > 0 && !ExtendAhead(g, ahead, behind, walk, 0, a)) return 0;  // cannot happen
  // From the meeting layer on, each jump the lowest position one jump nearer.
  for (int k = a; k < d; ++k) {
    const int x = walk[k];
    const int nearer = d - k - 1;
    int y = 0;
    for (int j = 1; j <= kLinks && y == 0; ++j) {
      const int z = g.Link(x, j);
      if (z != 0 && behind.Reached(z) && behind.Depth(z) == nearer) y = z;
    }
    if (y == 0) return 0;  // cannot happen
    walk[k + 1] = static_cast<int16_t>(y);
  }
  return d;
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
  UpdateReverseIndex(g);
  return ShortestRoute(g, s, t, walk);
}

// NumText of a sector number (1..32767): a blank and the digits.
void AppendSector(int x) {
  char digits[8];
  const auto end = std::to_chars(digits, digits + sizeof digits, x).ptr;
  STRINGS.out_text += " ";
  STRINGS.out_text += std::string_view(digits, static_cast<std::size_t>(end - digits));
}

}  // namespace

void FindPath() {
  const Galaxy g{std::clamp(static_cast<int>(DORPCH.sector_count), 0, kMostSectors)};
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

}  // namespace kx::kxlib
