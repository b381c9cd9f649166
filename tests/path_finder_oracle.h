// The path finder's answer found the plain way: every walk of exactly D jumps
// enumerated depth first, D = 2 to 8, each jump trying the six connection
// positions in order. The library's faster search must give the same route in
// every case; the tests and the benchmark compare the two.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kx::testing {

// links[s - 1] holds the six entries of sector s (1..links.size()). An entry
// equal to s, or outside the galaxy, is no connection. Returns the route
// after s, ending with t, or nothing when no walk of 2 to 8 jumps ends at t.
std::vector<int> EnumeratedRoute(const std::vector<std::array<int16_t, 6>>& links, int s, int t);

}  // namespace kx::testing
