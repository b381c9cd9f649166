#include "door/hangup_signals.h"

namespace kx::door {

namespace {

volatile std::sig_atomic_t hangup_flag = 0;  // 1 once SIGHUP or SIGTERM arrived

extern "C" void OnHangup(int) { hangup_flag = 1; }

}  // namespace

void InstallHangupSignals() {
  // No SA_RESTART: a write or wait blocked on the line returns with EINTR, so
  // the flag is seen at once.
  struct sigaction action {};
  action.sa_handler = OnHangup;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

bool HangupSignalled() { return hangup_flag != 0; }

void ResetHangupSignal() { hangup_flag = 0; }

void AddHangupSignals(sigset_t& set) {
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGTERM);
}

}  // namespace kx::door
