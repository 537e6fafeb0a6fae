#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "FloatText.h"
#include "NumberFormat.h"

namespace bw {
namespace {

float FromBits(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

// The full-precision text of LAS and CSV, through FormatValue, in a room followed by guard bytes
// that must stay untouched: bytes past the end but within the room may change, bytes past the
// room may not.
std::string Text(float value, int decimals) {
    constexpr char kGuard = '#';
    char buffer[kMaxValueChars + 16];
    std::memset(buffer, kGuard, sizeof buffer);
    const char* end = FormatValue(buffer, value, decimals);
    EXPECT_GE(end, buffer);
    EXPECT_LE(end, buffer + kMaxValueChars);
    for (const char* p = buffer + kMaxValueChars; p < buffer + sizeof buffer; ++p) {
        if (*p != kGuard) {
            ADD_FAILURE() << "byte " << (p - buffer) << " past the room was written for bits 0x"
                          << std::hex << std::bit_cast<std::uint32_t>(value);
            break;
        }
    }
    return std::string(static_cast<const char*>(buffer), end);
}

std::string Shortest(float value) {
    return Text(value, kShortestDecimals);
}

// std::to_chars's text: the shortest form, or `decimals` decimals.
std::string Library(float value, int decimals = kShortestDecimals) {
    char buffer[kMaxValueChars];
    const std::to_chars_result result =
        decimals < 0
            ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
            : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                            decimals);
    EXPECT_EQ(result.ec, std::errc{});
    return std::string(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

TEST(ShortestValueText, WritesTheCases) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        // Zeros keep their sign.
        {0.0f, "0"},
        {-0.0f, "-0"},
        // Decimals that no float holds exactly come back as typed.
        {0.1f, "0.1"},
        {0.3f, "0.3"},
        {-0.3f, "-0.3"},
        {12.5f, "12.5"},
        {123456.78f, "123456.78"},
        {0.000001f, "0.000001"},
        {1e-5f, "0.00001"},
        {1e-10f, "0.0000000001"},
        {1.0f / 3.0f, "0.33333334"},
        {2.0f / 3.0f, "0.6666667"},
        {3.14159265f, "3.1415927"},
        {FromBits(0x3F7FFFFEu), "0.9999999"},
        // Powers of two and of ten.
        {1.0f, "1"},
        {0.5f, "0.5"},
        {0.0009765625f, "0.0009765625"},  // 2^-10, exact in 10 decimals
        {100.0f, "100"},
        {1e7f, "10000000"},
        {1048576.0f, "1048576"},
        // Shortest forms of nine significant digits.
        {FromBits(0x3C438DAFu), "0.0119356355"},
        {FromBits(0x41405F69u), "12.0232935"},
        {FromBits(0x47E0DDEBu), "115131.836"},
        {FromBits(0x42F9E77Du), "124.952126"},
        // Halfway between the two nearest shortest candidates: the even last digit.
        {2097152.25f, "2097152.2"},
        {2097152.75f, "2097152.8"},
        // Whole numbers at the top of the exact range and past it.
        {8388607.5f, "8388607.5"},
        {16777215.0f, "16777215"},
        {16777216.0f, "16777216"},
        {16777218.0f, "16777218"},
        // From 2^24 up, every digit of the exact value, as the library writes it, though fewer
        // significant digits would read back the same.
        {123456789.0f, "123456792"},
        {1e9f, "1000000000"},
        {1073741824.0f, "1073741824"},
        {1e11f, "99999997952"},
        {1e20f, "100000002004087734272"},
        {FLT_MAX, "340282346638528859811704183484516925440"},
        {-FLT_MAX, "-340282346638528859811704183484516925440"},
        // The smallest normal and the subnormals.
        {FLT_MIN, "0.000000000000000000000000000000000000011754944"},
        {std::numeric_limits<float>::denorm_min(),
         "0.000000000000000000000000000000000000000000001"},
        {-std::numeric_limits<float>::denorm_min(),
         "-0.000000000000000000000000000000000000000000001"},
        {FromBits(0x007FFFFFu), "0.000000000000000000000000000000000000011754942"},
        {FromBits(0x0020AAC8u), "0.000000000000000000000000000000000000003"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Shortest(c.value), c.text)
            << "bits 0x" << std::hex << std::bit_cast<std::uint32_t>(c.value);
        EXPECT_EQ(Library(c.value), c.text) << "the library disagrees with the case";
    }
}

// Callers never pass NaN or infinity, but should one arrive it gets the library's text.
TEST(ShortestValueText, WritesNonFiniteValuesAsTheLibraryDoes) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const float value : {inf, -inf, nan, -nan, FromBits(0x7F800001u)}) {
        EXPECT_EQ(Shortest(value), Library(value));
    }
}

// Compares with the library and stops after a few reported mismatches to keep the log readable.
class LibraryComparison {
  public:
    void Check(std::uint32_t bits, int decimals = kShortestDecimals) {
        const float value = FromBits(bits);
        const std::string actual = Text(value, decimals);
        const std::string expected = Library(value, decimals);
        if (actual != expected && ++mismatches_ <= 10) {
            ADD_FAILURE() << "bits 0x" << std::hex << bits << std::dec << " decimals " << decimals
                          << ": got '" << actual << "', std::to_chars gives '" << expected << "'";
        }
    }

  private:
    int mismatches_ = 0;
};

// Every 8191th bit pattern: every exponent, both signs, NaN and infinity among them. The whole
// range is checked by tests/convert/exhaustive/check_float_text.
TEST(ShortestValueText, MatchesTheLibraryForSampledBitPatterns) {
    LibraryComparison comparison;
    for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += 8191) {
        comparison.Check(static_cast<std::uint32_t>(bits));
    }
}

// Uniform bit patterns rarely land where log values live; these do, 2^-20 to 2^30, in the
// shortest form and with the few decimals users ask for, and also at the bottom of each binade,
// where the gap below is half the gap above.
TEST(ValueText, MatchesTheLibraryForRandomEverydayMagnitudes) {
    std::mt19937 random(2026u);
    std::uniform_int_distribution<std::uint32_t> exponent(127 - 20, 127 + 30);
    std::uniform_int_distribution<std::uint32_t> fraction(0, 0x7FFFFFu);
    LibraryComparison comparison;
    for (int i = 0; i < 100000; ++i) {
        const std::uint32_t sign = (i & 1) != 0 ? 0x80000000u : 0u;
        const std::uint32_t bits = sign | (exponent(random) << 23) | fraction(random);
        comparison.Check(bits);
        comparison.Check(bits, i % 8);
    }
    for (std::uint32_t biased = 1; biased < 255; ++biased) {
        for (const std::uint32_t low : {0u, 1u, 2u, 0x7FFFFFu})
            comparison.Check(biased << 23 | low);
    }
}

TEST(DecimalsValueText, WritesTheCases) {
    struct Case {
        float value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        // The sign comes from the sign bit, also where the digits round to zero.
        {0.0f, 2, "0.00"},
        {-0.0f, 2, "-0.00"},
        {-0.001f, 1, "-0.0"},
        {-1e-30f, 1, "-0.0"},
        {1e-30f, 5, "0.00000"},
        {std::numeric_limits<float>::denorm_min(), 11, "0.00000000000"},
        {FLT_MIN, 20, "0.00000000000000000000"},
        // No point without decimals.
        {0.5f, 0, "0"},
        {1.5f, 0, "2"},
        {2.5f, 0, "2"},
        {3.5f, 0, "4"},
        {8388607.5f, 0, "8388608"},
        // Ties of the exact binary value go to the even digit; 0.05f and 99.995f lie above
        // their decimals, 0.0005f's neighbour below.
        {0.125f, 2, "0.12"},
        {0.375f, 2, "0.38"},
        {-7.25f, 1, "-7.2"},
        {0.05f, 1, "0.1"},
        {99.995f, 2, "100.00"},
        {0.00049999997f, 3, "0.000"},
        // Digits of the exact binary value, up to the most decimals.
        {123.456f, 11, "123.45600128174"},
        {1.0f / 3.0f, 20, "0.33333334326744079590"},
        // Whole numbers from 2^24 up, and the largest float.
        {16777216.0f, 2, "16777216.00"},
        {33554436.0f, 1, "33554436.0"},
        {67108864.0f, 2, "67108864.00"},
        {FLT_MAX, 1, "340282346638528859811704183484516925440.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(c.value, c.decimals), c.text)
            << "bits 0x" << std::hex << std::bit_cast<std::uint32_t>(c.value);
        EXPECT_EQ(Library(c.value, c.decimals), c.text) << "the library disagrees with the case";
    }
}

// Every 65521st finite bit pattern at every count of decimals; the exhaustive checker takes
// one count of decimals at a time (--decimals N).
TEST(DecimalsValueText, MatchesTheLibraryForSampledBitPatterns) {
    LibraryComparison comparison;
    for (int decimals = 0; decimals <= kMaxValueDecimals; ++decimals) {
        for (auto bits = static_cast<std::uint64_t>(decimals); bits < (std::uint64_t{1} << 32);
             bits += 65521) {
            const auto pattern = static_cast<std::uint32_t>(bits);
            if ((pattern & 0x7F800000u) != 0x7F800000u) comparison.Check(pattern, decimals);
        }
    }
}

}  // namespace
}  // namespace bw

namespace bw {
namespace {

// The shortest texts of a block of values: each found one as WriteShortestFixed writes it,
// whatever its place in the block and the block's size, with the values no block finds (zeros,
// NaN, infinities, whole numbers from 2^29, the tiniest) among them. On processors with AVX-512
// nearly every value a log holds is found.
std::vector<float> BlockTestValues() {
    std::vector<float> values = {0.1f,
                                 -0.3f,
                                 1.5f,
                                 43.757343f,
                                 -54.902985f,
                                 12.0f,
                                 100.0f,
                                 1e-3f,
                                 0.00012345f,
                                 8388607.5f,
                                 16777216.0f,
                                 5e8f,
                                 1e20f,
                                 0.0f,
                                 -0.0f,
                                 FLT_MIN,
                                 FLT_TRUE_MIN,
                                 FLT_MAX,
                                 std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN(),
                                 1e-10f,
                                 3e-7f};
    // The bottom of each binade and its neighbours, and powers of ten around the narrow path's
    // end.
    for (std::uint32_t biased = 1; biased < 255; biased += 3) {
        for (const std::uint32_t low : {0u, 1u, 0x7FFFFFu})
            values.push_back(FromBits(biased << 23 | low));
    }
    std::mt19937 random(17);
    std::uniform_int_distribution<std::uint32_t> exponent(127 - 40, 127 + 30);
    std::uniform_int_distribution<std::uint32_t> fraction(0, 0x7FFFFFu);
    for (int i = 0; i < 20000; ++i) {
        const std::uint32_t sign = (i & 1) != 0 ? 0x80000000u : 0u;
        values.push_back(FromBits(sign | exponent(random) << 23 | fraction(random)));
    }
    return values;
}

TEST(ShortestValueText, ValuesFoundInABlockWriteWhatOneAtATimeWrites) {
    const std::vector<float> values = BlockTestValues();
    std::size_t found = 0;
    std::size_t offered = 0;
    for (std::size_t size = 1; size <= DecimalBlock::kLanes; ++size) {
        for (std::size_t at = 0; at + size <= values.size(); at += size) {
            DecimalBlock block;
            FindShortestDecimals({values.data() + at, size}, block);
            EXPECT_EQ(block.found >> size, 0u) << "a lane beyond the block was found";
            for (std::size_t i = 0; i < size; ++i) {
                // Everyday magnitudes, 2^-20 to 2^28, are those a block should find.
                const std::uint32_t biased =
                    (std::bit_cast<std::uint32_t>(values[at + i]) >> 23) & 0xFFu;
                const bool everyday = biased >= 127 - 20 && biased <= 127 + 28;
                offered += everyday ? 1 : 0;
                if (((block.found >> i) & 1u) == 0) continue;
                found += everyday ? 1 : 0;
                char expected[kMaxShortestFixedChars];
                char actual[kMaxShortestFixedChars];
                const float v = values[at + i];
                const std::string one(expected, WriteShortestFixed(expected, v));
                ASSERT_EQ(std::string(actual, WriteShortestFound(actual, v, block, i)), one)
                    << "bits " << std::hex << std::bit_cast<std::uint32_t>(v) << " lane " << i
                    << " of " << std::dec << size;
            }
        }
    }
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")) {
        EXPECT_EQ(found, offered);
    }
#endif
}

// The text of `v` written one at a time, as the rows write a value not found.
std::string OneText(float v, int decimals) {
    char text[kMaxShortestFixedChars];
    return {text, decimals == kShortestDecimals ? WriteShortestFixed(text, v)
                                                : WriteFixedDecimals(text, v, decimals)};
}

bool HasAvx512ForBlocks() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
#else
    return false;
#endif
}

// Values whose fixed decimals round to a tie, to zero with a sign, and to either side of nine
// digits, beside the shortest texts' values.
std::vector<float> FixedBlockTestValues() {
    std::vector<float> values = BlockTestValues();
    for (const float v :
         {0.125f,        0.375f,      -0.625f, 2.5f,       3.5f,        -0.5f,       0.5f,
          -0.001f,       0.004f,      0.005f,  9999999.0f, -9999999.0f, 10000000.0f, 999999936.0f,
          1000000000.0f, 0.99999994f, 1.0f,    99999.99f,  100000.0f,   999.99994f}) {
        values.push_back(v);
    }
    return values;
}

// Fields, cells and kept texts built from a block a run of values at a time: the bytes of each
// value's text written one at a time (the shortest, or with fixed decimals), right-aligned in
// LAS fields of every width, after a CSV comma, or behind its length in one byte as LAS rows
// kept back hold it; a run stops only at a value not found or too wide for its field, it
// reports the longest text it kept, and nothing is written beyond 32 bytes from the last
// field's start.
TEST(DecimalBlocks, FieldsBuiltFromABlockHoldTheTextsOneAtATimeWrites) {
    const std::vector<float> values = FixedBlockTestValues();
    constexpr char kGuard = '#';
    // Widths 0 and 99 stand for CSV cells and kept texts.
    constexpr std::size_t kCsv = 0;
    constexpr std::size_t kKept = 99;
    const std::vector<std::size_t> allWidths = {kCsv, kKept, 1, 4, 9, 14, 15, 16, 21, 31};
    // Texts with fixed decimals have twelve characters at most when found.
    const std::vector<std::size_t> fixedWidths = {kCsv, kKept, 1, 4, 9, 12, 15, 16};
    for (const int decimals : {kShortestDecimals, 0, 1, 2, 3, 5, 9}) {
        const bool shortest = decimals == kShortestDecimals;
        for (const std::size_t width : shortest ? allWidths : fixedWidths) {
            // What one value is written as, in this layout.
            auto layout = [&](const std::string& text) {
                if (width == kCsv) return "," + text;
                if (width == kKept) return static_cast<char>(text.size()) + text;
                return " " + std::string(width - std::min(width, text.size()), ' ') + text;
            };
            for (std::size_t size = 1; size <= DecimalBlock::kLanes; ++size) {
                for (std::size_t at = 0; at + size <= values.size(); at += size) {
                    const std::span<const float> part(values.data() + at, size);
                    DecimalBlock block;
                    FindDecimals(part, decimals, block);
                    std::string expected;
                    std::vector<std::string> texts;
                    for (const float v : part) {
                        texts.push_back(OneText(v, decimals));
                        expected += layout(texts.back());
                    }
                    std::vector<char> room(size * (kMaxShortestFixedChars + 1) + 32 + 16, kGuard);
                    char* p = room.data();
                    char* lastStart = p;
                    std::size_t widest = 0;
                    std::size_t longestWritten = 0;
                    for (std::size_t i = 0; i < size; ++i) {
                        const std::size_t from = i;
                        if (width == kCsv) {
                            i = WriteFoundCells(p, part, block, i, ',');
                        } else if (width == kKept) {
                            i = WriteFoundTexts(p, part, block, i, widest);
                        } else {
                            i = WriteFoundFields(p, part, block, i, width);
                        }
                        for (std::size_t k = from; k < i; ++k)
                            longestWritten = std::max(longestWritten, texts[k].size());
                        if (i > from) lastStart = p - layout(texts[i - 1]).size();
                        if (i == size) break;
                        ASSERT_TRUE(!block.Found(i) ||
                                    (width != kCsv && width != kKept && texts[i].size() > width))
                            << "a run stopped at a value it could write: bits " << std::hex
                            << std::bit_cast<std::uint32_t>(part[i]) << std::dec << " width "
                            << width << " decimals " << decimals;
                        lastStart = p;
                        const std::string one = layout(texts[i]);
                        std::memcpy(p, one.data(), one.size());
                        p += one.size();
                    }
                    ASSERT_EQ(std::string(room.data(), p), expected)
                        << "width " << width << " decimals " << decimals << " block of " << size
                        << " at " << at;
                    if (width == kKept) {
                        EXPECT_EQ(widest, longestWritten);
                    }
                    const std::size_t written =
                        static_cast<std::size_t>(lastStart - room.data()) + 32;
                    for (std::size_t k =
                             std::max(written, static_cast<std::size_t>(p - room.data()));
                         k < room.size(); ++k) {
                        ASSERT_EQ(room[k], kGuard) << "byte " << k << " beyond the last field's 32";
                    }
                }
            }
        }
    }
}

// With fixed decimals, a block finds exactly the finite values whose text has nine digits at
// most from its first that is not zero (zeros and values rounding to zero included), on processors
// with AVX-512; elsewhere, and with more decimals than a block takes, none.
TEST(DecimalBlocks, FixedDecimalsAreFoundForEveryValueOfNineDigits) {
    const std::vector<float> values = FixedBlockTestValues();
    const bool vectors = HasAvx512ForBlocks();
    for (const int decimals : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20}) {
        for (std::size_t at = 0; at < values.size(); at += DecimalBlock::kLanes) {
            const std::span<const float> part(values.data() + at,
                                              std::min(DecimalBlock::kLanes, values.size() - at));
            DecimalBlock block;
            FindFixedDecimals(part, decimals, block);
            EXPECT_EQ(block.found >> part.size(), 0u) << "a lane beyond the block was found";
            for (std::size_t i = 0; i < part.size(); ++i) {
                // The digits from the first that is not zero, the point left out.
                std::size_t digits = 0;
                for (const char c : OneText(part[i], decimals))
                    digits += (c >= '1' && c <= '9') || (c == '0' && digits > 0);
                const bool nine = std::isfinite(part[i]) && digits <= 9;
                EXPECT_EQ(block.Found(i), vectors && decimals <= kMaxBlockDecimals && nine)
                    << "bits " << std::hex << std::bit_cast<std::uint32_t>(part[i]) << std::dec
                    << " decimals " << decimals;
            }
        }
    }
}

}  // namespace
}  // namespace bw
