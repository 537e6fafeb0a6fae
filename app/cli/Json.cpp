/*
 * Builds JSON text by hand: JsonString quotes any bytes, JsonObject appends keys and values to one
 * growing body, and JsonArray joins values already encoded. Valid UTF-8 passes through and an
 * invalid byte becomes the text \xNN, so the output is valid JSON whatever the input. Number
 * values that fail JSON's number grammar are written as strings.
 */
#include "Json.h"

#include <charconv>

namespace bw::cli {
namespace {

constexpr char kHex[] = "0123456789abcdef";
// Undecodable bytes are written as the rest of the tool shows them: "\xFF".
constexpr char kUpperHex[] = "0123456789ABCDEF";

// The length of the valid UTF-8 sequence at the start of `s`, or 0 when it is not one:
// overlong forms, surrogates and code points above U+10FFFF are not valid.
std::size_t Utf8Length(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    // Lead bytes C0, C1 and F5 to FF start no valid sequence. E0 and F0 narrow the second byte to
    // reject overlong forms, ED rejects surrogates, and F4 stays at or below U+10FFFF; e.g. E0 80
    // 80 fails since 80 is below A0.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, and no byte past the end is read.
    if (s.size() < n) return 0;
    if (b(1) < lo || b(1) > hi) return 0;
    for (std::size_t i = 2; i < n; ++i) {
        if (b(i) < 0x80 || b(i) > 0xBF) return 0;
    }
    return n;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text[0]);
        const std::size_t n = Utf8Length(text);
        if (n == 0) {
            // Writes an escaped backslash, then x and two digits, so the decoded string holds the
            // four characters \xFF for byte FF.
            out += "\\\\x";
            out += kUpperHex[c >> 4];
            out += kUpperHex[c & 0xF];
            text.remove_prefix(1);
            continue;
        }
        const std::string_view seq = text.substr(0, n);
        text.remove_prefix(n);
        switch (c) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\b':
                out += "\\b";
                continue;
            case '\f':
                out += "\\f";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        if (c < 0x20 || c == 0x7F) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else if (seq == "\u2028") {
            out += "\\u2028";
        } else if (seq == "\u2029") {
            out += "\\u2029";
        } else {
            out += seq;
        }
    }
    out += '"';
    return out;
}

// Follows JSON's grammar: "01", "1.", ".5" and "+1" fail, while "-0.5e+3" passes.
bool IsJsonNumber(std::string_view t) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && IsDigit(t[i])) ++i;
        return i - from;
    };
    if (i < t.size() && t[i] == '-') ++i;
    if (i < t.size() && t[i] == '0') {
        ++i;
    } else if (digits() == 0) {
        return false;
    }
    if (i < t.size() && t[i] == '.') {
        ++i;
        if (digits() == 0) return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == t.size();
}

void JsonObject::Key(std::string_view key) {
    // A comma goes before every key except the first, which is the only key written while the body
    // is empty.
    if (!body_.empty()) body_ += ',';
    body_ += JsonString(key);
    body_ += ':';
}

JsonObject& JsonObject::String(std::string_view key, std::string_view value) {
    Key(key);
    body_ += JsonString(value);
    return *this;
}

JsonObject& JsonObject::Number(std::string_view key, std::string_view text) {
    // Text such as "nan" or "1,5" is not a JSON number and is written as a string, so the object
    // stays valid.
    if (!IsJsonNumber(text)) return String(key, text);
    Key(key);
    body_ += text;
    return *this;
}

JsonObject& JsonObject::Integer(std::string_view key, std::int64_t value) {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return Raw(key, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

JsonObject& JsonObject::Raw(std::string_view key, std::string_view json) {
    Key(key);
    body_ += json;
    return *this;
}

std::string JsonObject::Text() const {
    return "{" + body_ + "}";
}

std::string JsonArray(const std::vector<std::string>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ',';
        out += values[i];
    }
    out += ']';
    return out;
}

}  // namespace bw::cli
