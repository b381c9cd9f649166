/*
 * Reads the system's real-time clock, converts it to local calendar time and takes both the time
 * of day and the date from that.
 */
#include "door/system_clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace kx::door {

namespace {

// The local calendar time now, and the fraction of its second.
std::tm LocalNow(double* fraction) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  ::localtime_r(&now.tv_sec, &local);
  if (fraction != nullptr) *fraction = static_cast<double>(now.tv_nsec) / 1e9;
  return local;
}

}  // namespace

void SystemClock::Sleep(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

double SystemClock::SecondsAfterMidnight() {
  double fraction = 0;
  // One reading supplies the whole seconds and their fraction, so they agree; 01:02:03.5 gives
  // 3723.5.
  const std::tm local = LocalNow(&fraction);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

Date SystemClock::Today() {
  const std::tm local = LocalNow(nullptr);
  // tm_mon counts from 0 and tm_year from 1900.
  return Date{local.tm_mon + 1, local.tm_mday, local.tm_year + 1900};
}

}  // namespace kx::door
