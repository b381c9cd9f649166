#include "kxlib/path_finder.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/run_error.h"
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

// The connection table as the search from both ends reads it, built when the
// table is new, not per call: for each sector the sectors it leads to, each
// once, in the order of their first position (a later entry for the same
// sector can never come first), and the sectors that lead to it, each once.
struct Index {
  uint32_t version;  // GAME.connections_version it was built for; 0 = none
  int sector_count;  // the sector count it was built for
  // to[x]: the sectors x leads to, then 0 in the positions left over.
  struct Row {
    int16_t to[kLinks];
  } to[kMostSectors + 1];
  int32_t behind_start[kMostSectors + 2];  // from[behind_start[x] .. behind_start[x+1]): what leads to x
  int16_t from[kMostSectors * kLinks];
  int32_t fill[kMostSectors + 1];          // while building: where x's next entry in from goes
};
Index index;

void BuildIndex(const Galaxy& g) {
  const int n = g.sector_count;
  std::fill(index.behind_start, index.behind_start + n + 2, 0);
  // The forward lists, and the counts of the backward ones (shifted by one).
  for (int x = 1; x <= n; ++x) {
    int16_t* row = index.to[x].to;
    int at = 0;
    for (int j = 1; j <= kLinks; ++j) {
      const int y = g.Link(x, j);
      if (y == 0 || std::find(row, row + at, y) != row + at) continue;
      row[at++] = static_cast<int16_t>(y);
      ++index.behind_start[y + 1];
    }
    std::fill(row + at, row + kLinks, int16_t{0});
  }
  for (int x = 1; x <= n + 1; ++x) index.behind_start[x] += index.behind_start[x - 1];
  std::copy(index.behind_start, index.behind_start + n + 1, index.fill);
  for (int x = 1; x <= n; ++x) {
    for (const int16_t y : index.to[x].to) {
      if (y != 0) index.from[index.fill[y]++] = static_cast<int16_t>(x);
    }
  }
  index.sector_count = n;
}

// Working state kept from call to call, so that a search allocates nothing.
// A mark belongs to the running search when it is at least base: it is then
// base + the sector's distance in jumps (base + kDead: the sector leads to no
// shortest route).
constexpr uint16_t kMarkSpan = 16;  // base advances by this much per search
constexpr uint16_t kDead = kMarkSpan - 1;
// What the search reads of a sector, side by side: its two marks and, from
// the index, how many sectors it leads to and how many lead to it.
struct Cell {
  uint16_t ahead;   // base + jumps from the start
  uint16_t behind;  // base + jumps to the target
  uint16_t out;     // sectors it leads to, 0..6
  uint16_t in;      // sectors that lead to it, 0..kMostSectors
};
struct SearchState {
  uint16_t base;                           // the running search's marks start here
  Cell mark[kMostSectors + 1];
  int16_t ahead_queue[kMostSectors + 1];   // the sectors reached from the start, by distance
  int16_t behind_queue[kMostSectors + 1];  // the sectors that reach the target, by distance
};
SearchState state;

void NewSearch() {
  state.base = static_cast<uint16_t>(state.base + kMarkSpan);
  if (state.base >= kMarkSpan) return;
  // After 4096 searches old marks could look current: forget them all.
  for (Cell& c : state.mark) c.ahead = c.behind = 0;
  state.base = kMarkSpan;
}

// Indexes the table as it is now, for the table version it carries.
void RebuildIndex(const Galaxy& g) {
  BuildIndex(g);
  index.version = GAME.connections_version;
  for (int x = 1; x <= g.sector_count; ++x) {
    state.mark[x].out = static_cast<uint16_t>(std::count_if(std::begin(index.to[x].to), std::end(index.to[x].to),
                                                            [](int16_t y) { return y != 0; }));
    state.mark[x].in = static_cast<uint16_t>(index.behind_start[x + 1] - index.behind_start[x]);
  }
}

// The index of the table as it is now. A table whose version is 0 (nobody
// said it is new) is indexed afresh each time.
void UpdateIndex(const Galaxy& g) {
  const uint32_t version = GAME.connections_version;
  if (version != 0 && version == index.version && g.sector_count == index.sector_count) return;
  RebuildIndex(g);
}

// True when every jump of the route walk[0..d] is a connection of the table
// as it is now.
bool OnTable(const Galaxy& g, const int16_t* walk, int d) {
  for (int k = 0; k < d; ++k) {
    bool linked = false;
    for (int j = 1; j <= kLinks && !linked; ++j) linked = g.Link(walk[k], j) == walk[k + 1];
    if (!linked) return false;
  }
  return true;
}

bool AheadReached(int x) { return state.mark[x].ahead >= state.base && state.mark[x].ahead != state.base + kDead; }
bool BehindReached(int x) { return state.mark[x].behind >= state.base; }
int AheadDepth(int x) { return state.mark[x].ahead - state.base; }
int BehindDepth(int x) { return state.mark[x].behind - state.base; }

// One side's breadth-first search: the queue holds its sectors in order of
// distance, the current frontier (all at distance depth) in [head, tail).
struct Side {
  int16_t* queue;
  int head = 0;
  int tail = 1;
  int depth = 0;
  long cost = 0;  // index entries the frontier's expansion will look at
};

// Widens the forward side by one jump. Returns a sector the other side has
// reached as soon as one is met (the rest of the layer is left unexplored),
// else 0. Written without branches where it can be: whether a sector is new
// is a coin toss.
int ExpandAhead(Side& ahead) {
  const uint16_t base = state.base;
  const auto next = static_cast<uint16_t>(base + ahead.depth + 1);
  const int end = ahead.tail;
  int tail = ahead.tail;
  long cost = 0;
  for (int q = ahead.head; q < end; ++q) {
    const int x = ahead.queue[q];
    for (const int16_t y : index.to[x].to) {
      if (y == 0) break;
      Cell& c = state.mark[y];
      const uint16_t mark = c.ahead;
      const bool fresh = mark < base;
      if (fresh & (c.behind >= base)) return y;
      c.ahead = fresh ? next : mark;
      ahead.queue[tail] = static_cast<int16_t>(y);
      tail += fresh;
      cost += fresh ? c.out : 0;
    }
  }
  ahead.head = end;
  ahead.tail = tail;
  ++ahead.depth;
  ahead.cost = cost;
  return 0;
}

// Widens the backward side by one jump, the whole layer always; true when it
// met a sector the forward side has reached.
bool ExpandBehind(Side& behind) {
  const uint16_t base = state.base;
  const auto next = static_cast<uint16_t>(base + behind.depth + 1);
  const int end = behind.tail;
  int tail = behind.tail;
  long cost = 0;
  bool met = false;
  for (int q = behind.head; q < end; ++q) {
    const int x = behind.queue[q];
    for (int32_t r = index.behind_start[x]; r < index.behind_start[x + 1]; ++r) {
      const int y = index.from[r];
      Cell& c = state.mark[y];
      const uint16_t mark = c.behind;
      const bool fresh = mark < base;
      c.behind = fresh ? next : mark;
      behind.queue[tail] = static_cast<int16_t>(y);
      tail += fresh;
      cost += fresh ? c.in : 0;
      met |= fresh & (c.ahead >= base);
    }
  }
  behind.head = end;
  behind.tail = tail;
  ++behind.depth;
  behind.cost = cost;
  return met;
}

// The last jump the range allows, looked at without widening anything: a
// sector of the forward frontier leads to that the backward side has
// reached, or 0.
int TouchAhead(const Side& ahead) {
  const uint16_t base = state.base;
  for (int q = ahead.head; q < ahead.tail; ++q) {
    const int x = ahead.queue[q];
    for (const int16_t y : index.to[x].to) {
      if (y == 0) break;
      if (state.mark[y].behind >= base) return y;
    }
  }
  return 0;
}

// The same from the backward frontier: true when a sector leading to it has
// been reached from the start.
bool TouchBehind(const Side& behind) {
  const uint16_t base = state.base;
  for (int q = behind.head; q < behind.tail; ++q) {
    const int x = behind.queue[q];
    for (int32_t r = index.behind_start[x]; r < index.behind_start[x + 1]; ++r) {
      if (state.mark[index.from[r]].ahead >= base) return true;
    }
  }
  return false;
}

// Extends walk[0..k] (walk[k] at distance k from the start) to a sector at
// distance a from the start and behind_depth from the target, one jump at a
// time, trying the positions in order; false when none is reached from
// walk[k]. Every sector on the way lies on a shortest route, so the first
// extension found in position order is that of the first shortest route. A
// sector found to lead nowhere is not tried again.
bool ExtendAhead(int behind_depth, int16_t* walk, int k, int a) {
  const int x = walk[k];
  for (const int16_t y : index.to[x].to) {
    if (y == 0) break;
    if (k + 1 == a) {
      // Every sector the backward side reached at its full depth is at least
      // a jumps from the start: the searches met no sooner.
      if (BehindReached(y) && BehindDepth(y) == behind_depth) {
        walk[a] = static_cast<int16_t>(y);
        return true;
      }
      continue;
    }
    if (!AheadReached(y) || AheadDepth(y) != k + 1) continue;
    walk[k + 1] = static_cast<int16_t>(y);
    if (ExtendAhead(behind_depth, walk, k + 1, a)) return true;
    state.mark[y].ahead = static_cast<uint16_t>(state.base + kDead);
  }
  return false;
}

// The searches met, yet no route leads through the meeting layer. The search
// and the route both read the index, so this never happens; raised rather
// than a wrong answer.
[[noreturn]] void NoRouteThroughTheMeeting(int s, int t) {
  throw RunError(kIllegalFunctionCall, "path finder: no route from " + std::to_string(s) + " to " +
                                           std::to_string(t) + " through the sectors both searches reached");
}

// Jumps of the shortest route from s to t (t neither s nor next to it) into
// walk[1..], or 0 when it is more than kLongest jumps or there is none.
int ShortestRoute(int s, int t, int16_t* walk) {
  NewSearch();
  Side ahead{state.ahead_queue};
  Side behind{state.behind_queue};
  state.mark[s].ahead = state.base;
  ahead.queue[0] = static_cast<int16_t>(s);
  ahead.cost = state.mark[s].out;
  state.mark[t].behind = state.base;
  behind.queue[0] = static_cast<int16_t>(t);
  behind.cost = state.mark[t].in;
  // One layer at a time on the cheaper side, until the two meet.
  int meet = 0;
  bool met = false;
  while (!met) {
    if (ahead.head == ahead.tail || behind.head == behind.tail) return 0;
    if (ahead.depth + behind.depth == kLongest) return 0;
    // The jump that reaches the end of the range widens a side only when
    // the two meet there.
    const bool last = ahead.depth + behind.depth + 1 == kLongest;
    if (ahead.cost <= behind.cost) {
      meet = last ? TouchAhead(ahead) : ExpandAhead(ahead);
      met = meet != 0;
    } else {
      met = last ? TouchBehind(behind) && ExpandBehind(behind) : ExpandBehind(behind);
    }
    if (last && !met) return 0;
  }
  int a = ahead.depth;  // jumps from the start to the meeting layer
  if (meet != 0) ++a;   // met while widening the forward side
  const int d = a + behind.depth;
  walk[0] = static_cast<int16_t>(s);
  if (a > 0 && !ExtendAhead(behind.depth, walk, 0, a)) NoRouteThroughTheMeeting(s, t);
  // From the meeting layer on, each jump the lowest position one jump nearer.
  for (int k = a; k < d; ++k) {
    const int x = walk[k];
    const int nearer = d - k - 1;
    int y = 0;
    for (int j = 0; j < kLinks && y == 0; ++j) {
      const int z = index.to[x].to[j];
      if (z == 0) break;
      if (BehindReached(z) && BehindDepth(z) == nearer) y = z;
    }
    if (y == 0) NoRouteThroughTheMeeting(s, t);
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
  UpdateIndex(g);
  const int d = ShortestRoute(s, t, walk);
  if (d == 0 || OnTable(g, walk, d)) return d;
  // A route the table no longer has: the table was changed in place without
  // being announced as new. Index it again and search once more. (A change
  // that only adds connections can still go unseen: every change of the
  // table is announced with NewConnectionTable.)
  RebuildIndex(g);
  return ShortestRoute(s, t, walk);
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
