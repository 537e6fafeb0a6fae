#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "NumberFormat.h"
#include "NumberFormatPaths.h"

namespace bw {
namespace {

// Formats into a buffer whose bytes past kMaxFixed3Chars and past the returned end must stay
// untouched, so a stray write shows up as a failure rather than as silent corruption.
std::string Format(float value, int width) {
    constexpr char kGuard = '#';
    char buffer[kMaxFixed3Chars + 16];
    std::memset(buffer, kGuard, sizeof buffer);
    const char* end = FormatFixed3(buffer, value, width);
    EXPECT_GE(end, buffer);
    EXPECT_LE(end, buffer + kMaxFixed3Chars);
    for (const char* p = end; p < buffer + sizeof buffer; ++p) {
        if (*p != kGuard) {
            ADD_FAILURE() << "byte " << (p - buffer) << " past the end was written for bits 0x"
                          << std::hex << std::bit_cast<std::uint32_t>(value);
            break;
        }
    }
    return std::string(static_cast<const char*>(buffer), end);
}

std::string Printf(float value, int width) {
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, "%*.3f", width, static_cast<double>(value));
    return std::string(buffer, static_cast<std::size_t>(n));
}

float FromBits(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

TEST(FormatFixed3, WritesTheCases) {
    struct Case {
        float value;
        int width;
        const char* text;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        // Ties of the exact binary value go to the even last digit.
        {85.0625f, 8, "  85.062"},
        {85.1875f, 8, "  85.188"},
        {0.1875f, 5, "0.188"},
        {0.0625f, 13, "        0.062"},
        {-0.0625f, 13, "       -0.062"},
        {2.0005f, 8, "   2.000"},  // the float is just below 2.0005
        {0.0005f, 5, "0.001"},     // the float is just above 0.0005
        {999.9995f, 8, "1000.000"},
        {9.9995f, 5, "10.000"},  // the float is just above 9.9995
        // The sign comes from the sign bit.
        {-0.0004f, 13, "       -0.000"},
        {-0.0f, 13, "       -0.000"},
        {-0.0f, 0, "-0.000"},
        {0.0f, 13, "        0.000"},
        {0.0f, 5, "0.000"},
        {-1.0f, 5, "-1.000"},
        // A number wider than its field is written whole.
        {1234567.875f, 10, "1234567.875"},
        {12345.5f, 8, "12345.500"},
        {-12345678.9f, 13, "-12345679.000"},
        {-123456789.0f, 13, "-123456792.000"},
        {16777216.0f, 13, " 16777216.000"},
        {9007199254740992.0f, 13, "9007199254740992.000"},  // 2^53, the first wide value
        {9007198717870080.0f, 13, "9007198717870080.000"},  // just below 2^53
        {FLT_MAX, 13, "340282346638528859811704183484516925440.000"},
        {-FLT_MAX, 0, "-340282346638528859811704183484516925440.000"},
        // Denormals and the smallest normal round to zero.
        {std::numeric_limits<float>::denorm_min(), 13, "        0.000"},
        {-std::numeric_limits<float>::denorm_min(), 8, "  -0.000"},
        {FromBits(0x007FFFFFu), 5, "0.000"},
        {FLT_MIN, 10, "     0.000"},
        // Everyday values in every width.
        {1099.9755859375f, 13, "     1099.976"},
        {1099.9755859375f, 10, "  1099.976"},
        {1099.9755859375f, 0, "1099.976"},
        {123.4f, 8, " 123.400"},
        {0.125f, 5, "0.125"},
        {-3.14159f, 10, "    -3.142"},
        // NaN and infinities take their sign from the sign bit and are right-aligned.
        {nan, 13, "         +NAN"},
        {-nan, 13, "         -NAN"},
        {nan, 10, "      +NAN"},
        {-nan, 10, "      -NAN"},
        {inf, 13, "         +INF"},
        {-inf, 13, "         -INF"},
        {inf, 10, "      +INF"},
        {-inf, 10, "      -INF"},
        {FromBits(0x7F800001u), 5, " +NAN"},  // signalling NaN
        {FromBits(0xFFFFFFFFu), 0, "-NAN"},
        {-inf, 0, "-INF"},
        // A negative width pads nothing.
        {1.5f, -8, "1.500"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Format(c.value, c.width), c.text)
            << "value " << static_cast<double>(c.value) << " width " << c.width;
    }
}

TEST(FormatFixed3, ClampsAnOversizedWidthToTheBuffer) {
    EXPECT_EQ(Format(1.0f, 1000), std::string(kMaxFixed3Chars - 5, ' ') + "1.000");
    EXPECT_EQ(Format(-FLT_MAX, 1000), std::string(kMaxFixed3Chars - 44, ' ') +
                                          "-340282346638528859811704183484516925440.000");
}

TEST(FormatFixed3, MatchesPrintfForEveryPaddingWidth) {
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 85.0625f, -12345678.9f, 1e20f, -FLT_MAX};
    for (const float value : values) {
        for (int width = 0; width <= static_cast<int>(kMaxFixed3Chars); ++width) {
            EXPECT_EQ(Format(value, width), Printf(value, width))
                << "value " << static_cast<double>(value) << " width " << width;
        }
    }
}

// Compares with snprintf and stops after a few reported mismatches to keep the log readable.
class PrintfComparison {
  public:
    void Check(float value) {
        for (const int width : {13, 10, 8, 5, 0}) {
            const std::string actual = Format(value, width);
            const std::string expected = Printf(value, width);
            if (actual != expected && ++mismatches_ <= 10) {
                ADD_FAILURE() << "bits 0x" << std::hex << std::bit_cast<std::uint32_t>(value)
                              << std::dec << " width " << width << ": got '" << actual
                              << "', snprintf gives '" << expected << "'";
            }
        }
    }

  private:
    int mismatches_ = 0;
};

TEST(FormatFixed3, MatchesPrintfForRandomBitPatterns) {
    std::mt19937 random(20240611u);
    PrintfComparison comparison;
    for (int i = 0; i < 200000; ++i) {
        const float value = FromBits(static_cast<std::uint32_t>(random()));
        if (std::isfinite(value)) comparison.Check(value);
    }
}

// Uniform bit patterns rarely land where log values live; these do, 2^-12 to 2^40.
TEST(FormatFixed3, MatchesPrintfForRandomEverydayMagnitudes) {
    std::mt19937 random(7u);
    std::uniform_int_distribution<std::uint32_t> exponent(127 - 12, 127 + 40);
    std::uniform_int_distribution<std::uint32_t> fraction(0, 0x7FFFFFu);
    PrintfComparison comparison;
    for (int i = 0; i < 100000; ++i) {
        const std::uint32_t sign = (i & 1) != 0 ? 0x80000000u : 0u;
        comparison.Check(FromBits(sign | (exponent(random) << 23) | fraction(random)));
    }
}

// Odd multiples of 1/16 are exactly the floats whose thousandths end in a half.
TEST(FormatFixed3, MatchesPrintfForRandomTies) {
    std::mt19937 random(16u);
    std::uniform_int_distribution<std::uint32_t> sixteenths(0, (1u << 24) - 1);
    PrintfComparison comparison;
    for (int i = 0; i < 50000; ++i) {
        const float tie = static_cast<float>(sixteenths(random) | 1u) / 16.0f;
        comparison.Check((i & 1) != 0 ? -tie : tie);
    }
}

// The block formatter on one path, with a guard after the room it may use: bytes past the
// returned end but inside the room are free to change, bytes past the room are not.
std::string Cells(detail::CellPath path, std::span<const float> values, int width,
                  const char* separator) {
    constexpr char kGuard = '#';
    std::vector<char> buffer(values.size() * kMaxFixed3Cell + 16, kGuard);
    const char* end = detail::FormatFixed3CellsOn(path, buffer.data(), values, width, separator);
    const char* room = buffer.data() + values.size() * kMaxFixed3Cell;
    EXPECT_GE(end, buffer.data());
    EXPECT_LE(end, room);
    for (const char* p = room; p < buffer.data() + buffer.size(); ++p) {
        if (*p != kGuard) {
            ADD_FAILURE() << "byte " << (p - room) << " past the room was written";
            break;
        }
    }
    return std::string(static_cast<const char*>(buffer.data()), end);
}

// What the block must equal: FormatFixed3 cell after cell.
std::string CellByCell(std::span<const float> values, int width, const char* separator) {
    std::string text;
    for (const float value : values) {
        if (separator != nullptr) text += *separator;
        text += Format(value, width);
    }
    return text;
}

TEST(CellPaths, StartWithTheScalarPathAndIncludeSse2OnX86) {
    const std::span<const detail::CellPath> paths = detail::AvailableCellPaths();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), detail::CellPath::Scalar);
#if defined(__x86_64__)
    ASSERT_GE(paths.size(), 2u);
    EXPECT_EQ(paths[1], detail::CellPath::Sse2);
#endif
}

// Every test below runs once on each path this processor has (scalar, SSE2, AVX2, AVX-512).
class FormatFixed3CellsOnPath : public ::testing::TestWithParam<detail::CellPath> {
  protected:
    std::string CellsOnPath(std::span<const float> values, int width, const char* separator) {
        return Cells(GetParam(), values, width, separator);
    }
};

INSTANTIATE_TEST_SUITE_P(Paths, FormatFixed3CellsOnPath,
                         ::testing::ValuesIn(detail::AvailableCellPaths().begin(),
                                             detail::AvailableCellPaths().end()),
                         [](const ::testing::TestParamInfo<detail::CellPath>& path) {
                             return std::string(detail::CellPathName(path.param));
                         });

const float kInf = std::numeric_limits<float>::infinity();
const float kNan = std::numeric_limits<float>::quiet_NaN();

// The fixed-width path ends where a number stops fitting its field: 8 integer digits in 13
// bytes, 5 in 10, with or without a sign, and where rounding carries into one more digit.
const std::vector<float> kEdgeValues = {0.0f,
                                        -0.0f,
                                        85.0625f,
                                        -85.0625f,
                                        0.1875f,
                                        2.0005f,
                                        0.0005f,
                                        -0.0004f,
                                        999.9995f,
                                        9.9995f,
                                        1.0f,
                                        -1.0f,
                                        7.0f,
                                        -7.0f,
                                        12345.5f,
                                        -12345.5f,
                                        99999.99f,
                                        -99999.99f,
                                        99999.9995f,
                                        -99999.9995f,
                                        100000.0f,
                                        -100000.0f,
                                        999999.94f,
                                        1234567.875f,
                                        -1234567.875f,
                                        9999999.0f,
                                        -9999999.0f,
                                        10000000.0f,
                                        -10000000.0f,
                                        99999992.0f,
                                        -99999992.0f,
                                        100000000.0f,
                                        -100000000.0f,
                                        134217728.0f,
                                        -134217736.0f,
                                        1e20f,
                                        FLT_MAX,
                                        -FLT_MAX,
                                        FLT_MIN,
                                        -FLT_MIN,
                                        std::numeric_limits<float>::denorm_min(),
                                        FromBits(0x807FFFFFu),
                                        1099.9755859375f,
                                        -3.14159f,
                                        0.125f,
                                        kNan,
                                        -kNan,
                                        kInf,
                                        -kInf,
                                        FromBits(0x7F800001u)};

TEST_P(FormatFixed3CellsOnPath, WritesTheCellsOfFormatFixed3AtEveryWidth) {
    const char tab = '\t';
    const char comma = ',';
    for (const char* separator : {static_cast<const char*>(nullptr), &tab, &comma}) {
        for (const int width : {-3, 0, 1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 20, 64, 200}) {
            EXPECT_EQ(CellsOnPath(kEdgeValues, width, separator),
                      CellByCell(kEdgeValues, width, separator))
                << "width " << width << (separator != nullptr ? " with separator" : "");
            // One value alone, as the depth cell and the single-cell operations ask.
            for (const float value : kEdgeValues) {
                EXPECT_EQ(CellsOnPath({&value, 1}, width, separator),
                          CellByCell({&value, 1}, width, separator))
                    << "value " << static_cast<double>(value) << " width " << width;
            }
        }
    }
    EXPECT_EQ(CellsOnPath({}, 13, nullptr), "");
}

// Values where the SIMD paths change method or round: the neighbours of the thresholds between
// 0, 1 and 2 thousandths below 2^-9, of 2^-9 itself, of the field limits and of 2^27, ties
// (odd multiples of 1/16), and carries into one more digit.
std::vector<float> BoundaryValues() {
    std::vector<float> values;
    const auto addAround = [&](float center) {
        float v = center;
        for (int i = 0; i < 3; ++i) v = std::nextafter(v, 0.0f);
        for (int i = 0; i < 7; ++i, v = std::nextafter(v, FLT_MAX)) {
            values.push_back(v);
            values.push_back(-v);
        }
    };
    for (const float center :
         {0.0005f,     0.0015f,    0.0025f,     0.001953125f, 0.00390625f,  0.9995f,
          9.9995f,     99.9995f,   999.9995f,   9999.9995f,   99999.9995f,  999999.9995f,
          9.0f,        10.0f,      99.0f,       100.0f,       1000.0f,      10000.0f,
          100000.0f,   1000000.0f, 10000000.0f, 99999992.0f,  100000000.0f, 134217728.0f,
          16777216.0f, 1.0f,       0.5f}) {
        addAround(center);
    }
    for (int sixteenths = 1; sixteenths < 400; sixteenths += 2) {
        values.push_back(static_cast<float>(sixteenths) / 16.0f);
        values.push_back(-static_cast<float>(sixteenths * 1001) / 16.0f);
    }
    for (std::uint32_t bits = 0; bits < 40; ++bits) values.push_back(FromBits(bits * 0x1111u));
    return values;
}

TEST_P(FormatFixed3CellsOnPath, WritesTheBoundaryValuesAsFormatFixed3) {
    const std::vector<float> values = BoundaryValues();
    const char tab = '\t';
    for (const char* separator : {static_cast<const char*>(nullptr), &tab}) {
        for (int width = 5; width <= 14; ++width) {
            EXPECT_EQ(CellsOnPath(values, width, separator), CellByCell(values, width, separator))
                << "width " << width << (separator != nullptr ? " with separator" : "");
        }
    }
}

// Rows of every length around the block sizes (4, 8 and 16 values), cut from the edge values
// at several offsets so that the values that leave the fixed-width path (NaN, infinities,
// numbers too wide) fall at every place of a block, alone or several in one block.
TEST_P(FormatFixed3CellsOnPath, WritesRowsOfEveryLengthAroundTheBlocks) {
    const char tab = '\t';
    std::vector<float> source;
    for (int i = 0; i < 4; ++i) source.insert(source.end(), kEdgeValues.begin(), kEdgeValues.end());
    for (const std::size_t length :
         {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 100u}) {
        for (std::size_t offset = 0; offset < 20; offset += 3) {
            const std::span<const float> row(source.data() + offset, length);
            for (const int width : {6, 9, 10, 13}) {
                for (const char* separator : {static_cast<const char*>(nullptr), &tab}) {
                    EXPECT_EQ(CellsOnPath(row, width, separator), CellByCell(row, width, separator))
                        << "length " << length << " offset " << offset << " width " << width;
                }
            }
        }
    }
}

// A row that fits its fields entirely, as most rows of a log do, in every length.
TEST_P(FormatFixed3CellsOnPath, WritesFittingRowsOfEveryLength) {
    std::vector<float> row;
    for (int i = 0; i < 70; ++i) {
        row.push_back(static_cast<float>(i * 37 % 101) * (i % 2 == 0 ? 1.0f : -1.0f) / 7.0f);
    }
    for (std::size_t length = 0; length <= row.size(); ++length) {
        const std::span<const float> part(row.data(), length);
        EXPECT_EQ(CellsOnPath(part, 13, nullptr), CellByCell(part, 13, nullptr))
            << "length " << length;
    }
}

// Sampled like FormatFixed3 above, in rows of 64: every bit pattern and everyday magnitudes,
// at the two widths of the table's cells.
TEST_P(FormatFixed3CellsOnPath, MatchesPrintfForRandomRows) {
    std::mt19937 random(1717u);
    std::uniform_int_distribution<std::uint32_t> exponent(127 - 12, 127 + 30);
    std::uniform_int_distribution<std::uint32_t> fraction(0, 0x7FFFFFu);
    const char tab = '\t';
    int mismatches = 0;
    std::vector<float> row(64);
    for (int r = 0; r < 4000; ++r) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            const std::uint32_t sign = (random() & 1u) << 31;
            row[i] = r % 2 == 0 ? FromBits(static_cast<std::uint32_t>(random()))
                                : FromBits(sign | (exponent(random) << 23) | fraction(random));
        }
        for (const int width : {13, 10}) {
            const char* separator = width == 10 ? &tab : nullptr;
            std::string expected;
            for (const float value : row) {
                if (separator != nullptr) expected += *separator;
                expected += std::isfinite(value) ? Printf(value, width) : Format(value, width);
            }
            const std::string actual = CellsOnPath(row, width, separator);
            if (actual != expected && ++mismatches <= 10) {
                ADD_FAILURE() << "row " << r << " width " << width << ":\n got " << actual
                              << "\n snprintf gives " << expected;
            }
        }
    }
}

// The cells are exact decimal texts of the floats, so nothing the host sets in the processor's
// floating-point state may change them: the rounding mode, flush-to-zero and denormals-are-zero,
// or traps on invalid operations, division by zero and overflow (NaN, infinities and huge
// values are in the rows).
TEST_P(FormatFixed3CellsOnPath, WritesTheSameBytesWhateverTheFloatingPointState) {
    std::vector<float> values = BoundaryValues();
    values.insert(values.end(), kEdgeValues.begin(), kEdgeValues.end());
    const char tab = '\t';
    struct Case {
        int width;
        const char* separator;
        std::string expected;
    };
    std::vector<Case> cases;
    for (const int width : {6, 10, 12, 13}) {
        for (const char* separator : {static_cast<const char*>(nullptr), &tab}) {
            cases.push_back({width, separator, CellByCell(values, width, separator)});
        }
    }
    for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        for (const bool flushDenormals : {false, true}) {
            ASSERT_EQ(std::fesetround(mode), 0);
#if defined(__x86_64__)
            const unsigned savedCsr = _mm_getcsr();
            // Flush-to-zero (bit 15) and denormals-are-zero (bit 6).
            if (flushDenormals) _mm_setcsr(savedCsr | 0x8040u);
#endif
            feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
            std::vector<std::string> actual;
            for (const Case& c : cases) actual.push_back(CellsOnPath(values, c.width, c.separator));
            fedisableexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__)
            _mm_setcsr(savedCsr);
#endif
            std::fesetround(FE_TONEAREST);
            for (std::size_t i = 0; i < cases.size(); ++i) {
                EXPECT_EQ(actual[i], cases[i].expected)
                    << "rounding mode " << mode << (flushDenormals ? ", FTZ and DAZ" : "")
                    << ", width " << cases[i].width
                    << (cases[i].separator != nullptr ? " with TAB" : "");
            }
        }
    }
}

// The public call takes one of the paths, so it writes the same bytes.
TEST(FormatFixed3CellsDispatch, WritesWhatEveryPathWrites) {
    const char tab = '\t';
    for (const int width : {10, 13}) {
        const char* separator = width == 10 ? &tab : nullptr;
        std::vector<char> buffer(kEdgeValues.size() * kMaxFixed3Cell);
        const char* end = bw::FormatFixed3Cells(buffer.data(), kEdgeValues, width, separator);
        EXPECT_EQ(std::string(static_cast<const char*>(buffer.data()), end),
                  CellByCell(kEdgeValues, width, separator));
    }
}

}  // namespace
}  // namespace bw
