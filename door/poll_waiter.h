// The real wait for input: sleeps in the kernel on the caller's line and the
// local keyboard at once, so that an idle prompt costs next to nothing and a
// key is taken the moment it arrives.
#pragma once

#include <vector>

#include "door/seams.h"

namespace kx::door {

class PollWaiter final : public Waiter {
 public:
  // Returns when the line or the console has input, hung up, or a hang-up
  // signal arrived, and after at most min(max_seconds, 1) seconds. A
  // descriptor that has hung up is left out of later waits, so a closed
  // terminal cannot wake every wait at once.
  void Wait(const Line* line, const Console& console, double max_seconds) override;

 private:
  std::vector<int> dead_fds_;  // descriptors that reported a hang-up
};

}  // namespace kx::door
