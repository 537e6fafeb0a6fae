#include "Interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "Error.h"

namespace bw::cli {
namespace {

std::atomic<int> gStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

struct sigaction gPreviousInt {};
struct sigaction gPreviousTerm {};

void SetAction(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a thread waiting in a system call gets EINTR and finds the request sooner.
    action.sa_flags = 0;
    sigaction(signal, &action, nullptr);
}

extern "C" void OnStopSignal(int signal) {
    // Only async-signal-safe work here: a lock-free store and sigaction.
    gStopSignal.store(signal);
    SetAction(SIGINT, SIG_DFL);
    SetAction(SIGTERM, SIG_DFL);
}

}  // namespace

InterruptGuard::InterruptGuard() {
    sigaction(SIGINT, nullptr, &gPreviousInt);
    sigaction(SIGTERM, nullptr, &gPreviousTerm);
    // A signal the caller chose to ignore (nohup, a background job) stays ignored.
    if (gPreviousInt.sa_handler != SIG_IGN) SetAction(SIGINT, OnStopSignal);
    if (gPreviousTerm.sa_handler != SIG_IGN) SetAction(SIGTERM, OnStopSignal);
}

InterruptGuard::~InterruptGuard() {
    sigaction(SIGINT, &gPreviousInt, nullptr);
    sigaction(SIGTERM, &gPreviousTerm, nullptr);
}

int StopSignal() {
    return gStopSignal.load();
}

void RequestStop(int signal) {
    gStopSignal.store(signal);
}

void EndBySignal(int signal) {
    SetAction(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);  // only if the signal is blocked
}

ProgressFn StoppingProgress(ProgressFn inner) {
    return [inner = std::move(inner)](int percent) {
        if (gStopSignal.load() != 0) throw Error("interrupted; no table written");
        if (inner) inner(percent);
    };
}

}  // namespace bw::cli
