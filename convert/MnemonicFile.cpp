/*
 * Reads a mnemonic file into a map from curve names to LAS mnemonics. ReadMnemonicFile loads the
 * whole file with POSIX calls and hands the text to ParseMnemonicFile, which walks it line by
 * line, skips blank and comment lines, and throws bw::Error naming the file and line at the first
 * bad or repeated entry.
 */
#include "MnemonicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "Error.h"
#include "LasNames.h"

namespace bw {
namespace {

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // A trailing '\r' is dropped too, so files with CR LF line ends parse like LF ones.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

MnemonicMap ParseMnemonicFile(std::string_view text, const std::string& path) {
    // Skips a UTF-8 byte order mark at the start of the text.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    MnemonicMap map;
    // The line on which each name was first given, quoted when the name comes again.
    std::map<std::string, std::size_t, std::less<>> lineOf;
    std::size_t number = 0;
    while (!text.empty()) {
        // Every line is counted, skipped ones included, so the numbers in messages match the
        // file's own lines.
        ++number;
        const auto end = text.find('\n');
        const std::string_view line = TrimBlanks(text.substr(0, end));
        // A last line without '\n' gives npos, which consumes the rest and ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') continue;

        const std::string where = QuotePath(path) + " line " + std::to_string(number) + ": ";
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) {
            throw Error(where + "'" + std::string(line) + "' has no '='; need name=MNEMONIC");
        }
        const std::string name(TrimBlanks(line.substr(0, eq)));
        std::string_view mnemonic = line.substr(eq + 1);
        // Only the mnemonic is cut at '#': "GR = GAMMA # api" gives "GAMMA", while a '#' inside
        // the name stays part of it.
        mnemonic = TrimBlanks(mnemonic.substr(0, mnemonic.find('#')));
        if (name.empty()) {
            throw Error(where + "no curve name before '='; need name=MNEMONIC");
        }
        if (!IsValidMnemonic(mnemonic)) {
            throw Error(where + "'" + std::string(mnemonic) + "' for '" + name +
                        "' is not a LAS mnemonic; need 1 to " + std::to_string(kMaxMnemonicLength) +
                        " printable ASCII characters without spaces, '.', ':', ',', '#' or '~'");
        }
        if (const auto seen = lineOf.find(name); seen != lineOf.end()) {
            throw Error(where + "'" + name + "' has a mnemonic already, on line " +
                        std::to_string(seen->second));
        }
        lineOf.emplace(name, number);
        map.emplace(name, std::string(mnemonic));
    }
    return map;
}

MnemonicMap ReadMnemonicFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw Error(QuotePath(path) + ": cannot open the file: " + SystemReason(errno));
    }
    std::string text;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // errno is saved before close, which may change it.
            const int err = errno;
            ::close(fd);
            throw Error(QuotePath(path) + ": cannot read the file: " + SystemReason(err));
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ParseMnemonicFile(text, path);
}

}  // namespace bw
