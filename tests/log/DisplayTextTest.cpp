/*
 * Checks that DisplayText renders a float with seven significant digits in general format, using
 * the given character as the decimal separator, across zero, signs, rounding, exponent thresholds
 * and non-finite values.
 */
#include <gtest/gtest.h>

#include <limits>

#include "DisplayText.h"

namespace bw {
namespace {

TEST(DisplayText, GeneralFormatWithSevenDigits) {
    struct Case {
        float value;
        char separator;
        const char* text;
    };
    // Plain notation holds from 1E-4 up to seven integer digits, so 1E-5 switches to exponent form
    // and 12345678 rounds to 1.234568 before taking E+7; negative zero prints without a sign.
    const Case cases[] = {
        {850.0f, '.', "850"},
        {0.125f, '.', "0.125"},
        {1.0f, '.', "1"},
        {0.1f, '.', "0.1"},
        {123.45678f, '.', "123.4568"},
        {123.45678f, ',', "123,4568"},
        {0.0f, '.', "0"},
        {-0.0f, '.', "0"},
        {-2.5f, '.', "-2.5"},
        {-1234.5f, ',', "-1234,5"},
        {1001.0f, '.', "1001"},
        {0.0001f, '.', "0.0001"},
        {0.00012345f, '.', "0.00012345"},
        {0.00001f, '.', "1E-5"},
        {-0.000015f, '.', "-1.5E-5"},
        {9999999.0f, '.', "9999999"},
        {1234567.875f, '.', "1234568"},
        {9999999.5f, '.', "1E+7"},  // rounds up to eight integer digits
        {12345678.0f, '.', "1.234568E+7"},
        {1e20f, ',', "1E+20"},
        {std::numeric_limits<float>::max(), '.', "3.402823E+38"},
        {std::numeric_limits<float>::denorm_min(), '.', "1.401298E-45"},
        {1048576.5f, '.', "1048577"},  // a tie at the eighth digit goes away from zero
        {std::numeric_limits<float>::infinity(), '.', "INF"},
        {-std::numeric_limits<float>::infinity(), '.', "-INF"},
        {std::numeric_limits<float>::quiet_NaN(), '.', "NAN"},
    };
    for (const auto& c : cases) {
        // The input value is streamed so that a failing row names itself.
        EXPECT_EQ(DisplayText(c.value, c.separator), c.text) << "value " << c.value;
    }
}

}  // namespace
}  // namespace bw
