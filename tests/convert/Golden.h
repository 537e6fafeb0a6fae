#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LogBuilder.h"

namespace bw::test {

/// Where the golden tables live in the source tree.
inline std::string GoldenPath(const std::string& name) {
    if (const char* root = std::getenv("BOREWISE_SOURCE_DIR")) {
        return std::string(root) + "/tests/convert/golden/" + name;
    }
    // Run by hand: the folder beside this header.
    const std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/golden/" + name;
}

/// A line of bytes made readable: CR, LF, TAB and bytes outside ASCII as escapes.
inline std::string Visible(const std::string& line) {
    std::string out;
    for (const char ch : line) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c >= 0x7F) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

/// The bytes split after each LF, line ends kept.
inline std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < bytes.size()) {
        const std::size_t lf = bytes.find('\n', from);
        const std::size_t end = lf == std::string::npos ? bytes.size() : lf + 1;
        lines.push_back(bytes.substr(from, end - from));
        from = end;
    }
    return lines;
}

/// Expects `actual` to equal the golden file `name` byte for byte. On a mismatch, writes
/// `actual` beside it as `name`.actual and prints the lines that differ.
inline void ExpectGolden(const std::string& name, const std::string& actual) {
    const std::string path = GoldenPath(name);
    const std::vector<std::uint8_t> golden = ReadFile(path);
    const std::string expected(golden.begin(), golden.end());
    if (actual == expected) return;

    std::ofstream(path + ".actual", std::ios::binary) << actual;
    const auto want = Lines(expected);
    const auto got = Lines(actual);
    std::ostringstream diff;
    diff << "table differs from " << path << " (" << expected.size() << " bytes expected, "
         << actual.size() << " written; actual output in " << path << ".actual)\n";
    for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        const std::string w = i < want.size() ? want[i] : "";
        const std::string g = i < got.size() ? got[i] : "";
        if (w == g) continue;
        diff << "line " << i + 1 << ":\n  - " << (i < want.size() ? Visible(w) : "(none)")
             << "\n  + " << (i < got.size() ? Visible(g) : "(none)") << "\n";
    }
    ADD_FAILURE() << diff.str();
}

}  // namespace bw::test
