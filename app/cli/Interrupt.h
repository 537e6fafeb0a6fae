#pragma once

#include "RunConversion.h"

namespace bw::cli {

/// While alive, SIGINT and SIGTERM do not end the program: the first one asks the batch to stop
/// (no new file starts, running ones stop at their next progress step and leave no temporary
/// file), and puts the default action back so that a second one ends the program at once.
class InterruptGuard {
  public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
};

/// The signal that asked the batch to stop, or 0.
int StopSignal();

/// Asks the batch to stop as signal `signal` would; for the signal handler and for tests.
void RequestStop(int signal);

/// Ends the program by `signal` with its default action, so that a shell running the tool in a
/// loop sees that it was interrupted.
[[noreturn]] void EndBySignal(int signal);

/// `inner` wrapped so that a run throws bw::Error at its next progress step once a stop has
/// been asked for.
ProgressFn StoppingProgress(ProgressFn inner);

}  // namespace bw::cli
