#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace bw::cli {

/// Standard error of the tool: messages from any thread, one whole line at a time, and, when
/// enabled, a one-line progress bar below them for files that take longer than kProgressDelay.
class Console {
  public:
    /// A file shorter than this never shows a bar: quick files would only make it flicker.
    static constexpr std::chrono::milliseconds kProgressDelay{500};

    /// Writes to file descriptor `fd`; draws the bar only when `showProgress`, for files that
    /// have been converting for `delay`.
    Console(int fd, bool showProgress, std::chrono::milliseconds delay = kProgressDelay);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    /// Writes `line`, made safe for a terminal (TerminalSafe), and a line end, clearing the bar
    /// first if it is shown. Once the stream is found closed (EPIPE), nothing more is written.
    void Message(std::string_view line);
    /// A file starts converting; returns its ticket for the calls below.
    int BeginFile(std::string name);
    /// The file with `ticket` has come `percent` of the way.
    void SetPercent(int ticket, int percent);
    /// The file with `ticket` is done.
    void EndFile(int ticket);

  private:
    struct Running {
        std::string name;
        std::chrono::steady_clock::time_point start;
        int percent = 0;
    };
    void Tick();
    void DrawLocked();
    void ClearLocked();
    void WriteLocked(std::string_view bytes);

    int fd_;
    bool showProgress_;
    std::chrono::milliseconds delay_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool barShown_ = false;
    bool closed_ = false;
    int nextTicket_ = 0;
    std::map<int, Running> running_;
    std::thread ticker_;
};

/// The bar line for a file `percent` (clamped to 0..100) of the way through, named `name`
/// (made safe for a terminal),
/// with `othersRunning` more files converting, fitted into `columns` terminal columns.
std::string RenderProgressLine(int percent, std::string_view name, int othersRunning, int columns);

}  // namespace bw::cli
