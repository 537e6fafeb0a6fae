#pragma once

namespace bw {

/// Asks every running conversion to stop as signal `signal` would (0 withdraws the request).
/// Async-signal-safe: a signal handler may call it.
void RequestStop(int signal);

/// The signal that asked the conversions to stop, or 0.
int StopSignal();

/// Throws bw::Error "interrupted; no table written" once a stop has been asked for. Every
/// place that waits (for a reader of a pipe, for room in it, for input) calls it when the wait
/// is interrupted, so that a stop never waits for the world outside.
void ThrowIfStopped();

}  // namespace bw
