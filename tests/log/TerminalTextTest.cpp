/*
 * Checks TerminalSafe against a table of raw inputs and the exact text each must come back as. The
 * table covers C0 and C1 controls, DEL, bidi controls, malformed or non-UTF-8 bytes, and text that
 * must pass unchanged, including backslashes and the empty string. One test walks every row.
 */
#include <gtest/gtest.h>

#include <string>

#include "TerminalText.h"

namespace bw {
namespace {

// One row of the table: what names the case in a failure message, in holds the raw bytes given to
// TerminalSafe, and out the exact string it must return.
struct SafeCase {
    const char* what;
    std::string in;
    std::string out;
};

// Each control a terminal acts on, in the forms a file name or a log text can carry it.
const SafeCase kCases[] = {
    {"plain ASCII passes", "well-1 (a).LOG", "well-1 (a).LOG"},
    {"UTF-8 text passes", "深度 GR µ", "深度 GR µ"},
    {"ESC of a clear-screen sequence", "a\x1b[2Jb", "a\\x1B[2Jb"},
    {"newline that would forge a line", "x\nborewise-convert: 9 converted",
     "x\\x0Aborewise-convert: 9 converted"},
    {"carriage return, TAB, NUL and BEL", std::string("\r\t\0\a", 4), "\\x0D\\x09\\x00\\x07"},
    {"DEL", "a\x7f", "a\\x7F"},
    {"C1 CSI U+009B in UTF-8",
     "a\xc2\x9b"
     "2Jb",
     "a\\xC2\\x9B2Jb"},
    {"first and last C1 controls", "\xc2\x80\xc2\x9f", "\\xC2\\x80\\xC2\\x9F"},
    {"U+00A0 is no control", "\xc2\xa0", "\xc2\xa0"},
    {"lone 8-bit CSI byte",
     "a\x9b"
     "2J",
     "a\\x9B2J"},
    {"right-to-left override U+202E", "evil\xe2\x80\xaetxt.LOG", "evil\\u202Etxt.LOG"},
    {"every bidi control",
     "\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad"
     "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
     "\\u061C\\u200E\\u200F\\u202A\\u202B\\u202C\\u202D\\u2066\\u2067\\u2068\\u2069"},
    {"neighbours of the bidi controls pass", "\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xaa",
     "\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xaa"},
    {"GB18030 bytes are not UTF-8", "\xc9\xee\xb6\xc8", "\\xC9\\xEE\\xB6\\xC8"},
    {"overlong encoding of ESC", "\xc0\x9b", "\\xC0\\x9B"},
    {"encoded surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
    {"sequence cut short at the end", "a\xe2\x80", "a\\xE2\\x80"},
    {"four-byte character passes", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    {"backslash stays as it is", "a\\x41", "a\\x41"},
    {"empty", "", ""},
};

// EXPECT_EQ keeps going after a mismatch, so one run reports every failing row, each tagged with
// its description.
TEST(TerminalSafe, EscapesEveryControlAndNothingElse) {
    for (const auto& c : kCases) {
        EXPECT_EQ(TerminalSafe(c.in), c.out) << c.what;
    }
}

}  // namespace
}  // namespace bw
