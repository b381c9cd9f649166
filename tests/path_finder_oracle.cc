#include "tests/path_finder_oracle.h"

namespace kx::testing {
namespace {

struct Walker {
  const std::vector<std::array<int16_t, 6>>& links;
  int target;
  int depth;  // 2..8
  int walk[9];  // walk[0] = the start

  // Tries every continuation of walk[0..k-1] by one more jump.
  bool From(int k) {
    if (k < 1 || k > depth) return false;
    const int here = walk[k - 1];
    for (int i = 0; i < 6; ++i) {
      const int next = links[static_cast<std::size_t>(here - 1)][static_cast<std::size_t>(i)];
      if (next == here || next < 1 || next > static_cast<int>(links.size())) continue;  // no connection
      if (k >= 2 && next == walk[k - 2]) continue;  // no jump straight back
      walk[k] = next;
      if (k == depth) {
        if (next == target) return true;  // only the last sector is compared
        continue;
      }
      if (From(k + 1)) return true;
    }
    return false;
  }
};

}  // namespace

std::vector<int> EnumeratedRoute(const std::vector<std::array<int16_t, 6>>& links, int s, int t) {
  if (s < 1 || s > static_cast<int>(links.size())) return {};
  for (int depth = 2; depth <= 8; ++depth) {
    Walker w{links, t, depth, {}};
    w.walk[0] = s;
    if (w.From(1)) return std::vector<int>(w.walk + 1, w.walk + 1 + depth);
  }
  return {};
}

}  // namespace kx::testing
