#include "Console.h"

#include <locale.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <wchar.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cwchar>
#include <vector>

#include "TerminalText.h"

namespace bw::cli {
namespace {

constexpr int kBarWidth = 24;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

// The next code point of UTF-8 `text` at `at`, moving `at` past it; a byte that does not start
// a well-formed sequence stands for itself (it is shown as one replacement character).
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = lead < 0x80    ? 1
                         : lead >= 0xF0 ? 4
                         : lead >= 0xE0 ? 3
                         : lead >= 0xC0 ? 2
                                        : 0;
    if (length == 0 || at + length > text.size()) {
        ++at;
        return 0xFFFD;
    }
    char32_t cp = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0u) != 0x80u) {
            ++at;
            return 0xFFFD;
        }
        cp = (cp << 6) | (byte(at + i) & 0x3Fu);
    }
    at += length;
    return cp;
}

// wcwidth answers for the calling thread's locale; the bar needs UTF-8 widths whatever the
// user's locale is, so they are asked of C.UTF-8, which glibc always has.
locale_t Utf8Locale() {
    static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return locale;
}

// Terminal columns of one code point: 2 for wide (CJK) characters, 0 for combining marks.
// A character wcwidth calls unprintable counts one column, so the line is never too long.
std::size_t CodePointColumns(char32_t cp) {
    if (cp < 0x80) return 1;
    int width = -1;
    if (const locale_t utf8 = Utf8Locale()) {
        const locale_t before = ::uselocale(utf8);
        width = ::wcwidth(static_cast<wchar_t>(cp));
        ::uselocale(before);
    } else if ((cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
               (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
               (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
               (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD)) {
        width = 2;  // without the locale: the wide ranges of East Asian scripts
    }
    return width < 0 ? 1 : static_cast<std::size_t>(width);
}

// Terminal columns of UTF-8 text.
std::size_t Columns(std::string_view text) {
    std::size_t columns = 0;
    for (std::size_t at = 0; at < text.size();)
        columns += CodePointColumns(NextCodePoint(text, at));
    return columns;
}

// The longest end of `text` that takes at most `keep` columns, not cutting a UTF-8 sequence.
std::string_view Tail(std::string_view text, std::size_t keep) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < text.size();) {
        starts.push_back(at);
        NextCodePoint(text, at);
    }
    std::size_t used = 0;
    std::size_t from = text.size();
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        std::size_t at = *it;
        const std::size_t width = CodePointColumns(NextCodePoint(text, at));
        if (used + width > keep) break;
        used += width;
        from = *it;
    }
    return text.substr(from);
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
