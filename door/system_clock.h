// The machine's clock in local time: the time of day with fractions of a
// second and the calendar date.
#pragma once

#include "door/seams.h"

namespace kx::door {

class SystemClock final : public Clock {
 public:
  double SecondsAfterMidnight() override;
  Date Today() override;
  // Sleeps in the kernel.
  void Sleep(double seconds) override;
};

}  // namespace kx::door
