#include "NumberFormat.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace bw {
namespace {

struct DigitPairs {
    char text[200];
};

// "00", "01", ..., "99": the digit loop takes two digits per division.
constexpr DigitPairs MakeDigitPairs() {
    DigitPairs pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs.text[2 * i] = static_cast<char>('0' + i / 10);
        pairs.text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}

constexpr DigitPairs kDigitPairs = MakeDigitPairs();

constexpr std::uint64_t kPowersOf10[20] = {1ULL,
                                           10ULL,
                                           100ULL,
                                           1000ULL,
                                           10000ULL,
                                           100000ULL,
                                           1000000ULL,
                                           10000000ULL,
                                           100000000ULL,
                                           1000000000ULL,
                                           10000000000ULL,
                                           100000000000ULL,
                                           1000000000000ULL,
                                           10000000000000ULL,
                                           100000000000000ULL,
                                           1000000000000000ULL,
                                           10000000000000000ULL,
                                           100000000000000000ULL,
                                           1000000000000000000ULL,
                                           10000000000000000000ULL};

// Decimal digits of n, at least one (so 0 has one digit). 1233/4096 is just above log10(2), so
// the guess from the bit length is the digit count or one less, and one comparison settles it.
inline std::size_t DigitCount(std::uint64_t n) {
    const int bitLength = 64 - std::countl_zero(n | 1);
    const auto guess = static_cast<std::size_t>((bitLength * 1233) >> 12);
    return guess + ((n | 1) >= kPowersOf10[guess] ? 1 : 0);
}

// Writes the digits of n so that the last one ends just before `end`.
template <typename Unsigned>
inline void WriteDigitsBackward(char* end, Unsigned n) {
    while (n >= 100) {
        const auto pair = static_cast<std::size_t>(n % 100);
        n /= 100;
        end -= 2;
        std::memcpy(end, kDigitPairs.text + 2 * pair, 2);
    }
    if (n >= 10) {
        std::memcpy(end - 2, kDigitPairs.text + 2 * n, 2);
    } else {
        end[-1] = static_cast<char>('0' + n);
    }
}

// Fills exactly `count` bytes (1 to kMaxFixed3Chars) with spaces. Overlapping fixed-size copies
// keep a library call out of the per-cell path and never touch a byte past the field.
inline void WriteSpaces(char* out, std::size_t count) {
    static constexpr char kSpaces[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    if (count >= 8) {
        for (std::size_t i = 0; i + 8 < count; i += 8) std::memcpy(out + i, kSpaces, 8);
        std::memcpy(out + count - 8, kSpaces, 8);
    } else if (count >= 4) {
        std::memcpy(out, kSpaces, 4);
        std::memcpy(out + count - 4, kSpaces, 4);
    } else {
        out[0] = ' ';
        out[count / 2] = ' ';
        out[count - 1] = ' ';
    }
}

// The padded width, kept within the room the caller provides.
inline std::size_t FieldWidth(int width) {
    if (width <= 0) return 0;
    const auto field = static_cast<std::size_t>(width);
    return field < kMaxFixed3Chars ? field : kMaxFixed3Chars;
}

// Fills the `field - length` bytes before a number of `length` bytes with spaces. The fields of
// the table (8 to 16 bytes) are covered by two fixed 8-byte copies whatever the number's length;
// the number overwrites the spaces that fall under it.
inline void WritePadding(char* out, std::size_t field, std::size_t length) {
    static constexpr char kSpaces[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    if (field >= 8 && field <= 16) {
        std::memcpy(out, kSpaces, 8);
        std::memcpy(out + field - 8, kSpaces, 8);
    } else {
        WriteSpaces(out, field - length);
    }
}

// Right-aligns `length` bytes of `text` in `field` bytes.
inline char* WriteAligned(char* out, const char* text, std::size_t length, std::size_t field) {
    if (field > length) {
        WriteSpaces(out, field - length);
        out += field - length;
    }
    std::memcpy(out, text, length);
    return out + length;
}

// Magnitudes of 2^53 and above are whole numbers with up to 39 digits. They are rare in logs,
// so they take the exact library conversion instead of wider integer arithmetic.
char* WriteWide(char* out, float value, std::size_t field) {
    char text[kMaxFixed3Chars];
    const std::to_chars_result result = std::to_chars(
        text, text + sizeof text, static_cast<double>(value), std::chars_format::fixed, 3);
    // The widest float needs 44 bytes, so the conversion cannot run out of room.
    const auto length = result.ec == std::errc{} ? static_cast<std::size_t>(result.ptr - text) : 0;
    return WriteAligned(out, text, length, field);
}

}  // namespace

char* FormatFixed3(char* out, float value, int width) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const bool negative = (bits >> 31) != 0;
    const std::uint32_t biasedExponent = (bits >> 23) & 0xFFu;
    const std::uint32_t fraction = bits & 0x7FFFFFu;
    const std::size_t field = FieldWidth(width);

    if (biasedExponent == 0xFFu) {
        const char* text =
            fraction != 0 ? (negative ? "-NAN" : "+NAN") : (negative ? "-INF" : "+INF");
        return WriteAligned(out, text, 4, field);
    }

    // |value| = significand * 2^exponent exactly.
    const std::uint64_t significand = biasedExponent != 0 ? (fraction | 0x800000u) : fraction;
    const int exponent = biasedExponent != 0 ? static_cast<int>(biasedExponent) - 150 : -149;
    if (exponent > 29) return WriteWide(out, value, field);

    // |value| * 1000 as an exact binary fraction (significand * 1000 < 2^34), rounded to a whole
    // number of thousandths, nearest and ties to even, as printf rounds the exact binary value.
    // Integer arithmetic keeps this independent of the floating-point rounding mode. With an
    // exponent of at most 29 the result stays below 2^63.
    const std::uint64_t scaled = significand * 1000u;
    std::uint64_t thousandths = 0;
    if (exponent >= 0) {
        thousandths = scaled << exponent;
    } else if (exponent > -40) {
        const auto shift = static_cast<unsigned>(-exponent);
        thousandths = scaled >> shift;
        const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        // Without branches: random data would mispredict about half of them.
        thousandths += static_cast<std::uint64_t>(rest > half) |
                       (static_cast<std::uint64_t>(rest == half) & thousandths);
    }  // else below 2^-39 * 2^34: less than half a thousandth, so zero.

    const std::uint64_t whole = thousandths / 1000;
    const auto decimals = static_cast<std::size_t>(thousandths - whole * 1000);
    const std::size_t digits = DigitCount(whole);
    const std::size_t length = (negative ? 1 : 0) + digits + 4;
    if (field > length) {
        WritePadding(out, field, length);
        out += field - length;
    }
    // The sign comes from the sign bit alone, so -0.0 and tiny negatives print "-0.000". The
    // byte is stored either way (the digits overwrite it when positive) to save a branch.
    *out = '-';
    out += negative ? 1 : 0;
    // Table values nearly always fit 32 bits, where division by a constant is cheaper.
    if (whole <= UINT32_MAX) {
        WriteDigitsBackward(out + digits, static_cast<std::uint32_t>(whole));
    } else {
        WriteDigitsBackward(out + digits, whole);
    }
    out += digits;
    out[0] = '.';
    out[1] = static_cast<char>('0' + decimals / 100);
    std::memcpy(out + 2, kDigitPairs.text + 2 * (decimals % 100), 2);
    return out + 4;
}

char* FormatValue(char* out, float value, int decimals) {
    // Three decimals are the table's own format, which the integer formatter writes fastest.
    if (decimals == 3) return FormatFixed3(out, value, 0);
    char* const last = out + kMaxValueChars;
    if (decimals < 0) return std::to_chars(out, last, value, std::chars_format::fixed).ptr;
    return std::to_chars(out, last, value, std::chars_format::fixed, decimals).ptr;
}

}  // namespace bw
