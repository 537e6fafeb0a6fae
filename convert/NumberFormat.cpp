#include "NumberFormat.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "DigitLanes.h"
#include "FloatText.h"
#include "NumberFormatPaths.h"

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

// |value| * 1000 rounded to a whole number of thousandths, nearest and ties to even, as printf
// rounds the exact binary value; |value| = significand * 2^exponent, exponent at most 3
// (magnitudes below 2^27). significand * 1000 < 2^34 is an exact binary fraction, and integer
// arithmetic keeps the result independent of the floating-point rounding mode. Four more bits
// of scale make every exponent a right shift of at least one, so one formula without branches
// serves all; below 2^-39 * 2^34 is less than half a thousandth, and a shift of 63 gives the
// zero without a branch, which matters for the zeros that fill many curves.
inline std::uint64_t SmallThousandths(std::uint64_t significand, int exponent) {
    const std::uint64_t scaled = (significand * 1000u) << 4;
    const auto shift = static_cast<unsigned>(4 - exponent < 63 ? 4 - exponent : 63);
    const std::uint64_t thousandths = scaled >> shift;
    const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    // Without branches: random data would mispredict about half of them.
    return thousandths + (static_cast<std::uint64_t>(rest > half) |
                          (static_cast<std::uint64_t>(rest == half) & thousandths));
}

// The same for an exponent of at most 29: above 3 the value is a whole number, exact when
// shifted, and the result stays below 2^63.
inline std::uint64_t RoundedThousandths(std::uint64_t significand, int exponent) {
    if (exponent > 3) return (significand * 1000u) << exponent;
    return SmallThousandths(significand, exponent);
}

// ".000" to ".999": the decimals of a cell in one 4-byte copy.
struct DecimalTails {
    char text[4000];
};

constexpr DecimalTails MakeDecimalTails() {
    DecimalTails tails{};
    for (int i = 0; i < 1000; ++i) {
        tails.text[4 * i] = '.';
        tails.text[4 * i + 1] = static_cast<char>('0' + i / 100);
        tails.text[4 * i + 2] = static_cast<char>('0' + i / 10 % 10);
        tails.text[4 * i + 3] = static_cast<char>('0' + i % 10);
    }
    return tails;
}

constexpr DecimalTails kDecimalTails = MakeDecimalTails();

constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;

// One cell whose number fits kSlots (1 to 8) integer digits: a leading byte for a sign or a
// space, the slots, the point and three decimals, width kSlots + 5 in all. Writes 9 bytes at
// least, so up to 4 past the field when kSlots is below 4. The slot count is a template
// argument so that every shift below is by a constant: a shift by a variable count costs
// several micro-operations on x86.
template <unsigned kSlots>
inline char* WriteFittingCell(char* out, std::uint64_t thousandths, bool negative) {
    const std::uint64_t whole = thousandths / 1000;
    const auto decimals = static_cast<std::size_t>(thousandths - whole * 1000);
    constexpr unsigned kDropped = 8 * (8 - kSlots);
    const std::uint64_t digits = EightDigits(static_cast<std::uint32_t>(whole)) >> kDropped;
    // Leading zeros become spaces; the last slot always keeps its digit.
    const auto leadingZeros = static_cast<unsigned>(
        std::countr_zero(digits | (std::uint64_t{1} << (8 * kSlots - 8))) / 8);
    const std::uint64_t spaceMask = (std::uint64_t{1} << (8 * leadingZeros)) - 1;
    std::uint64_t text =
        ((digits + 0x30 * kEveryByte) & ~spaceMask) | (0x20 * kEveryByte & spaceMask);
    // The minus sign takes the space just before the first digit: the leading byte when the
    // slots are full. ' ' ^ 0x0D is '-'.
    const std::uint64_t sign = negative ? 0x0D : 0;
    text ^= (sign << (8 * leadingZeros)) >> 8;
    out[0] = static_cast<char>(' ' ^ (leadingZeros == 0 ? sign : 0));
    std::memcpy(out + 1, &text, 8);
    std::memcpy(out + 1 + kSlots, kDecimalTails.text + 4 * decimals, 4);
    return out + kSlots + 5;
}

// The cells of a row at width kSlots + 5, optionally each after a separator. A value that fits
// the field takes the fixed-width path, the rest (NaN, infinity, numbers too wide) the general
// one.
template <unsigned kSlots, bool kSeparated>
char* WriteFittingCells(char* out, std::span<const float> values, char separator) {
    constexpr std::uint64_t kLimit = kPowersOf10[kSlots] * 1000;
    constexpr int kWidth = static_cast<int>(kSlots) + 5;
    for (const float value : values) {
        if constexpr (kSeparated) *out++ = separator;
        const auto bits = std::bit_cast<std::uint32_t>(value);
        const std::uint32_t biasedExponent = (bits >> 23) & 0xFFu;
        // Below 2^27 (exponent 3 at most) whatever the limit, so the scaling is exact and
        // cheap; NaN, infinity and larger values go the general way.
        if (biasedExponent <= 153) {
            const std::uint32_t fraction = bits & 0x7FFFFFu;
            const std::uint64_t significand =
                biasedExponent != 0 ? (fraction | 0x800000u) : fraction;
            const int exponent =
                biasedExponent != 0 ? static_cast<int>(biasedExponent) - 150 : -149;
            const std::uint64_t thousandths = SmallThousandths(significand, exponent);
            if (thousandths < kLimit) {
                out = WriteFittingCell<kSlots>(out, thousandths, (bits >> 31) != 0);
                continue;
            }
        }
        out = FormatFixed3(out, value, kWidth);
    }
    return out;
}

template <bool kSeparated>
char* WriteCells(char* out, std::span<const float> values, int width, char separator) {
    // Widths 6 to 13 hold 1 to 8 integer digits with room for a sign, the range the fixed-
    // width path covers; other widths take the general path.
    if constexpr (std::endian::native == std::endian::little) {
        switch (width) {
            case 6:
                return WriteFittingCells<1, kSeparated>(out, values, separator);
            case 7:
                return WriteFittingCells<2, kSeparated>(out, values, separator);
            case 8:
                return WriteFittingCells<3, kSeparated>(out, values, separator);
            case 9:
                return WriteFittingCells<4, kSeparated>(out, values, separator);
            case 10:
                return WriteFittingCells<5, kSeparated>(out, values, separator);
            case 11:
                return WriteFittingCells<6, kSeparated>(out, values, separator);
            case 12:
                return WriteFittingCells<7, kSeparated>(out, values, separator);
            case 13:
                return WriteFittingCells<8, kSeparated>(out, values, separator);
            default:
                break;
        }
    }
    for (const float value : values) {
        if constexpr (kSeparated) *out++ = separator;
        out = FormatFixed3(out, value, width);
    }
    return out;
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

    const std::uint64_t thousandths = RoundedThousandths(significand, exponent);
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

char* detail::FormatFixed3CellsScalar(char* out, std::span<const float> values, int width,
                                      const char* separator) {
    return separator != nullptr ? WriteCells<true>(out, values, width, *separator)
                                : WriteCells<false>(out, values, width, '\0');
}

char* FormatFixed3Cells(char* out, std::span<const float> values, int width,
                        const char* separator) {
    // The fastest path this processor runs, chosen once.
    static const detail::CellPath path = detail::AvailableCellPaths().back();
    return detail::FormatFixed3CellsOn(path, out, values, width, separator);
}

char* FormatValue(char* out, float value, int decimals) {
    // Three decimals are the table's own format, which the integer formatter writes fastest.
    if (decimals == 3) return FormatFixed3(out, value, 0);
    static_assert(kMaxShortestFixedChars <= kMaxValueChars);
    if (decimals < 0) return WriteShortestFixed(out, value);
    return WriteFixedDecimals(out, value, decimals);
}

}  // namespace bw
