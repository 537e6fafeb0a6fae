#pragma once

#include <string>
#include <string_view>

namespace bw {

/// `text` made safe to print on a terminal: every C0 control (newline and TAB included), DEL,
/// every byte that is not part of valid UTF-8 and every C1 control is shown as "\xNN" (its
/// bytes), and the bidirectional controls (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066
/// to U+2069) as "\uXXXX", so that a file name, a path or a text from a log can neither move
/// the cursor, change colours, forge a line nor reorder what the user reads. Printable text,
/// UTF-8 included, passes unchanged. Everything the tools print that comes from outside goes
/// through this one function; the files they write never do.
std::string TerminalSafe(std::string_view text);

}  // namespace bw
