#include "Console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "TerminalText.h"

namespace bw::cli {
namespace {

constexpr int kBarWidth = 24;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

// Display columns of UTF-8 text, roughly: one per character. File names are mostly ASCII; a
// wide character only makes the line a little shorter than the terminal.
std::size_t Columns(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
    }));
}

// The last `keep` characters of `text`, not cutting a UTF-8 sequence.
std::string_view Tail(std::string_view text, std::size_t keep) {
    std::size_t count = 0;
    std::size_t at = text.size();
    while (at > 0 && count < keep) {
        --at;
        if ((static_cast<unsigned char>(text[at]) & 0xC0u) != 0x80u) ++count;
    }
    return text.substr(at);
}

int TerminalColumns(int fd) {
    winsize ws{};
    if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    return 80;
}

}  // namespace

std::string RenderProgressLine(int percent, std::string_view rawName, int othersRunning,
                               int columns) {
    const std::string name = TerminalSafe(rawName);
    const int p = std::clamp(percent, 0, 100);
    std::string line = "[";
    const int filled = p * kBarWidth / 100;
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(kBarWidth - filled), '-');
    line += "] ";
    const std::string number = std::to_string(p);
    line.append(3 - number.size(), ' ');
    line += number + "% ";
    const std::string more = othersRunning > 0 ? " (+" + std::to_string(othersRunning) + ")" : "";
    // Keep one column free so the cursor never wraps to a new line.
    const std::size_t room = static_cast<std::size_t>(std::max(columns - 1, 0));
    const std::size_t used = line.size() + more.size();
    if (used + Columns(name) <= room) {
        line += name;
    } else if (used + 4 <= room) {
        line += "...";
        line += Tail(name, room - used - 3);
    }
    line += more;
    return line;
}

Console::Console(int fd, bool showProgress, std::chrono::milliseconds delay)
    : fd_(fd), showProgress_(showProgress), delay_(delay) {
    if (showProgress_) ticker_ = std::thread([this] { Tick(); });
}

Console::~Console() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (ticker_.joinable()) ticker_.join();
    std::lock_guard lock(mutex_);
    ClearLocked();
}

void Console::Message(std::string_view line) {
    std::lock_guard lock(mutex_);
    ClearLocked();
    std::string text = TerminalSafe(line);
    text += '\n';
    WriteLocked(text);
}

int Console::BeginFile(std::string name) {
    std::lock_guard lock(mutex_);
    const int ticket = nextTicket_++;
    if (showProgress_) {
        running_.emplace(ticket, Running{std::move(name), std::chrono::steady_clock::now(), 0});
    }
    return ticket;
}

void Console::SetPercent(int ticket, int percent) {
    std::lock_guard lock(mutex_);
    if (auto it = running_.find(ticket); it != running_.end()) it->second.percent = percent;
}

void Console::EndFile(int ticket) {
    std::lock_guard lock(mutex_);
    running_.erase(ticket);
}

void Console::Tick() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        wake_.wait_for(lock, kRedrawEvery);
        if (!stop_) DrawLocked();
    }
}

void Console::DrawLocked() {
    // The bar follows the file that has been converting longest, once it has taken long enough.
    const auto now = std::chrono::steady_clock::now();
    const Running* shown = nullptr;
    for (const auto& [ticket, file] : running_) {
        if (now - file.start >= delay_ && (!shown || file.start < shown->start)) {
            shown = &file;
        }
    }
    if (!shown) {
        ClearLocked();
        return;
    }
    const int others = static_cast<int>(running_.size()) - 1;
    const std::string line =
        RenderProgressLine(shown->percent, shown->name, others, TerminalColumns(fd_));
    WriteLocked("\r" + line + "\x1b[K");
    barShown_ = true;
}

void Console::ClearLocked() {
    if (!barShown_) return;
    WriteLocked("\r\x1b[K");
    barShown_ = false;
}

void Console::WriteLocked(std::string_view bytes) {
    while (!closed_ && !bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A closed pipe or terminal stays closed: stop printing, and let the conversions go on.
        if (n < 0 && (errno == EPIPE || errno == EIO)) closed_ = true;
        if (n <= 0) return;  // nowhere left to report to
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace bw::cli
