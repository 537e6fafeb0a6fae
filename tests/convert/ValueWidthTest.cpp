#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "NumberFormat.h"
#include "ValueWidth.h"

namespace bw {
namespace {

std::size_t Length(float value, int decimals) {
    char text[kMaxValueChars];
    return static_cast<std::size_t>(FormatValue(text, value, decimals) - text);
}

// Mantissas that probe a binade: its ends, a power of two, and a spread of others.
std::vector<std::uint32_t> SampleMantissas() {
    std::vector<std::uint32_t> m = {0, 1, 2, 3, 0x400000, 0x7ffffe, 0x7fffff};
    std::uint32_t x = 12345;
    for (int i = 0; i < 400; ++i) {
        x = x * 1664525u + 1013904223u;
        m.push_back(x >> 9);
    }
    return m;
}

// The bound holds for every sampled float of every binade, both signs, for the shortest texts and
// for fixed decimals, where it is the text of the binade's largest value exactly.
TEST(ValueWidthBound, IsNeverBelowTheTextAndExactAtTheTopOfABinadeWithFixedDecimals) {
    const std::vector<std::uint32_t> mantissas = SampleMantissas();
    for (const int decimals : {kShortestDecimals, 0, 1, 3, 9, kMaxValueDecimals}) {
        SCOPED_TRACE("decimals " + std::to_string(decimals));
        const ValueWidthBound bound(decimals);
        int failures = 0;
        for (std::uint32_t top = 0; top < 512; ++top) {
            if ((top & 0xff) == 0xff) continue;  // NaN and infinities
            for (const std::uint32_t m : mantissas) {
                const float v = std::bit_cast<float>((top << 23) | m);
                if (bound(v) < Length(v, decimals) && ++failures <= 5) {
                    ADD_FAILURE() << "bits " << std::hex << std::bit_cast<std::uint32_t>(v)
                                  << std::dec << ": bound " << bound(v) << ", text "
                                  << Length(v, decimals);
                }
            }
            if (decimals >= 0) {
                const float largest = std::bit_cast<float>((top << 23) | 0x7fffffu);
                EXPECT_EQ(bound(largest), Length(largest, decimals)) << top;
            }
        }
    }
    const ValueWidthBound shortest(kShortestDecimals);
    for (const float v :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(shortest(v), 0u) << v;
    }
}

// For the shortest texts the bound is what the binade's values need in practice: some sampled
// value of nearly every binade of normal floats reaches it, so that a pass judging values by
// their bound does not format them all.
TEST(ValueWidthBound, ShortestTextsReachTheBoundOfTheirBinade) {
    const std::vector<std::uint32_t> mantissas = SampleMantissas();
    const ValueWidthBound bound(kShortestDecimals);
    int reached = 0;
    for (std::uint32_t biased = 1; biased < 255; ++biased) {
        std::size_t longest = 0;
        for (const std::uint32_t m : mantissas) {
            if (m == 0) continue;
            longest = std::max(longest, Length(std::bit_cast<float>((biased << 23) | m), -1));
        }
        const float any = std::bit_cast<float>((biased << 23) | 1u);
        EXPECT_LE(bound(any), longest + 1) << biased;
        if (bound(any) == longest) ++reached;
    }
    EXPECT_GE(reached, 230);
}

// The range four at a time is the range one at a time, for rows of every length around a block
// of four and a NaN or an infinity in any place.
TEST(RowMagnitudes, GivesTheSmallestAndLargestMagnitudeAndSeesEveryNonFiniteValue) {
    std::uint32_t x = 99;
    auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        return std::bit_cast<float>(x & 0xff7fffffu);  // finite: the exponent is never all ones
    };
    for (std::size_t size = 0; size <= 13; ++size) {
        std::vector<float> row(size);
        for (float& v : row) v = next();
        MagnitudeRange expected;
        for (const float v : row) {
            const std::uint32_t m = std::bit_cast<std::uint32_t>(v) & 0x7fffffffu;
            expected.least = std::min(expected.least, m);
            expected.most = std::max(expected.most, m);
        }
        const MagnitudeRange range = RowMagnitudes(row);
        EXPECT_EQ(range.least, expected.least) << size;
        EXPECT_EQ(range.most, expected.most) << size;
        EXPECT_TRUE(AllFinite(row)) << size;
        for (std::size_t at = 0; at < size; ++at) {
            for (const float special : {std::numeric_limits<float>::quiet_NaN(),
                                        -std::numeric_limits<float>::infinity()}) {
                std::vector<float> with = row;
                with[at] = special;
                EXPECT_FALSE(AllFinite(with)) << size << " " << at;
            }
        }
    }
}

}  // namespace
}  // namespace bw
