#include "door/poll_waiter.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <ctime>

#include "door/hangup_signals.h"

namespace kx::door {

void PollWaiter::Wait(const Line* line, const Console& console, double max_seconds) {
  // Both inputs at once; a descriptor below 0 is not there.
  std::array<pollfd, 2> fds{};
  nfds_t count = 0;
  auto add = [&](int fd) {
    if (fd < 0 || std::find(dead_fds_.begin(), dead_fds_.end(), fd) != dead_fds_.end()) return;
    if (count == 1 && fds[0].fd == fd) return;
    fds[count++] = pollfd{fd, POLLIN, 0};
  };
  if (line != nullptr) add(line->PollFd());
  add(console.PollFd());

  // At most a second, for the clock checks of the key loops.
  const double seconds = std::clamp(std::isnan(max_seconds) ? 0.0 : max_seconds, 0.0, 1.0);
  timespec timeout{};
  timeout.tv_sec = static_cast<time_t>(seconds);
  timeout.tv_nsec = static_cast<long>((seconds - static_cast<double>(timeout.tv_sec)) * 1e9);

  // The hang-up signals are held back until the kernel sleeps, so one that
  // arrives just before the wait still ends it.
  sigset_t hangups, before;
  sigemptyset(&hangups);
  AddHangupSignals(hangups);
  sigprocmask(SIG_BLOCK, &hangups, &before);
  if (!HangupSignalled()) {
    sigset_t during = before;
    sigdelset(&during, SIGHUP);
    sigdelset(&during, SIGTERM);
    if (::ppoll(fds.data(), count, &timeout, &during) > 0) {
      for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) dead_fds_.push_back(fds[i].fd);
      }
    }
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace kx::door
