#pragma once

#include <pthread.h>

#include <vector>

#include "RunConversion.h"

namespace bw::cli {

/// While alive, SIGINT, SIGTERM, SIGHUP (a closed terminal or ssh session) and SIGQUIT do not
/// end the program: the first one asks the batch to stop (no new file starts, running ones stop
/// at their next progress step or interrupted wait and leave no temporary file), and puts the
/// default actions back so that a second one ends the program at once.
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

/// Interrupts whatever system call `threads` wait in (opening a FIFO, writing to a pipe no one
/// drains, reading standard input), so that they see a stop request. Call it again until they
/// end: a thread may enter its wait just after the call. Needs a live InterruptGuard.
void WakeThreads(const std::vector<pthread_t>& threads);

/// Ends the program by `signal` with its default action, so that a shell running the tool in a
/// loop sees that it was interrupted.
[[noreturn]] void EndBySignal(int signal);

/// `inner` wrapped so that a run throws bw::Error at its next progress step once a stop has
/// been asked for.
ProgressFn StoppingProgress(ProgressFn inner);

}  // namespace bw::cli
