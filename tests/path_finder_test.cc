// The path finder against hand-made galaxies and, on many random ones, against
// the plain enumeration it must agree with in every case.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <ostream>
#include <utility>
#include <string>
#include <vector>

#include "kxlib/path_finder.h"
#include "store/numbers.h"
#include "store/random.h"
#include "store/shared_blocks.h"
#include "tests/path_finder_oracle.h"

// Every allocation of the test program is counted, so a test can show that
// the path finder makes none.
namespace {
long allocations = 0;
}
// Kept out of line, so the compiler never pairs an inlined free with new.
[[gnu::noinline]] void* operator new(std::size_t n) {
  ++allocations;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t n) { return ::operator new(n); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace kx::kxlib {
namespace {

using Links = std::vector<std::array<int16_t, 6>>;

// A galaxy of n sectors from the connection lists of sectors 1, 2, ...;
// positions without an entry hold the sector's own number.
Links Galaxy(int n, const std::vector<std::vector<int>>& lists) {
  Links links(static_cast<std::size_t>(n));
  for (int s = 1; s <= n; ++s) {
    auto& row = links[static_cast<std::size_t>(s - 1)];
    row.fill(static_cast<int16_t>(s));
    if (s <= static_cast<int>(lists.size())) {
      const auto& list = lists[static_cast<std::size_t>(s - 1)];
      for (std::size_t j = 0; j < list.size(); ++j) row[j] = static_cast<int16_t>(list[j]);
    }
  }
  return links;
}

// A chain 1 -> 2 -> ... -> n, one way.
Links Chain(int n) {
  std::vector<std::vector<int>> lists;
  for (int s = 1; s < n; ++s) lists.push_back({s + 1});
  return Galaxy(n, lists);
}

// Puts links into GAME.connections and, as the game does after loading a
// table, says that it is new (announce false: says nothing).
void Install(const Links& links, bool announce = true) {
  DORPCH.sector_count = static_cast<int16_t>(links.size());
  for (std::size_t s = 0; s < links.size(); ++s) {
    for (std::size_t j = 0; j < 6; ++j) GAME.connections.items[s].items[j] = links[s][j];
  }
  if (announce) NewConnectionTable();
}

struct Answer {
  std::string text;
  std::vector<int> path;  // all eight entries
  bool operator==(const Answer&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Answer& a) {
  out << '"' << a.text << "\" [";
  for (int x : a.path) out << ' ' << x;
  return out << " ]";
}

void Ask(int s, int t) {
  DORPCH.sector = static_cast<int16_t>(s);
  DORPCH.target_sector = static_cast<int16_t>(t);
}

// The answer the last call left.
Answer Read() {
  Answer a{STRINGS.out_text.str(), {}};
  for (int i = 1; i <= 8; ++i) a.path.push_back(GAME.path(i));
  return a;
}

Answer Find(int s, int t) {
  Ask(s, t);
  FindPath();
  return Read();
}

// What the answer must be for the route (empty: none found).
Answer Expected(int s, const std::vector<int>& route) {
  Answer a;
  if (route.empty()) {
    a.text = "Beyond current range..";
  } else {
    a.text = "Path found: ";
    a.text += NumText(s);
    for (int x : route) {
      a.text += "-";
      a.text += NumText(x);
    }
  }
  a.path = route;
  a.path.resize(8, 0);
  return a;
}

class PathFinder : public ::testing::Test {
 protected:
  void SetUp() override { ResetSharedBlocks(); }
};

struct Case {
  const char* name;
  Links links;
  int s, t;
  std::vector<int> route;
};

TEST_F(PathFinder, HandMadeGalaxies) {
  const Case cases[] = {
      {"two jumps", Galaxy(9, {{7}, {}, {}, {}, {}, {}, {9}}), 1, 9, {7, 9}},
      {"three jumps beat five that come first in position order",
       Galaxy(9, {{2, 6}, {3}, {4}, {5}, {9}, {7}, {9}}), 1, 9, {6, 7, 9}},
      {"the lower first position wins over the lower sector number",
       Galaxy(9, {{5, 2}, {9}, {}, {}, {9}}), 1, 9, {5, 9}},
      {"with the same first position the lower second position wins",
       Galaxy(9, {{2}, {4, 3}, {9}, {9}}), 1, 9, {2, 4, 9}},
      {"eight jumps are in range", Chain(9), 1, 9, {2, 3, 4, 5, 6, 7, 8, 9}},
      {"nine jumps are beyond range", Chain(10), 1, 10, {}},
      {"a one-way connection is not followed backwards", Galaxy(3, {{2}, {}, {1}}), 1, 3, {}},
      {"a sector's own number, 0, negatives and numbers beyond the galaxy are no connection",
       Galaxy(3, {{1, 0, -4, 4, 32767, 2}, {2, 0, 3}}), 1, 3, {2, 3}},
      {"a start outside the galaxy", Chain(5), 0, 3, {}},
      {"a start beyond the galaxy", Chain(5), 6, 3, {}},
      {"a target outside the galaxy", Chain(5), 1, 0, {}},
      {"a target beyond the galaxy", Chain(5), 1, 6, {}},
      // Not asked by the game, which answers these itself: the search still
      // starts at two jumps and never jumps straight back.
      {"the start itself is reached by a round trip without jumping back",
       Galaxy(3, {{2, 3}, {1, 3}, {2}}), 1, 1, {3, 2, 1}},
      {"a direct connection is reached in two jumps or more", Galaxy(3, {{2, 3}, {1, 3}, {2}}), 1, 2, {3, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install(c.links);
    const Answer got = Find(c.s, c.t);
    const Answer want = Expected(c.s, c.route);
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.path, want.path);
    EXPECT_EQ(testing::EnumeratedRoute(c.links, c.s, c.t), c.route) << "the oracle disagrees";
  }
}

TEST_F(PathFinder, TheAnswerLineAsTheGameShowsIt) {
  Install(Galaxy(40, {{}, {}, {}, {}, {33}, {}, {}, {}, {}, {}, {}, {5}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                      {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {40}}));
  EXPECT_EQ(Find(12, 40).text, "Path found:  12- 5- 33- 40");
  EXPECT_EQ(Find(40, 12).text, "Beyond current range..");
  EXPECT_EQ(Find(40, 12).path, std::vector<int>(8, 0));
}

// Random galaxies with everything the connection file may hold: duplicate
// entries, one-way connections, self entries, dead ends, and entries outside
// the galaxy. Every start and target, in range or not, is compared.
Links RandomGalaxy(Random& rnd, int n) {
  Links links(static_cast<std::size_t>(n));
  for (int s = 1; s <= n; ++s) {
    for (auto& entry : links[static_cast<std::size_t>(s - 1)]) {
      const int kind = rnd.Between(1, 100);
      if (kind <= 15) {
        entry = static_cast<int16_t>(s);
      } else if (kind <= 18) {
        const int16_t outside[] = {0, -1, static_cast<int16_t>(n + 1), 32767};
        entry = outside[rnd.Between(0, 3)];
      } else {
        entry = static_cast<int16_t>(rnd.Between(1, n));
      }
    }
  }
  return links;
}

TEST_F(PathFinder, SameRouteAsThePlainEnumerationOnRandomGalaxies) {
  Random rnd(20250101);
  int found = 0;
  int beyond = 0;
  for (int galaxy = 0; galaxy < 400; ++galaxy) {
    const int n = rnd.Between(1, galaxy < 200 ? 12 : 90);
    const Links links = RandomGalaxy(rnd, n);
    Install(links);
    for (int pair = 0; pair < 30; ++pair) {
      const int s = rnd.Between(0, n + 1);
      const int t = rnd.Between(0, n + 1);
      SCOPED_TRACE(::testing::Message() << "galaxy " << galaxy << ", from " << s << " to " << t);
      const std::vector<int> route = testing::EnumeratedRoute(links, s, t);
      const Answer got = Find(s, t);
      const Answer want = Expected(s, route);
      ASSERT_EQ(got.text, want.text);
      ASSERT_EQ(got.path, want.path);
      (route.empty() ? beyond : found)++;
    }
  }
  // Both answers were met often enough for the comparison to mean something.
  EXPECT_GT(found, 2000);
  EXPECT_GT(beyond, 1000);
}

TEST_F(PathFinder, RoutesAreShortestAndNeverPassTheStart) {
  Random rnd(77);
  for (int galaxy = 0; galaxy < 100; ++galaxy) {
    const int n = rnd.Between(10, 60);
    const Links links = RandomGalaxy(rnd, n);
    Install(links);
    for (int s = 1; s <= n; ++s) {
      for (int t = 1; t <= n; ++t) {
        bool next_door = s == t;
        for (int16_t e : links[static_cast<std::size_t>(s - 1)]) next_door = next_door || e == t;
        if (next_door) continue;  // the game answers these itself
        const Answer got = Find(s, t);
        std::vector<int> route;
        for (int x : got.path) {
          if (x != 0) route.push_back(x);
        }
        if (route.empty()) continue;
        ASSERT_EQ(route.back(), t);
        std::vector<int> visited = {s};
        for (int x : route) {
          ASSERT_EQ(std::count(visited.begin(), visited.end(), x), 0) << "sector " << x << " twice";
          visited.push_back(x);
        }
        for (std::size_t k = 0; k + 1 < visited.size(); ++k) {
          const auto& row = links[static_cast<std::size_t>(visited[k] - 1)];
          ASSERT_NE(std::find(row.begin(), row.end(), visited[k + 1]), row.end()) << "not a connection";
        }
      }
    }
  }
}

// The largest galaxy, every sector with six distinct connections to others.
Links FullGalaxy(Random& rnd, int n, int unreachable) {
  Links links(static_cast<std::size_t>(n));
  for (int s = 1; s <= n; ++s) {
    auto& row = links[static_cast<std::size_t>(s - 1)];
    for (std::size_t j = 0; j < 6; ++j) {
      int16_t x;
      do {
        x = static_cast<int16_t>(rnd.Between(1, n));
      } while (x == s || x == unreachable || std::find(row.begin(), row.begin() + static_cast<long>(j), x) != row.begin() + static_cast<long>(j));
      row[j] = x;
    }
  }
  return links;
}

TEST_F(PathFinder, LargestGalaxySameRouteAndNoAllocation) {
  Random rnd(5);
  const int n = kMostSectors;
  const Links links = FullGalaxy(rnd, n, n);  // nothing leads to sector n
  Install(links);
  for (int pair = 0; pair < 12; ++pair) {
    const int s = rnd.Between(1, n - 1);
    const int t = pair < 2 ? n : rnd.Between(1, n - 1);
    SCOPED_TRACE(::testing::Message() << "from " << s << " to " << t);
    const Answer want = Expected(s, testing::EnumeratedRoute(links, s, t));
    Ask(s, t);
    const long before = allocations;
    FindPath();
    const long made = allocations - before;
    const Answer got = Read();
    EXPECT_EQ(made, 0);
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.path, want.path);
  }
  EXPECT_EQ(Find(1, n).text, "Beyond current range..");
  // The count above would have seen an allocation.
  const long before = allocations;
  delete new int(1);
  EXPECT_EQ(allocations - before, 1);
}

// Every question of the list answered as the plain enumeration answers it.
void ExpectOracleAnswers(const Links& links, const std::vector<std::pair<int, int>>& questions) {
  for (const auto& [s, t] : questions) {
    SCOPED_TRACE(::testing::Message() << "from " << s << " to " << t);
    const Answer want = Expected(s, testing::EnumeratedRoute(links, s, t));
    const Answer got = Find(s, t);
    ASSERT_EQ(got.text, want.text);
    ASSERT_EQ(got.path, want.path);
  }
}

// Two tables of the same size in which the same question has other answers.
TEST_F(PathFinder, ATableSwappedBetweenCallsGetsFreshAnswers) {
  // In a, 1 reaches 5 by way of 2 and 3; in b only by way of 4, and 3 is
  // reached from 1 no more.
  const Links a = Galaxy(5, {{2, 4}, {3}, {5}, {}, {}});
  const Links b = Galaxy(5, {{4, 2}, {}, {}, {3, 5}, {}});
  const std::vector<int> via_a = {2, 3, 5};
  const std::vector<int> via_b = {4, 5};
  ASSERT_EQ(testing::EnumeratedRoute(a, 1, 5), via_a);
  ASSERT_EQ(testing::EnumeratedRoute(b, 1, 5), via_b);
  const struct {
    const char* name;
    bool announce;
    bool reset;  // the blocks reset between the tables, as a new game in the same process
  } ways[] = {{"told after the blocks were reset", true, true},
              {"told the table is new", true, false},
              {"never told", false, true}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    if (!way.announce) ResetSharedBlocks();  // no table announced yet
    Install(a, way.announce);
    EXPECT_EQ(Find(1, 5), Expected(1, via_a));
    EXPECT_EQ(Find(1, 3), Expected(1, {2, 3}));
    if (way.reset) ResetSharedBlocks();
    Install(b, way.announce);
    EXPECT_EQ(Find(1, 5), Expected(1, via_b));
    EXPECT_EQ(Find(1, 3), Expected(1, {4, 3}));
    Install(a, way.announce);
    EXPECT_EQ(Find(1, 5), Expected(1, via_a));
  }
}

// A table changed in place and not announced: a route the table no longer
// has is never given; the finder indexes the table again.
TEST_F(PathFinder, ARouteTheTableNoLongerHasIsNeverGiven) {
  std::vector<std::vector<int>> ring;
  for (int s = 1; s <= 12; ++s) ring.push_back({s % 12 + 1});
  Links links = Galaxy(12, ring);
  Install(links);
  ASSERT_EQ(Find(1, 4), Expected(1, {2, 3, 4}));
  links[1][0] = 0;  // 2 leads nowhere now
  links[0][1] = 3;  // 1 leads to 3 as well
  Install(links, false);
  ASSERT_EQ(testing::EnumeratedRoute(links, 1, 4), (std::vector<int>{3, 4}));
  EXPECT_EQ(Find(1, 4), Expected(1, {3, 4}));
  EXPECT_EQ(Find(1, 5), Expected(1, {3, 4, 5}));
}

// Half the galaxy with no way into the other half, every sector of the other
// half naming three of four gates: both searches must cover a half.
TEST_F(PathFinder, FunnelGalaxySameRouteAsThePlainEnumeration) {
  Random rnd(31);
  const int n = 3000;
  const int half = n / 2;
  Links links(static_cast<std::size_t>(n));
  for (int s = 1; s <= n; ++s) {
    auto& row = links[static_cast<std::size_t>(s - 1)];
    for (std::size_t j = 0; j < 6; ++j) {
      if (s <= half) {
        row[j] = static_cast<int16_t>(rnd.Between(1, half));
      } else {
        row[j] = static_cast<int16_t>(j < 3 ? half + rnd.Between(1, 4) : rnd.Between(half + 1, n));
      }
    }
  }
  Install(links);
  std::vector<std::pair<int, int>> questions;
  for (int gate = half + 1; gate <= half + 4; ++gate) {
    questions.push_back({rnd.Between(1, half), gate});      // out of range: no way across
    questions.push_back({rnd.Between(half + 5, n), gate});  // through the gates
    questions.push_back({gate, rnd.Between(half + 5, n)});
  }
  for (int i = 0; i < 40; ++i) questions.push_back({rnd.Between(1, n), rnd.Between(1, n)});
  ExpectOracleAnswers(links, questions);
}

// Large galaxies in which nearly half the entries are the sector's own
// number: routes of seven and eight jumps, and many beyond them.
TEST_F(PathFinder, LongRoutesOnLargeSparseGalaxies) {
  Random rnd(8);
  int long_routes = 0;
  for (int galaxy = 0; galaxy < 3; ++galaxy) {
    const int n = 8000;
    Links links(static_cast<std::size_t>(n));
    for (int s = 1; s <= n; ++s) {
      for (auto& entry : links[static_cast<std::size_t>(s - 1)]) {
        entry = static_cast<int16_t>(rnd.Between(1, 100) <= 45 ? s : rnd.Between(1, n));
      }
    }
    Install(links);
    std::vector<std::pair<int, int>> questions;
    for (int i = 0; i < 60; ++i) questions.push_back({rnd.Between(1, n), rnd.Between(1, n)});
    ExpectOracleAnswers(links, questions);
    for (const auto& [s, t] : questions) long_routes += testing::EnumeratedRoute(links, s, t).size() >= 7;
  }
  // The comparison met the searches' longest meetings often enough to mean something.
  EXPECT_GT(long_routes, 20);
}

}  // namespace
}  // namespace kx::kxlib
