/*
 * Holds one process-wide stop request, stored as a signal number in a lock-free atomic. A handler
 * can set it and waiting code can poll it; zero means no stop.
 */
#include "Stop.h"

#include <atomic>

#include "Error.h"

namespace bw {
namespace {

std::atomic<int> gStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler sets the flag");

}  // namespace

void RequestStop(int signal) {
    gStopSignal.store(signal);
}

int StopSignal() {
    return gStopSignal.load();
}

void ThrowIfStopped() {
    if (gStopSignal.load() != 0) throw Error("interrupted; no table written");
}

}  // namespace bw
