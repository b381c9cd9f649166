// The BBS's word that the caller has gone: when the caller hangs up, BBS
// software sends the door SIGHUP, then SIGTERM a few seconds later, then
// SIGKILL. Either of the first two only raises a flag; the next carrier check
// acts on it, so records are never left half written.
#pragma once

#include <csignal>

namespace kx::door {

// Installs the SIGHUP and SIGTERM handlers (they only set the flag) and
// ignores SIGPIPE, so a write to a closed connection fails instead of killing
// the program. Safe to call more than once.
void InstallHangupSignals();

// True once SIGHUP or SIGTERM has arrived.
bool HangupSignalled();

// Lowers the flag again (for tests that play several hang-ups in one process).
void ResetHangupSignal();

// Fills set with the hang-up signals, for a wait that must not miss one.
void AddHangupSignals(sigset_t& set);

}  // namespace kx::door
