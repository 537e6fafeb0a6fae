#include "Interrupt.h"

#include <signal.h>

#include <array>
#include <csignal>
#include <cstdlib>

#include "Error.h"
#include "Stop.h"

namespace bw::cli {
namespace {

// The signals that stop a batch, and the one that wakes a waiting worker. SIGURG is ignored by
// default and means nothing to a program without sockets, so borrowing it changes nothing else.
constexpr std::array kStopSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kWakeSignal = SIGURG;

std::array<struct sigaction, kStopSignals.size()> gPrevious{};
struct sigaction gPreviousWake {};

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
    bw::RequestStop(signal);
    for (int s : kStopSignals) SetAction(s, SIG_DFL);
}

extern "C" void OnWake(int) {
    // Nothing to do: the interrupted system call returning EINTR is the whole point.
}

}  // namespace

InterruptGuard::InterruptGuard() {
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
        sigaction(kStopSignals[i], nullptr, &gPrevious[i]);
        // A signal the caller chose to ignore (nohup, a background job) stays ignored.
        if (gPrevious[i].sa_handler != SIG_IGN) SetAction(kStopSignals[i], OnStopSignal);
    }
    sigaction(kWakeSignal, nullptr, &gPreviousWake);
    SetAction(kWakeSignal, OnWake);
}

InterruptGuard::~InterruptGuard() {
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
        sigaction(kStopSignals[i], &gPrevious[i], nullptr);
    }
    sigaction(kWakeSignal, &gPreviousWake, nullptr);
}

int StopSignal() {
    return bw::StopSignal();
}

void RequestStop(int signal) {
    bw::RequestStop(signal);
}

void WakeThreads(const std::vector<pthread_t>& threads) {
    for (pthread_t t : threads) pthread_kill(t, kWakeSignal);
}

void EndBySignal(int signal) {
    SetAction(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);  // only if the signal is blocked
}

ProgressFn StoppingProgress(ProgressFn inner) {
    return [inner = std::move(inner)](int percent) {
        ThrowIfStopped();
        if (inner) inner(percent);
    };
}

}  // namespace bw::cli
