#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "NumberFormat.h"

namespace bw {

/// Room that WriteShortestFixed and WriteFixedDecimals need: a sign, "0.", 44 zeros and a digit
/// for the smallest float, and slack for the fixed-size copies that place the digits; a sign,
/// 39 digits, a point and 20 decimals at most.
inline constexpr std::size_t kMaxShortestFixedChars = 64;

/// Writes `value` in fixed notation with the fewest digits that read back as exactly the same
/// float: the bytes of std::to_chars(out, out + kMaxShortestFixedChars, value,
/// std::chars_format::fixed), for every bit pattern. Floats from 2^24 up are whole numbers and
/// are written with all the digits of their exact value, as the library writes them (1e20f as
/// 100000002004087734272), -0.0 as "-0", NaN and infinity as the library does. `out` needs
/// kMaxShortestFixedChars bytes; bytes within that room past the returned end may be
/// overwritten. Returns the end of what was written.
char* WriteShortestFixed(char* out, float value);

/// The decimals of the texts of up to kLanes values, found at once: where bit i of `found` is
/// set, digits[i] × 10^exponents[i] is the decimal of value i's text (the shortest, which
/// WriteShortestFound writes, or with fixed decimals), and the writers below build its text.
struct DecimalBlock {
    static constexpr std::size_t kLanes = 16;
    std::uint32_t found = 0;
    std::uint32_t digits[kLanes];
    std::int32_t exponents[kLanes];

    /// How the texts of the found decimals are laid out, worked out with them for the writers
    /// below (see FloatText.cpp).
    struct Texts {
        alignas(64) std::uint64_t digits[2 * kLanes];
        alignas(64) std::int8_t shape[4 * kLanes];
        alignas(16) std::int8_t total[kLanes];
    };
    Texts texts;

    /// True when value `i`'s decimal was found.
    bool Found(std::size_t i) const { return ((found >> i) & 1u) != 0; }
};

/// Finds the shortest decimals of `values` (kLanes at most) 16 at a time, on processors with
/// AVX-512 (F, DQ, BW and VL): those of finite nonzero values below 2^29 whose digits need no more
/// than 64-bit arithmetic, which is nearly every value a log holds. Finds none on other processors;
/// the values not found are for WriteShortestFixed.
void FindShortestDecimals(std::span<const float> values, DecimalBlock& block);

/// Finds the decimals of `values` (kLanes at most) rounded to `decimals` decimals, as
/// WriteFixedDecimals rounds them, 16 at a time on processors with AVX-512 (F, DQ, BW and VL):
/// those of finite values with 0 to kMaxBlockDecimals decimals whose text has at most nine
/// digits. Finds none otherwise; the values not found are for WriteFixedDecimals.
void FindFixedDecimals(std::span<const float> values, int decimals, DecimalBlock& block);

/// The most decimals FindFixedDecimals finds values for.
inline constexpr int kMaxBlockDecimals = 9;

/// WriteShortestFixed(out, value) for value `i` of a block whose shortest decimals were found
/// (FindShortestDecimals) and that found it: the same bytes.
char* WriteShortestFound(char* out, float value, const DecimalBlock& block, std::size_t i);

/// Writes value `from` of `values` and those after it, whose decimals `block` looked for, while
/// their decimals were found and their texts fit: each as one blank and its text (that of
/// WriteShortestFixed, or of WriteFixedDecimals with the block's decimals) right-aligned in
/// `width` characters (1 to 31). Up to 32 bytes are written from each
/// field's start, past its end. Moves `out` past the fields; returns the place of the first
/// value not written, values.size() when all were.
std::size_t WriteFoundFields(char*& out, std::span<const float> values, const DecimalBlock& block,
                             std::size_t from, std::size_t width);

/// As WriteFoundFields, each value as `separator` then its text, with no padding.
std::size_t WriteFoundCells(char*& out, std::span<const float> values, const DecimalBlock& block,
                            std::size_t from, char separator);

/// As WriteFoundCells, each value as its text's length in one byte, then the text; raises
/// `widest` to the longest text written.
std::size_t WriteFoundTexts(char*& out, std::span<const float> values, const DecimalBlock& block,
                            std::size_t from, std::size_t& widest);

/// Whether ForEachDecimalBlock can find values' decimals for `decimals` (kShortestDecimals, or
/// 0 to kMaxBlockDecimals) on some processors: otherwise they are written one by one.
constexpr bool DecimalsFoundInBlocks(int decimals) {
    return decimals == kShortestDecimals || (decimals >= 0 && decimals <= kMaxBlockDecimals);
}

/// Finds the decimals of `values` (kLanes at most) as the rows write them: the shortest
/// (FindShortestDecimals) for kShortestDecimals, otherwise that many (FindFixedDecimals).
inline void FindDecimals(std::span<const float> values, int decimals, DecimalBlock& block) {
    if (decimals == kShortestDecimals) {
        FindShortestDecimals(values, block);
    } else {
        FindFixedDecimals(values, decimals, block);
    }
}

/// Hands `values` in order, kLanes at a time and fewer at the end, to `cells(part, block)`, with
/// the block their decimals were looked for in (FindDecimals).
template <typename Cells>
void ForEachDecimalBlock(std::span<const float> values, int decimals, Cells&& cells) {
    for (std::size_t at = 0; at < values.size(); at += DecimalBlock::kLanes) {
        const std::span<const float> part =
            values.subspan(at, std::min(DecimalBlock::kLanes, values.size() - at));
        DecimalBlock block;
        FindDecimals(part, decimals, block);
        cells(part, block);
    }
}

/// Writes `value` with exactly `decimals` decimals (0 to 20), rounded from its exact binary value
/// to nearest, ties to even: the bytes of std::to_chars(out, out + kMaxShortestFixedChars, value,
/// std::chars_format::fixed, decimals), as printf's "%.*f" writes them. `out` needs
/// kMaxShortestFixedChars bytes; returns the end of what was written.
char* WriteFixedDecimals(char* out, float value, int decimals);

}  // namespace bw
