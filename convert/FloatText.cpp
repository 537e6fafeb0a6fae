#include "FloatText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "DigitLanes.h"
#include "SimdIntrinsics.h"

namespace bw {
namespace {

// A finite nonzero float is m * 2^e exactly, with 1 <= m < 2^24 and -149 <= e <= 104.
constexpr int kLowestExponent = -149;

// An integer below 2^128 in two 64-bit halves: wide enough for 3 * 5^45.
struct Wide {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
};

// Multiplies by a small factor in 32-bit pieces, so that no carry is lost.
constexpr Wide Times(Wide n, std::uint32_t factor) {
    const std::uint64_t lowHalf = (n.low & 0xFFFFFFFFu) * factor;
    const std::uint64_t highHalf = (n.low >> 32) * factor + (lowHalf >> 32);
    return {n.high * factor + (highHalf >> 32), (highHalf << 32) | (lowHalf & 0xFFFFFFFFu)};
}

constexpr int BitLength(Wide n) {
    return static_cast<int>(n.high != 0 ? 64 + std::bit_width(n.high) : std::bit_width(n.low));
}

// The smallest float's spacing is 2^-149 > 10^-45, so no scale below 10^-45 is ever needed.
constexpr int kMaxPower = 45;

// 5^j for j = 0 to 45, exact: 5^45 < 2^105.
struct PowersOf5 {
    Wide power[kMaxPower + 1];
};

constexpr PowersOf5 MakePowersOf5() {
    PowersOf5 powers{};
    powers.power[0] = {0, 1};
    for (int j = 1; j <= kMaxPower; ++j) powers.power[j] = Times(powers.power[j - 1], 5);
    return powers;
}

constexpr PowersOf5 kPowersOf5 = MakePowersOf5();

// For each exponent e < 0, the power of ten 10^-j that the digits are found at: the largest
// that is no more than the gap between the float and its neighbours, 2^e, or 3/4 * 2^e at the
// bottom of a binade, where the gap below is half the gap above. Then some multiple of 10^-j
// lies within half a gap of the float, and at most one multiple of 10^(1-j) does.
// Found by exact comparisons, with no logarithm that could be off by one:
// 10^-j <= 2^e  iff  2^(-e-j) <= 5^j, and 10^-j <= 3/4 * 2^e  iff  2^(2-e-j) <= 3 * 5^j.
struct PowerIndex {
    std::uint8_t regular[-kLowestExponent];
    std::uint8_t binadeBottom[-kLowestExponent];
};

constexpr bool PowerOf2AtMost(int powerOf2, Wide n) {
    return powerOf2 <= 0 || BitLength(n) - 1 >= powerOf2;
}

constexpr PowerIndex MakePowerIndex() {
    PowerIndex index{};
    for (int e = kLowestExponent; e < 0; ++e) {
        int j = 0;
        while (!PowerOf2AtMost(-e - j, kPowersOf5.power[j])) ++j;
        index.regular[e - kLowestExponent] = static_cast<std::uint8_t>(j);
        j = 0;
        while (!PowerOf2AtMost(2 - e - j, Times(kPowersOf5.power[j], 3))) ++j;
        index.binadeBottom[e - kLowestExponent] = static_cast<std::uint8_t>(j);
    }
    return index;
}

constexpr PowerIndex kPowerIndex = MakePowerIndex();

// The scaled bounds below are c * 2^e * 10^j = c * 5^j / 2^(-e-j) with c < 2^26. Up to 5^16
// (< 2^38) the product fits 64 bits; beyond, it takes the wide path.
constexpr int kMaxNarrowPower = 16;
static_assert(kPowersOf5.power[kMaxNarrowPower].high == 0 &&
              kPowersOf5.power[kMaxNarrowPower].low < (std::uint64_t{1} << 38));

constexpr bool ShiftsAreInRange() {
    for (int e = kLowestExponent; e < 0; ++e) {
        for (const int j : {kPowerIndex.regular[e - kLowestExponent],
                            kPowerIndex.binadeBottom[e - kLowestExponent]}) {
            // j >= 1 since the gap is below 1; the shift -e-j is never negative, below 64 on
            // the narrow path and within the wide product's 160 bits on the other.
            const int shift = -e - j;
            if (j < 1 || j > kMaxPower || shift < 0) return false;
            if (j <= kMaxNarrowPower ? shift >= 64 : shift > 104) return false;
        }
    }
    return true;
}
static_assert(ShiftsAreInRange());

// The float and the ends of its interval, scaled (see ShortestDecimal).
struct Scaled {
    std::uint64_t value;
    std::uint64_t lower;
    std::uint64_t upper;
};

// c * 5^j / 2^shift rounded to odd: the floor, with the lowest bit set when the division leaves
// a remainder. The bounds are compared only with multiples of 4 and with 4s + 2, and against an
// even number a value rounded this way compares exactly as the exact quotient does: a nonzero
// remainder makes it odd, so it equals no even number, and it stays on the same side of each.
// For j above kMaxNarrowPower. The product is formed exactly in five 32-bit limbs (each partial
// product plus carry stays below 2^64). The quotient is below 2^30, since c < 2^26 and
// 2^e * 10^j < 40/3, so the two limbs from the shift position on hold it.
std::uint64_t WideRoundToOdd(std::uint64_t c, const Wide& power, unsigned shift) {
    const std::uint32_t factors[4] = {
        static_cast<std::uint32_t>(power.low), static_cast<std::uint32_t>(power.low >> 32),
        static_cast<std::uint32_t>(power.high), static_cast<std::uint32_t>(power.high >> 32)};
    std::uint32_t limbs[6] = {};
    std::uint64_t carry = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t partial = c * factors[i] + carry;
        limbs[i] = static_cast<std::uint32_t>(partial);
        carry = partial >> 32;
    }
    limbs[4] = static_cast<std::uint32_t>(carry);
    const unsigned word = shift / 32;
    const unsigned bit = shift % 32;
    const std::uint64_t window = (std::uint64_t{limbs[word + 1]} << 32) | limbs[word];
    bool rest = (limbs[word] & ((std::uint32_t{1} << bit) - 1)) != 0;
    for (unsigned i = 0; i < word; ++i) rest = rest || limbs[i] != 0;
    return (window >> bit) | (rest ? 1u : 0u);
}

// Floats below 2^-30 or so: kept out of line so that the common path needs few registers.
[[gnu::noinline]] Scaled WideScaled(std::uint64_t center, std::uint64_t lowerEnd,
                                    std::uint64_t upperEnd, int j, unsigned shift) {
    const Wide& power = kPowersOf5.power[j];
    return {WideRoundToOdd(center, power, shift), WideRoundToOdd(lowerEnd, power, shift),
            WideRoundToOdd(upperEnd, power, shift)};
}

// A decimal digits * 10^exponent, digits below 10^9.
struct Decimal {
    std::uint32_t digits;
    int exponent;
};

// The shortest decimal in the rounding interval of m * 2^e (e < 0, not a whole number below
// 2^24), and of those the nearest, ties to an even last digit. The interval is what reads back
// as the float: half a gap either side, the ends included when m is even (reading rounds ties
// to even). All in units of 10^-j / 4, where the interval holds at least one multiple of 4 and
// at most one of 40.
inline Decimal ShortestDecimal(std::uint32_t m, int e, bool binadeBottom) {
    const int j = binadeBottom ? kPowerIndex.binadeBottom[e - kLowestExponent]
                               : kPowerIndex.regular[e - kLowestExponent];
    const auto shift = static_cast<unsigned>(-e - j);
    // 4 * the float, 4 * its lower and upper ends, as multiples of 2^e. At the bottom of a
    // binade the gap below is half the one above.
    const std::uint64_t center = std::uint64_t{m} << 2;
    const std::uint64_t lowerEnd = center - (binadeBottom ? 1 : 2);
    const std::uint64_t upperEnd = center + 2;
    // The scaled values are those in units of 10^-j / 4 times 2^scale: exact products, compared
    // with candidates shifted up by `shift`, on the common path; rounded to odd (scale 0) on the
    // wide one.
    Scaled scaled;
    unsigned scale;
    if (j <= kMaxNarrowPower) [[likely]] {
        // Exact: c < 2^26 and 5^j < 2^38, so the products are below 2^63.2. A candidate
        // shifted up lies at most 40 * 2^shift above the upper end, and since the scaled float
        // (the product over 2^shift) is at least 4 * 2^23, 2^shift is below 2^39: the
        // comparisons cannot overflow either.
        const std::uint64_t power = kPowersOf5.power[j].low;
        const std::uint64_t product = center * power;
        scaled = {product, product - (center - lowerEnd) * power, product + 2 * power};
        scale = shift;
    } else {
        scaled = WideScaled(center, lowerEnd, upperEnd, j, shift);
        scale = 0;
    }
    // An odd m excludes the ends: a candidate must then lie strictly inside.
    const std::uint64_t lower = scaled.lower + (m & 1u);
    const std::uint64_t upper = scaled.upper - (m & 1u);

    // s and s + 1 are the multiples of 10^-j on either side of the float; s < 10 * 2^24.
    const auto s = static_cast<std::uint32_t>(scaled.value >> (scale + 2));
    // One digit fewer: the interval is narrower than 10^(1-j), so the one multiple of 10^(1-j)
    // it may hold is the one just below the float or the one just above.
    const std::uint32_t tensBelow = s / 10;
    const bool belowIn = lower <= (std::uint64_t{tensBelow} * 40 << scale);
    const bool aboveIn = (std::uint64_t{tensBelow + 1} * 40 << scale) <= upper;
    // Otherwise with j decimals: the interval is at least 10^-j wide, so s or s + 1 is inside;
    // when both are, the nearer one, compared with their midpoint 4s + 2, ties to the even one.
    const bool sIn = lower <= (std::uint64_t{s} * 4 << scale);
    const bool nextIn = (std::uint64_t{s + 1} * 4 << scale) <= upper;
    const std::uint64_t midpoint = (std::uint64_t{s} * 4 + 2) << scale;
    // Bitwise rather than short-circuit operators, and masks rather than branches: which case
    // applies varies from value to value, and mispredicted branches would cost more than all
    // of this arithmetic.
    const bool nearerS = (scaled.value < midpoint) | ((scaled.value == midpoint) & ((s & 1u) == 0));
    const bool takeS = sIn & (!nextIn | nearerS);
    const bool shorter = belowIn != aboveIn;
    const std::uint32_t tens = tensBelow + (belowIn ? 0u : 1u);
    const std::uint32_t units = s + (takeS ? 0u : 1u);
    const std::uint32_t shorterMask = 0u - static_cast<std::uint32_t>(shorter);
    return {(tens & shorterMask) | (units & ~shorterMask), (shorter ? 1 : 0) - j};
}

constexpr std::uint32_t kPowersOf10[10] = {1,      10,      100,      1000,      10000,
                                           100000, 1000000, 10000000, 100000000, 1000000000};

// Decimal digits of 0 < n < 10^9: 1233 / 4096 is just above log10(2), so the estimate from the
// bit length is the count or one less, and one comparison settles it.
inline int DigitCount(std::uint32_t n) {
    const int guess = (static_cast<int>(std::bit_width(n)) * 1233) >> 12;
    return guess + (n >= kPowersOf10[guess] ? 1 : 0);
}

// Stores eight characters held in a word, character i in bits 8i to 8i + 7, whatever the
// machine's byte order.
inline void StoreText(char* out, std::uint64_t text) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &text, 8);
    } else {
        for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(text >> (8 * i));
    }
}

constexpr std::uint64_t kZeroChars = 0x3030303030303030ULL;

// Writes digits * 10^exponent (0 < digits < 10^9) in fixed notation, without the trailing
// zeros of the digits after a point ("12.5", never "12.500"). The text stays in registers, two
// words for up to nine characters, and goes out in whole-word stores: building it in memory and
// copying it from there would make the processor wait for the stores to land before the loads.
// Bytes past the end, within the room, may be written.
inline char* WriteDecimal(char* out, std::uint32_t digits, int exponent) {
    const std::uint32_t first = digits / 100000000;
    const std::uint64_t lanes = EightDigits(digits - first * 100000000);
    const int length = DigitCount(digits);
    // The last digits sit in the highest lanes: their zero bytes are the trailing zeros.
    const int zeros = lanes != 0 ? std::countl_zero(lanes) / 8 : 8;
    // The text from its first significant character: nine characters in `head` and `tail`, or
    // fewer, shifted down past the leading zeros, in `head` alone.
    const std::uint64_t text = lanes + kZeroChars;
    const std::uint64_t nine = (text << 8) | ('0' + first);
    const std::uint64_t fewer = text >> (8 * ((8 - length) & 7));
    const std::uint64_t head = length == 9 ? nine : fewer;
    const std::uint64_t tail = text >> 56;
    // Digits before the point: all but the last -exponent of them.
    const int whole = length + exponent;

    if (exponent + zeros >= 0) {
        // A whole number: its digits and exponent zeros, or its first `whole` digits when the
        // last -exponent are zeros.
        StoreText(out, head);
        StoreText(out + 8, tail);
        StoreText(out + length, kZeroChars);
        StoreText(out + length + 8, kZeroChars);
        return out + whole;
    }
    if (whole > 0) {
        // The digits before the point, the point, then the rest: the text shifted down by
        // `whole` characters (1 to 8; two shifts, since a shift by 64 bits is undefined).
        StoreText(out, head);
        out[whole] = '.';
        const auto bits = static_cast<unsigned>(8 * whole);
        StoreText(out + whole + 1, ((head >> (bits - 1)) >> 1) | (tail << (64 - bits)));
        return out + length - zeros + 1;
    }
    // Below 1: "0.", -whole zeros (44 at most, for 1e-45), then the digits.
    StoreText(out, kZeroChars);
    out[1] = '.';
    for (int i = 2; i < 50; i += 8) StoreText(out + i, kZeroChars);
    StoreText(out + 2 - whole, head);
    StoreText(out + 10 - whole, tail);
    return out + 2 - whole + length - zeros;
}

// Writes m * 2^e (e >= 0), a whole number up to 2^128, with every digit of its exact value:
// the number in four 32-bit limbs, divided by 10^9 again and again for groups of nine digits.
[[gnu::noinline]] char* WriteWholeNumber(char* out, std::uint32_t m, int e) {
    std::uint32_t limbs[5] = {};
    const int word = e / 32;
    const std::uint64_t shifted = std::uint64_t{m} << (e % 32);
    limbs[word] = static_cast<std::uint32_t>(shifted);
    limbs[word + 1] = static_cast<std::uint32_t>(shifted >> 32);
    std::uint32_t groups[5];
    int groupCount = 0;
    for (int top = word + 1; top >= 0;) {
        std::uint64_t rest = 0;
        for (int i = top; i >= 0; --i) {
            const std::uint64_t part = (rest << 32) | limbs[i];
            limbs[i] = static_cast<std::uint32_t>(part / 1000000000);
            rest = part % 1000000000;
        }
        groups[groupCount++] = static_cast<std::uint32_t>(rest);
        while (top >= 0 && limbs[top] == 0) --top;
    }
    // The leading group without leading zeros, every later one with all nine digits.
    char text[16];
    std::uint32_t lead = groups[groupCount - 1];
    const int leadLength = lead != 0 ? DigitCount(lead) : 1;
    for (int i = leadLength - 1; i >= 0; --i, lead /= 10)
        out[i] = static_cast<char>('0' + lead % 10);
    out += leadLength;
    for (int g = groupCount - 2; g >= 0; --g) {
        const std::uint32_t group = groups[g];
        text[0] = static_cast<char>('0' + group / 100000000);
        StoreText(text + 1, EightDigits(group % 100000000) + kZeroChars);
        std::memcpy(out, text, 9);
        out += 9;
    }
    return out;
}

// NaN and infinity are no numbers to shorten; the library's words serve.
[[gnu::noinline]] char* WriteNonFinite(char* out, float value) {
    return std::to_chars(out, out + kMaxShortestFixedChars, value, std::chars_format::fixed).ptr;
}

// Up to 11 decimals, m * 10^decimals < 2^24 * 10^11 < 2^61 is exact in 64 bits.
constexpr int kMaxExactDecimals = 11;

constexpr std::uint64_t kPowersOf10Wide[kMaxExactDecimals + 1] = {
    1,       10,       100,       1000,       10000,       100000,
    1000000, 10000000, 100000000, 1000000000, 10000000000, 100000000000};

// Decimal digits of n, at least one: the estimate from the bit length (1233 / 4096 just above
// log10(2)) is the count or one less.
inline int DigitCount64(std::uint64_t n) {
    static constexpr std::uint64_t kThresholds[20] = {1,
                                                      10,
                                                      100,
                                                      1000,
                                                      10000,
                                                      100000,
                                                      1000000,
                                                      10000000,
                                                      100000000,
                                                      1000000000,
                                                      10000000000,
                                                      100000000000,
                                                      1000000000000,
                                                      10000000000000,
                                                      100000000000000,
                                                      1000000000000000,
                                                      10000000000000000,
                                                      100000000000000000,
                                                      1000000000000000000,
                                                      10000000000000000000ULL};
    const int guess = (static_cast<int>(std::bit_width(n | 1)) * 1233) >> 12;
    return guess + ((n | 1) >= kThresholds[guess] ? 1 : 0);
}

}  // namespace

char* WriteFixedDecimals(char* out, float value, int decimals) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t biasedExponent = (bits >> 23) & 0xFFu;
    const std::uint32_t fraction = bits & 0x7FFFFFu;
    const int e = biasedExponent != 0 ? static_cast<int>(biasedExponent) - 150 : kLowestExponent;
    // Above 2^26, more than 11 decimals, NaN and infinity: rare in logs, and the library's exact
    // conversion serves them.
    if (e > 2 || decimals < 0 || decimals > kMaxExactDecimals) {
        return std::to_chars(out, out + kMaxShortestFixedChars, value, std::chars_format::fixed,
                             decimals)
            .ptr;
    }
    // The sign comes from the sign bit, so -0.0 and tiny negatives are "-0.00...".
    *out = '-';
    out += bits >> 31;
    const std::uint64_t m = biasedExponent != 0 ? (fraction | 0x800000u) : fraction;
    // |value| * 10^decimals = m * 10^decimals * 2^e, an exact binary fraction below 2^63.
    // Rounded to a whole number with integer arithmetic, nearest and ties to even, so that the
    // result does not depend on the floating-point rounding mode. From a shift of 63 on, the
    // product (below 2^61) is under a quarter and rounds to zero, as the clamped shift gives.
    const std::uint64_t scaled = m * kPowersOf10Wide[decimals];
    std::uint64_t rounded;
    if (e >= 0) {
        rounded = scaled << e;
    } else {
        const auto shift = static_cast<unsigned>(std::min(-e, 63));
        const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        rounded = scaled >> shift;
        rounded += (rest > half) | ((rest == half) & rounded & 1u);
    }
    // The digits from the last: `decimals` of them after the point, at least one before it.
    const int wholeDigits = std::max(DigitCount64(rounded) - decimals, 1);
    const int length = wholeDigits + (decimals > 0 ? decimals + 1 : 0);
    char* p = out + length;
    for (int i = 0; i < decimals; ++i, rounded /= 10) *--p = static_cast<char>('0' + rounded % 10);
    if (decimals > 0) *--p = '.';
    for (int i = 0; i < wholeDigits; ++i, rounded /= 10) {
        *--p = static_cast<char>('0' + rounded % 10);
    }
    return out + length;
}

#if BW_X86_INTRINSICS && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BW_SHORTEST_AVX512 1
#else
#define BW_SHORTEST_AVX512 0
#endif

#if BW_SHORTEST_AVX512
namespace {

// The power index as arithmetic, so that sixteen lanes look it up without a gather (gathers
// are slow, and slower still on processors patched against leaks through them): j is
// -floor(e * log10(2)), or -floor(log10(3/4 * 2^e)) at the bottom of a binade, by multiplies
// and shifts that the assertion below proves equal to the index for every exponent.
constexpr int RegularPower(int e) {
    return -((e * 78913) >> 18);
}
constexpr int BinadeBottomPower(int e) {
    return -((e * 1262611 - 524031) >> 22);
}

constexpr bool PowerArithmeticMatchesTheIndex() {
    for (int e = kLowestExponent; e < 0; ++e) {
        if (RegularPower(e) != kPowerIndex.regular[e - kLowestExponent]) return false;
        if (BinadeBottomPower(e) != kPowerIndex.binadeBottom[e - kLowestExponent]) return false;
    }
    return true;
}
static_assert(PowerArithmeticMatchesTheIndex());

// 5^1 to 5^16, the narrow path's powers (j >= 1), each in one 64-bit word: two registers that a
// permute picks from by j - 1.
struct NarrowPowers {
    std::uint64_t power[kMaxNarrowPower];
};

constexpr NarrowPowers MakeNarrowPowers() {
    NarrowPowers powers{};
    for (int j = 1; j <= kMaxNarrowPower; ++j) powers.power[j - 1] = kPowersOf5.power[j].low;
    return powers;
}

constexpr NarrowPowers kNarrowPowers = MakeNarrowPowers();
static_assert(kMaxNarrowPower == 16, "two registers of eight powers");

#define BW_SHORTEST_TARGET __attribute__((target("avx512f,avx512dq")))

// GCC 12's AVX-512 intrinsics start some results from an "undefined" register on purpose and
// then warn where they are inlined; the warning is the header's, so it is off for the kernel.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// ShortestDecimal's narrow path on eight lanes of 64 bits: m, j and the shift -e - j of each,
// the binade bottoms in `bottom`; lanes whose j is not from 1 to kMaxNarrowPower give nothing
// of use. Every step is the scalar one, with masks for its choices.
BW_SHORTEST_TARGET inline void NarrowDecimals(__m512i m, __m512i j, __m512i shift, __mmask8 bottom,
                                              __m512i& digits, __m512i& exponents) {
    const __m512i one = _mm512_set1_epi64(1);
    const __m512i power =
        _mm512_permutex2var_epi64(_mm512_loadu_si512(kNarrowPowers.power), _mm512_sub_epi64(j, one),
                                  _mm512_loadu_si512(kNarrowPowers.power + 8));
    const __m512i center = _mm512_slli_epi64(m, 2);
    const __m512i product = _mm512_mullo_epi64(center, power);
    const __m512i twoPowers = _mm512_add_epi64(power, power);
    // 4 * the lower end is 4m - 2, or 4m - 1 at the bottom of a binade.
    const __m512i lowerScaled =
        _mm512_sub_epi64(product, _mm512_mask_mov_epi64(twoPowers, bottom, power));
    const __m512i upperScaled = _mm512_add_epi64(product, twoPowers);
    const __m512i odd = _mm512_and_si512(m, one);
    const __m512i lower = _mm512_add_epi64(lowerScaled, odd);
    const __m512i upper = _mm512_sub_epi64(upperScaled, odd);

    const __m512i s = _mm512_srlv_epi64(product, _mm512_add_epi64(shift, _mm512_set1_epi64(2)));
    // s < 2^28: the quotient by 10 of a 32-bit number by its multiplier.
    const __m512i tensBelow =
        _mm512_srli_epi64(_mm512_mul_epu32(s, _mm512_set1_epi64(0xCCCCCCCDu)), 35);
    const __m512i forty = _mm512_mul_epu32(tensBelow, _mm512_set1_epi64(40));
    const __mmask8 belowIn = _mm512_cmple_epu64_mask(lower, _mm512_sllv_epi64(forty, shift));
    const __mmask8 aboveIn = _mm512_cmple_epu64_mask(
        _mm512_sllv_epi64(_mm512_add_epi64(forty, _mm512_set1_epi64(40)), shift), upper);
    const __m512i four = _mm512_slli_epi64(s, 2);
    const __mmask8 sIn = _mm512_cmple_epu64_mask(lower, _mm512_sllv_epi64(four, shift));
    const __mmask8 nextIn = _mm512_cmple_epu64_mask(
        _mm512_sllv_epi64(_mm512_add_epi64(four, _mm512_set1_epi64(4)), shift), upper);
    const __m512i midpoint = _mm512_sllv_epi64(_mm512_add_epi64(four, _mm512_set1_epi64(2)), shift);
    const __mmask8 nearerS =
        _mm512_cmplt_epu64_mask(product, midpoint) |
        (_mm512_cmpeq_epu64_mask(product, midpoint) & _mm512_testn_epi64_mask(s, one));
    const __mmask8 takeS = sIn & static_cast<__mmask8>(~nextIn | nearerS);
    const __mmask8 shorter = belowIn ^ aboveIn;
    const __m512i tens =
        _mm512_mask_add_epi64(tensBelow, static_cast<__mmask8>(~belowIn), tensBelow, one);
    const __m512i units = _mm512_mask_add_epi64(s, static_cast<__mmask8>(~takeS), s, one);
    digits = _mm512_mask_mov_epi64(units, shorter, tens);
    const __m512i minusJ = _mm512_sub_epi64(_mm512_setzero_si512(), j);
    exponents = _mm512_mask_add_epi64(minusJ, shorter, minusJ, one);
}

// Half `h` (0: lanes 0 to 7, 1: lanes 8 to 15) of 16 unsigned 32-bit lanes, widened to 64 bits.
BW_SHORTEST_TARGET inline __m512i Widened(__m512i v, int h) {
    return _mm512_cvtepu32_epi64(h == 0 ? _mm512_castsi512_si256(v)
                                        : _mm512_extracti32x8_epi32(v, 1));
}

BW_SHORTEST_TARGET void FindShortestDecimalsAvx512(std::span<const float> values,
                                                   DecimalBlock& block) {
    const std::size_t count = std::min(values.size(), DecimalBlock::kLanes);
    const auto live = static_cast<__mmask16>((std::uint32_t{1} << count) - 1);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i bits = _mm512_maskz_loadu_epi32(live, values.data());
    const __m512i biased = _mm512_and_si512(_mm512_srli_epi32(bits, 23), _mm512_set1_epi32(0xFF));
    const __m512i fraction = _mm512_and_si512(bits, _mm512_set1_epi32(0x7FFFFF));
    const __mmask16 normal = _mm512_test_epi32_mask(biased, biased);
    const __mmask16 finite = _mm512_cmpneq_epi32_mask(biased, _mm512_set1_epi32(0xFF));
    const __mmask16 nonzero = _mm512_test_epi32_mask(bits, _mm512_set1_epi32(0x7FFFFFFF));
    const __mmask16 todo = live & finite & nonzero;
    const __m512i m = _mm512_mask_or_epi32(fraction, normal, fraction, _mm512_set1_epi32(0x800000));
    const __m512i e = _mm512_mask_sub_epi32(_mm512_set1_epi32(kLowestExponent), normal, biased,
                                            _mm512_set1_epi32(150));
    const __mmask16 nonNegative = _mm512_cmpge_epi32_mask(e, zero);
    // 2^0 to 2^5 times m: whole numbers below 2^29, their own decimal.
    const __mmask16 small = todo & nonNegative & _mm512_cmple_epi32_mask(e, _mm512_set1_epi32(5));
    const __m512i minusE = _mm512_sub_epi32(zero, e);
    // A whole number below 2^24 is its own decimal; a shift by 32 or more gives 0, whose mask
    // less one covers all of m.
    const __m512i below = _mm512_sub_epi32(_mm512_sllv_epi32(one, minusE), one);
    const __mmask16 whole =
        todo & static_cast<__mmask16>(~nonNegative) & _mm512_testn_epi32_mask(m, below);
    const __mmask16 fractional =
        todo & static_cast<__mmask16>(~nonNegative) & static_cast<__mmask16>(~whole);
    const __mmask16 bottom =
        _mm512_testn_epi32_mask(fraction, fraction) & _mm512_cmpgt_epi32_mask(biased, one);
    // The power of e (RegularPower, BinadeBottomPower); 0 in lanes that are not fractional.
    const __m512i regular = _mm512_sub_epi32(
        zero, _mm512_srai_epi32(_mm512_mullo_epi32(e, _mm512_set1_epi32(78913)), 18));
    const __m512i atBottom = _mm512_sub_epi32(
        zero, _mm512_srai_epi32(_mm512_sub_epi32(_mm512_mullo_epi32(e, _mm512_set1_epi32(1262611)),
                                                 _mm512_set1_epi32(524031)),
                                22));
    const __m512i j =
        _mm512_maskz_mov_epi32(fractional, _mm512_mask_mov_epi32(regular, bottom, atBottom));
    const __mmask16 narrow =
        fractional & _mm512_cmple_epi32_mask(j, _mm512_set1_epi32(kMaxNarrowPower));
    const __m512i shift = _mm512_sub_epi32(minusE, j);

    __m512i digits = _mm512_mask_mov_epi32(zero, whole, _mm512_srlv_epi32(m, minusE));
    digits = _mm512_mask_mov_epi32(digits, small, _mm512_sllv_epi32(m, e));
    __m256i halves[2][2];
    for (int h = 0; h < 2; ++h) {
        __m512i laneDigits;
        __m512i laneExponents;
        NarrowDecimals(Widened(m, h), Widened(j, h), Widened(shift, h),
                       static_cast<__mmask8>(bottom >> (8 * h)), laneDigits, laneExponents);
        halves[h][0] = _mm512_cvtepi64_epi32(laneDigits);
        halves[h][1] = _mm512_cvtepi64_epi32(laneExponents);
    }
    const __m512i narrowDigits =
        _mm512_inserti32x8(_mm512_castsi256_si512(halves[0][0]), halves[1][0], 1);
    const __m512i narrowExponents =
        _mm512_inserti32x8(_mm512_castsi256_si512(halves[0][1]), halves[1][1], 1);
    digits = _mm512_mask_mov_epi32(digits, narrow, narrowDigits);
    const __m512i exponents = _mm512_maskz_mov_epi32(narrow, narrowExponents);
    _mm512_storeu_si512(block.digits, digits);
    _mm512_storeu_si512(block.exponents, exponents);
    block.found = static_cast<std::uint32_t>(small | whole | narrow);
}

// How the texts of a block's found decimals are placed (DecimalBlock::Texts), worked out for
// all 16 at once. Each decimal digits * 10^exponent is n * 10^-f for a whole number n below 2^30
// and f >= 0; per lane:
// - `digits`: words 2i and 2i + 1 hold n's ninth digit from the end (in the top byte) and its
//   last eight (one per byte, the last in the top byte), so that value i's 16 bytes are its
//   digits as byte values, the last in byte 15, and four values' are one 64-byte load;
// - `shape`: bytes 4i to 4i + 3 hold its decimals written after the point (0: no point), its
//   length without the sign, the last digits of n not written (zeros after the point), and
//   its length again for a negative value or -128 (no distance) for a positive one;
// - `total`: its characters with the sign.
using TextPlans = DecimalBlock::Texts;

// 10^0 to 10^9, then zeros, for a permute by exponent.
constexpr std::uint32_t kTenPowers[16] = {1,      10,      100,      1000,      10000,
                                          100000, 1000000, 10000000, 100000000, 1000000000};

// floor(log2 w) of nonzero 64-bit lanes below 2^60 whose bytes are digits (0 to 9): the exponent
// of w as a double. The conversion could round w up to the next power of two only if w's top 53
// bits were all ones, and no byte of digits has its top four bits set.
BW_SHORTEST_TARGET inline __m512i Log2OfDigitBytes(__m512i w) {
    const __m512i biased = _mm512_srli_epi64(_mm512_castpd_si512(_mm512_cvtepu64_pd(w)), 52);
    return _mm512_sub_epi64(biased, _mm512_set1_epi64(1023));
}

// What places the texts of found decimals needs; the search only finds them where the
// processor has all of it.
#define BW_TEXT_TARGET __attribute__((target("avx512f,avx512dq,avx512bw,avx512vl")))

// EightDigits' last two steps on a register of its 64-bit words. No field's product reaches the
// next field, so each step is a multiply on lanes of the field's own width, 32 then 16 bits,
// which costs far less than one on 64-bit lanes: the hundreds of each four digits, then the tens
// of each two, each quotient kept in its field's low half and the remainder moved up beside it.
BW_TEXT_TARGET inline __m512i DigitBytes(__m512i halves) {
    const __m512i hundreds =
        _mm512_srli_epi32(_mm512_mullo_epi32(halves, _mm512_set1_epi32(10486)), 20);
    const __m512i quarters = _mm512_or_si512(
        hundreds,
        _mm512_slli_epi32(
            _mm512_sub_epi32(halves, _mm512_mullo_epi32(hundreds, _mm512_set1_epi32(100))), 16));
    const __m512i tens =
        _mm512_srli_epi16(_mm512_mullo_epi16(quarters, _mm512_set1_epi16(103)), 10);
    return _mm512_or_si512(
        tens, _mm512_slli_epi16(
                  _mm512_sub_epi16(quarters, _mm512_mullo_epi16(tens, _mm512_set1_epi16(10))), 8));
}

// The plans of `values`' texts (block.texts) from their decimals in `block`; with kKeepZeros,
// the trailing zeros of fixed decimals are written too.
template <bool kKeepZeros>
BW_TEXT_TARGET void PlanTextsAvx512(std::span<const float> values, DecimalBlock& block) {
    TextPlans& plans = block.texts;
    const std::size_t count = std::min(values.size(), DecimalBlock::kLanes);
    const auto live = static_cast<__mmask16>((std::uint32_t{1} << count) - 1);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i bits = _mm512_maskz_loadu_epi32(live, values.data());
    const __m512i digits = _mm512_maskz_loadu_epi32(live, block.digits);
    const __m512i exponents = _mm512_maskz_loadu_epi32(live, block.exponents);
    const __m512i up = _mm512_min_epi32(_mm512_max_epi32(exponents, zero), _mm512_set1_epi32(15));
    const __m512i n =
        _mm512_mullo_epi32(digits, _mm512_permutexvar_epi32(up, _mm512_loadu_si512(kTenPowers)));
    const __m512i f = _mm512_max_epi32(_mm512_sub_epi32(zero, exponents), zero);

    // n's digits, eight lanes of 64 bits at a time, as EightDigits finds them.
    __m256i zeroHalves[2];
    __m256i countHalves[2];
    for (int h = 0; h < 2; ++h) {
        const __m512i n64 = Widened(n, h);
        // n * 1441151881 >> 57 is n / 10^8 for n below 2^30; r * 3518437209 >> 45 is r / 10^4
        // for r below 10^8.
        const __m512i first =
            _mm512_srli_epi64(_mm512_mul_epu32(n64, _mm512_set1_epi64(1441151881)), 57);
        const __m512i r =
            _mm512_sub_epi64(n64, _mm512_mul_epu32(first, _mm512_set1_epi64(100000000)));
        const __m512i high =
            _mm512_srli_epi64(_mm512_mul_epu32(r, _mm512_set1_epi64(3518437209u)), 45);
        const __m512i halves = _mm512_or_si512(
            high, _mm512_slli_epi64(
                      _mm512_sub_epi64(r, _mm512_mul_epu32(high, _mm512_set1_epi64(10000))), 32));
        const __m512i last8 = DigitBytes(halves);
        const __m512i top8 = _mm512_slli_epi64(first, 56);
        _mm512_storeu_si512(
            plans.digits + 16 * h,
            _mm512_permutex2var_epi64(top8, _mm512_setr_epi64(0, 8, 1, 9, 2, 10, 3, 11), last8));
        _mm512_storeu_si512(
            plans.digits + 16 * h + 8,
            _mm512_permutex2var_epi64(top8, _mm512_setr_epi64(4, 12, 5, 13, 6, 14, 7, 15), last8));
        // The last eight digits' trailing zeros are their zero bytes at the top, and their
        // leading zeros those at the bottom, below the lowest set bit; all eight when none is set.
        const __mmask8 any = _mm512_test_epi64_mask(last8, last8);
        const __m512i eight = _mm512_set1_epi64(8);
        const __m512i top = _mm512_srli_epi64(Log2OfDigitBytes(last8), 3);
        const __m512i lowest = _mm512_and_si512(last8, _mm512_sub_epi64(zero, last8));
        const __m512i bottom = _mm512_srli_epi64(Log2OfDigitBytes(lowest), 3);
        const __m512i zeros = _mm512_mask_sub_epi64(eight, any, _mm512_set1_epi64(7), top);
        const __m512i leading = _mm512_mask_mov_epi64(eight, any, bottom);
        // Nine digits with a ninth, else eight less the leading zeros (none for n = 0, which
        // fixed decimals can have: its text still has its one digit before the point).
        const __mmask8 nine = _mm512_test_epi64_mask(first, first);
        const __m512i digitCount =
            _mm512_mask_mov_epi64(_mm512_sub_epi64(eight, leading), nine, _mm512_set1_epi64(9));
        zeroHalves[h] = _mm512_cvtepi64_epi32(zeros);
        countHalves[h] = _mm512_cvtepi64_epi32(digitCount);
    }
    const __m512i zeros =
        _mm512_inserti32x8(_mm512_castsi256_si512(zeroHalves[0]), zeroHalves[1], 1);
    const __m512i digitCount =
        _mm512_inserti32x8(_mm512_castsi256_si512(countHalves[0]), countHalves[1], 1);

    const __m512i one = _mm512_set1_epi32(1);
    const __m512i dropped = kKeepZeros ? zero : _mm512_min_epi32(zeros, f);
    const __m512i decimals = _mm512_sub_epi32(f, dropped);
    const __mmask16 point = _mm512_test_epi32_mask(decimals, decimals);
    // At least one digit before the point: "0.25".
    const __m512i whole = _mm512_max_epi32(_mm512_sub_epi32(digitCount, f), one);
    const __m512i length = _mm512_mask_add_epi32(_mm512_add_epi32(whole, decimals), point,
                                                 _mm512_add_epi32(whole, decimals), one);
    const __m512i sign = _mm512_srli_epi32(bits, 31);
    const __m512i total = _mm512_add_epi32(length, sign);
    const __m512i minus =
        _mm512_mask_mov_epi32(_mm512_set1_epi32(-128), _mm512_test_epi32_mask(sign, sign), length);
    // All but `minus` are below 64; `minus` goes to the top byte, where its sign bits drop off.
    const __m512i shape = _mm512_or_si512(
        _mm512_or_si512(decimals, _mm512_slli_epi32(length, 8)),
        _mm512_or_si512(_mm512_slli_epi32(dropped, 16), _mm512_slli_epi32(minus, 24)));
    _mm512_storeu_si512(plans.shape, shape);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(plans.total), _mm512_cvtepi32_epi8(total));
}

// Sixteen characters of the text of value `i` of `plans`, byte k being the one at distance[k]
// from the text's last character: its digits, its point, its sign in front, and blanks before
// that. The digits are picked by a byte shuffle from an index that counts back from the end:
// a distance beyond the point skips it, and the dropped zeros are skipped too. An index past
// n's first digit picks one of the zeros before it, or, from 16 on, nothing, which is the digit
// 0 as well; a negative distance (past the text's end) gives a byte of no use.
BW_TEXT_TARGET inline __m128i TextAt(const TextPlans& plans, std::size_t i, __m128i distance) {
    const __m128i digits = _mm_load_si128(reinterpret_cast<const __m128i*>(plans.digits + 2 * i));
    const std::int8_t* shape = plans.shape + 4 * i;
    const __m128i decimals = _mm_set1_epi8(shape[0]);
    const __mmask16 hasPoint = _mm_cmpgt_epi8_mask(decimals, _mm_setzero_si128());
    const __m128i skipped = _mm_add_epi8(distance, _mm_set1_epi8(shape[2]));
    const __m128i back = _mm_mask_sub_epi8(
        skipped, _mm_mask_cmpgt_epi8_mask(hasPoint, distance, decimals), skipped, _mm_set1_epi8(1));
    const __m128i digit = _mm_or_si128(
        _mm_shuffle_epi8(digits, _mm_sub_epi8(_mm_set1_epi8(15), back)), _mm_set1_epi8('0'));
    __m128i text = _mm_mask_blend_epi8(_mm_cmpgt_epi8_mask(_mm_set1_epi8(shape[1]), distance),
                                       _mm_set1_epi8(' '), digit);
    text = _mm_mask_mov_epi8(text, _mm_mask_cmpeq_epi8_mask(hasPoint, distance, decimals),
                             _mm_set1_epi8('.'));
    return _mm_mask_mov_epi8(text, _mm_cmpeq_epi8_mask(distance, _mm_set1_epi8(shape[3])),
                             _mm_set1_epi8('-'));
}

// What TextAt needs of values i to i + 3, value i + l in the l-th 16 bytes of each register.
struct FourShapes {
    __m512i digits;
    __m512i decimals;
    __m512i length;
    __m512i dropped;
    __m512i minus;
};

BW_TEXT_TARGET inline FourShapes FourShapesAt(const TextPlans& plans, std::size_t i) {
    // Each value's four shape bytes over its 16, then each byte over them all.
    const __m512i shapes = _mm512_permutexvar_epi32(
        _mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3),
        _mm512_castsi128_si512(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(plans.shape + 4 * i))));
    return {_mm512_loadu_si512(plans.digits + 2 * i),
            _mm512_shuffle_epi8(shapes, _mm512_set1_epi8(0)),
            _mm512_shuffle_epi8(shapes, _mm512_set1_epi8(1)),
            _mm512_shuffle_epi8(shapes, _mm512_set1_epi8(2)),
            _mm512_shuffle_epi8(shapes, _mm512_set1_epi8(3))};
}

// TextAt for four values at once.
BW_TEXT_TARGET inline __m512i FourTextsAt(const FourShapes& four, __m512i distance) {
    const __mmask64 hasPoint = _mm512_cmpgt_epi8_mask(four.decimals, _mm512_setzero_si512());
    const __m512i skipped = _mm512_add_epi8(distance, four.dropped);
    const __m512i back = _mm512_mask_sub_epi8(
        skipped, _mm512_mask_cmpgt_epi8_mask(hasPoint, distance, four.decimals), skipped,
        _mm512_set1_epi8(1));
    const __m512i digit = _mm512_or_si512(
        _mm512_shuffle_epi8(four.digits, _mm512_sub_epi8(_mm512_set1_epi8(15), back)),
        _mm512_set1_epi8('0'));
    __m512i text = _mm512_mask_blend_epi8(_mm512_cmpgt_epi8_mask(four.length, distance),
                                          _mm512_set1_epi8(' '), digit);
    text =
        _mm512_mask_mov_epi8(text, _mm512_mask_cmpeq_epi8_mask(hasPoint, distance, four.decimals),
                             _mm512_set1_epi8('.'));
    return _mm512_mask_mov_epi8(text, _mm512_cmpeq_epi8_mask(distance, four.minus),
                                _mm512_set1_epi8('-'));
}

BW_TEXT_TARGET inline __m128i ByteIndexes() {
    return _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

BW_TEXT_TARGET inline void Store16(char* p, __m128i bytes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bytes);
}

// The end of the run from `from` on of found values whose texts have no more than `most`
// characters with their sign.
BW_TEXT_TARGET inline std::size_t RunEnd(const DecimalBlock& block, std::size_t from, int most) {
    const __mmask16 fits =
        _mm_cmple_epi8_mask(_mm_load_si128(reinterpret_cast<const __m128i*>(block.texts.total)),
                            _mm_set1_epi8(static_cast<char>(most)));
    const std::uint32_t ready = block.found & fits;
    return from + static_cast<std::size_t>(std::countr_one(ready >> from));
}

BW_TEXT_TARGET std::size_t WriteFoundFieldsAvx512(char*& out, const DecimalBlock& block,
                                                  std::size_t from, std::size_t width) {
    const TextPlans& plans = block.texts;
    const std::size_t end = RunEnd(block, from, static_cast<int>(width));
    // Byte k of a field's 32 is at distance width - k from the field's last character.
    const __m128i near = _mm_sub_epi8(_mm_set1_epi8(static_cast<char>(width)), ByteIndexes());
    const __m128i far = _mm_sub_epi8(near, _mm_set1_epi8(16));
    const std::size_t step = width + 1;
    char* p = out;
    std::size_t i = from;
    if (width < 16) {
        // Four fields of one register each, stored in order: each store's slack is overwritten
        // by the next field.
        const __m512i near4 = _mm512_broadcast_i32x4(near);
        for (; i + 4 <= end; i += 4, p += 4 * step) {
            const __m512i texts = FourTextsAt(FourShapesAt(plans, i), near4);
            Store16(p, _mm512_castsi512_si128(texts));
            Store16(p + step, _mm512_extracti32x4_epi32(texts, 1));
            Store16(p + 2 * step, _mm512_extracti32x4_epi32(texts, 2));
            Store16(p + 3 * step, _mm512_extracti32x4_epi32(texts, 3));
        }
    }
    for (; i < end; ++i, p += step) {
        Store16(p, TextAt(plans, i, near));
        if (width >= 16) Store16(p + 16, TextAt(plans, i, far));
    }
    out = p;
    return end;
}

// Each value's text after `separator`, or with `lengths` after its length in one byte, the
// longest text then raising `widest`.
BW_TEXT_TARGET std::size_t WriteFoundCellsAvx512(char*& out, const DecimalBlock& block,
                                                 std::size_t from, char separator, bool lengths,
                                                 std::size_t& widest) {
    const TextPlans& plans = block.texts;
    const std::size_t end = RunEnd(block, from, 127);
    const __m128i indexes = ByteIndexes();
    const __m128i separators = _mm_set1_epi8(separator);
    char* p = out;
    std::size_t i = from;
    int longest = 0;
    // Four cells of one register each while they fit one; the first byte of each register is
    // the separator or the length.
    const __m512i indexes4 = _mm512_broadcast_i32x4(indexes);
    constexpr __mmask64 kFirstBytes = 0x0001000100010001ULL;
    for (; i + 4 <= end; i += 4) {
        const std::int8_t* totals = plans.total + i;
        const int most = std::max({totals[0], totals[1], totals[2], totals[3]});
        if (most >= 16) break;
        longest = std::max(longest, most);
        const FourShapes four = FourShapesAt(plans, i);
        // A negative value's minus is at its length; the total is one more.
        const __m512i last =
            _mm512_mask_add_epi8(four.length, _mm512_cmpeq_epi8_mask(four.minus, four.length),
                                 four.length, _mm512_set1_epi8(1));
        const __m512i texts =
            _mm512_mask_mov_epi8(FourTextsAt(four, _mm512_sub_epi8(last, indexes4)), kFirstBytes,
                                 lengths ? last : _mm512_set1_epi8(separator));
        Store16(p, _mm512_castsi512_si128(texts));
        p += totals[0] + 1;
        Store16(p, _mm512_extracti32x4_epi32(texts, 1));
        p += totals[1] + 1;
        Store16(p, _mm512_extracti32x4_epi32(texts, 2));
        p += totals[2] + 1;
        Store16(p, _mm512_extracti32x4_epi32(texts, 3));
        p += totals[3] + 1;
    }
    for (; i < end; ++i) {
        // The separator, then the text: byte k at distance total - k from its last character.
        const int total = plans.total[i];
        longest = std::max(longest, total);
        const __m128i last = _mm_set1_epi8(plans.total[i]);
        const __m128i near = _mm_sub_epi8(last, indexes);
        Store16(p, _mm_mask_mov_epi8(TextAt(plans, i, near), _mm_cmpeq_epi8_mask(near, last),
                                     lengths ? last : separators));
        if (total >= 16) Store16(p + 16, TextAt(plans, i, _mm_sub_epi8(near, _mm_set1_epi8(16))));
        p += total + 1;
    }
    widest = std::max(widest, static_cast<std::size_t>(longest));
    out = p;
    return end;
}

// The fixed decimals of `values`, n × 10^-decimals with n below 10^9. A float is m × 2^e with
// m below 2^24, and 10^d is 5^d × 2^d with 5^d below 2^21 for d up to 9: their product has 45
// significant bits, so the double product is the value times 10^d exactly, and rounding it to
// a whole number (to nearest, ties to even, fixed in the instruction whatever the processor's
// mode) is WriteFixedDecimals' rounding of the exact value.
BW_TEXT_TARGET void FindFixedDecimalsAvx512(std::span<const float> values, int decimals,
                                            DecimalBlock& block) {
    const std::size_t count = std::min(values.size(), DecimalBlock::kLanes);
    const auto live = static_cast<__mmask16>((std::uint32_t{1} << count) - 1);
    const __m512 floats = _mm512_maskz_loadu_ps(live, values.data());
    static_assert(kMaxBlockDecimals <= 9, "kTenPowers holds 10^0 to 10^9");
    const __m512d scale = _mm512_set1_pd(static_cast<double>(kTenPowers[decimals]));
    __m256i halves[2];
    __mmask16 fits = 0;
    for (int h = 0; h < 2; ++h) {
        const __m256 half =
            h == 0 ? _mm512_castps512_ps256(floats)
                   : _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(floats), 1));
        const __m512d n =
            _mm512_abs_pd(_mm512_roundscale_pd(_mm512_mul_pd(_mm512_cvtps_pd(half), scale),
                                               _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
        // Ordered: NaN and infinities do not fit.
        const __mmask8 fit = _mm512_cmp_pd_mask(n, _mm512_set1_pd(999999999.0), _CMP_LE_OQ);
        fits |= static_cast<__mmask16>(static_cast<unsigned>(fit) << (8 * h));
        halves[h] = _mm512_maskz_cvttpd_epi32(fit, n);
    }
    const __m512i digits = _mm512_inserti32x8(_mm512_castsi256_si512(halves[0]), halves[1], 1);
    _mm512_storeu_si512(block.digits, digits);
    _mm512_storeu_si512(block.exponents, _mm512_set1_epi32(-decimals));
    block.found = static_cast<std::uint32_t>(live & fits);
    if (block.found != 0) PlanTextsAvx512<true>(values, block);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

bool ShortestAvx512Supported() {
    __builtin_cpu_init();
    // The texts of what the search finds are placed with byte masks (BW, VL).
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
}

}  // namespace
#endif  // BW_SHORTEST_AVX512

void FindShortestDecimals([[maybe_unused]] std::span<const float> values, DecimalBlock& block) {
#if BW_SHORTEST_AVX512
    static const bool supported = ShortestAvx512Supported();
    if (supported) {
        FindShortestDecimalsAvx512(values, block);
        // The texts are planned once for the block, however many runs write them.
        if (block.found != 0) PlanTextsAvx512<false>(values, block);
        return;
    }
#endif
    block.found = 0;
}

void FindFixedDecimals([[maybe_unused]] std::span<const float> values,
                       [[maybe_unused]] int decimals, DecimalBlock& block) {
#if BW_SHORTEST_AVX512
    static const bool supported = ShortestAvx512Supported();
    if (supported && decimals >= 0 && decimals <= kMaxBlockDecimals) {
        FindFixedDecimalsAvx512(values, decimals, block);
        return;
    }
#endif
    block.found = 0;
}

char* WriteShortestFound(char* out, float value, const DecimalBlock& block, std::size_t i) {
    // The sign as WriteShortestFixed writes it; the block holds only finite nonzero values.
    *out = '-';
    out += std::bit_cast<std::uint32_t>(value) >> 31;
    return WriteDecimal(out, block.digits[i], block.exponents[i]);
}

// Without the AVX-512 path no block finds a decimal, and the writers write nothing.
std::size_t WriteFoundFields([[maybe_unused]] char*& out,
                             [[maybe_unused]] std::span<const float> values,
                             [[maybe_unused]] const DecimalBlock& block, std::size_t from,
                             [[maybe_unused]] std::size_t width) {
#if BW_SHORTEST_AVX512
    // Only the AVX-512 search finds decimals, so a found one means the processor has what the
    // placing needs.
    if (from < values.size() && block.Found(from))
        return WriteFoundFieldsAvx512(out, block, from, width);
#endif
    return from;
}

std::size_t WriteFoundCells([[maybe_unused]] char*& out,
                            [[maybe_unused]] std::span<const float> values,
                            [[maybe_unused]] const DecimalBlock& block, std::size_t from,
                            [[maybe_unused]] char separator) {
#if BW_SHORTEST_AVX512
    if (from < values.size() && block.Found(from)) {
        std::size_t widest = 0;
        return WriteFoundCellsAvx512(out, block, from, separator, false, widest);
    }
#endif
    return from;
}

std::size_t WriteFoundTexts([[maybe_unused]] char*& out,
                            [[maybe_unused]] std::span<const float> values,
                            [[maybe_unused]] const DecimalBlock& block, std::size_t from,
                            [[maybe_unused]] std::size_t& widest) {
#if BW_SHORTEST_AVX512
    if (from < values.size() && block.Found(from))
        return WriteFoundCellsAvx512(out, block, from, '\0', true, widest);
#endif
    return from;
}

char* WriteShortestFixed(char* out, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t biasedExponent = (bits >> 23) & 0xFFu;
    const std::uint32_t fraction = bits & 0x7FFFFFu;
    if (biasedExponent == 0xFFu) [[unlikely]]
        return WriteNonFinite(out, value);
    // The sign comes from the sign bit, so -0.0 is "-0". Stored either way to save a branch.
    *out = '-';
    out += bits >> 31;
    if (biasedExponent == 0 && fraction == 0) {
        *out = '0';
        return out + 1;
    }
    const std::uint32_t m = biasedExponent != 0 ? (fraction | 0x800000u) : fraction;
    const int e = biasedExponent != 0 ? static_cast<int>(biasedExponent) - 150 : kLowestExponent;

    Decimal decimal;
    if (e >= 0) {
        // From 2^23 up every float is whole. Digits beyond the shortest would be allowed, but the
        // library writes the exact value, and so do we; below 2^29 it has nine digits at most.
        if (e > 5) return WriteWholeNumber(out, m, e);
        decimal = {m << e, 0};
    } else if ((m & ((std::uint64_t{1} << std::min(-e, 63)) - 1)) == 0) {
        // A whole number below 2^24 is its own shortest form: no other decimal of so few digits
        // reads back as it. (From 2^-24 down the mask covers all of m, which is not zero.)
        decimal = {m >> -e, 0};
    } else {
        // The bottom of a binade, where the gap below is half the gap above; the smallest
        // normal's lower neighbour is a subnormal at the same spacing.
        const bool binadeBottom = fraction == 0 && biasedExponent > 1;
        decimal = ShortestDecimal(m, e, binadeBottom);
    }
    return WriteDecimal(out, decimal.digits, decimal.exponent);
}

}  // namespace bw
