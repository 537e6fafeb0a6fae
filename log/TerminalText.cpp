#include "TerminalText.h"

#include <cstdint>

namespace bw {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void EscapeByte(std::string& out, unsigned char c) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

bool IsBidiControl(std::uint32_t cp) {
    return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

// Length of the valid UTF-8 sequence at the start of `s` and its code point, or 0 when the
// first byte does not start one (overlong forms and surrogates are not valid).
std::size_t DecodeUtf8(std::string_view s, std::uint32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[0]);
    std::size_t length = 0;
    std::uint32_t min = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1Fu;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0Fu;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07u;
        min = 0x10000;
    } else {
        return 0;
    }
    if (s.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0u) != 0x80u) return 0;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string TerminalSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text[0]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F) {
                EscapeByte(out, c);
            } else {
                out += static_cast<char>(c);
            }
            text.remove_prefix(1);
            continue;
        }
        std::uint32_t cp = 0;
        const std::size_t length = DecodeUtf8(text, cp);
        if (length == 0) {
            EscapeByte(out, c);
            text.remove_prefix(1);
            continue;
        }
        if (cp <= 0x9F) {
            // A C1 control: U+009B alone is a whole CSI to a terminal that reads C1 controls.
            for (std::size_t i = 0; i < length; ++i) {
                EscapeByte(out, static_cast<unsigned char>(text[i]));
            }
        } else if (IsBidiControl(cp)) {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 0xFu];
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return out;
}

}  // namespace bw
