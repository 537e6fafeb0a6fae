/*
 * Checks two things, all table-driven and compared by exact float equality. First, that
 * TextToFloat turns decimal text into a float, and that it refuses every other text with a message
 * quoting the input as typed. Second, that ReadConversionSettings turns the three field texts,
 * together with a log's start depth, end depth and sample interval, into a window, an output
 * range, a step and a depth factor. For ReadConversionSettings the tests cover clamping to the
 * log, the floor under the step, the metric scaling, the order in which fields are read, and the
 * caller's decimal separator.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "ConversionSettings.h"
#include "Error.h"

namespace bw {
namespace {

// Returns the Error's text, or the marker "(no error)" when parsing succeeds. This way a case that
// should fail shows up as a readable mismatch in EXPECT_EQ.
std::string ErrorOf(std::string_view text, char separator) {
    try {
        TextToFloat(text, separator);
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(TextToFloat, ReadsPlainDecimalNumbers) {
    struct Case {
        const char* text;
        char separator;
        float value;
    };
    // With ',' as the separator, a '.' is still accepted ("1.5" reads as 1.5). Underflow is not an
    // error: "1e-50" gives 0.
    const Case cases[] = {
        {"1234", '.', 1234.0f},
        {"  1234  ", '.', 1234.0f},
        {"\t-2.5\t", '.', -2.5f},
        {"+0.125", '.', 0.125f},
        {"1.", '.', 1.0f},
        {".5", '.', 0.5f},
        {"-.5", '.', -0.5f},
        {"1e3", '.', 1000.0f},
        {"1E+3", '.', 1000.0f},
        {"25e-1", '.', 2.5f},
        {"0.1", '.', 0.1f},
        {"123.45678", '.', 123.45678f},
        {"1,5", ',', 1.5f},
        {"1.5", ',', 1.5f},
        {"3.4028235e38", '.', FLT_MAX},
        {"-0", '.', -0.0f},
        {"1e-50", '.', 0.0f},
        {"000000000000000000000000000001", '.', 1.0f},
        // Just above the midpoint between 1 and the next float: read to 64 bits first, it
        // becomes the midpoint itself and rounds to even, down to 1; read straight to float it
        // would round up.
        {"1.000000059604644775390625000000001", '.', 1.0f},
    };
    for (const auto& c : cases) {
        const float v = TextToFloat(c.text, c.separator);
        EXPECT_EQ(v, c.value) << "'" << c.text << "'";
        // EXPECT_EQ holds -0.0f equal to 0.0f, so only this sign-bit check tells "-0" from "0".
        EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << "'" << c.text << "'";
    }
}

TEST(TextToFloat, RefusesAnythingElseNamingTheTextAsTyped) {
    struct Case {
        const char* text;
        char separator;
        const char* message;
    };
    // Only spaces and tabs around the number are trimmed, so "1\n" is refused. The nan, inf and
    // hex forms that strtof would accept are refused too. Overflow gets its own "out of range"
    // message, unlike underflow.
    const Case cases[] = {
        {"", '.', "'' is not a valid floating point value"},
        {"   ", '.', "'   ' is not a valid floating point value"},
        {"abc", '.', "'abc' is not a valid floating point value"},
        {"nan", '.', "'nan' is not a valid floating point value"},
        {"NAN", '.', "'NAN' is not a valid floating point value"},
        {"inf", '.', "'inf' is not a valid floating point value"},
        {"-Infinity", '.', "'-Infinity' is not a valid floating point value"},
        {"0x10", '.', "'0x10' is not a valid floating point value"},
        {"0x1p3", '.', "'0x1p3' is not a valid floating point value"},
        {"12abc", '.', "'12abc' is not a valid floating point value"},
        {" 1.5 x", '.', "' 1.5 x' is not a valid floating point value"},
        {"1 2", '.', "'1 2' is not a valid floating point value"},
        {"1.2.3", '.', "'1.2.3' is not a valid floating point value"},
        {".", '.', "'.' is not a valid floating point value"},
        {"-", '.', "'-' is not a valid floating point value"},
        {"+-1", '.', "'+-1' is not a valid floating point value"},
        {"1e", '.', "'1e' is not a valid floating point value"},
        {"1e+", '.', "'1e+' is not a valid floating point value"},
        {"e5", '.', "'e5' is not a valid floating point value"},
        {"1,5", '.', "'1,5' is not a valid floating point value"},
        {"1,000.5", ',', "'1,000.5' is not a valid floating point value"},
        {"1\n", '.', "'1\n' is not a valid floating point value"},
        {"1e39", '.', "'1e39' is out of range for a 32-bit float"},
        {"-1e39", '.', "'-1e39' is out of range for a 32-bit float"},
        {"3.5e38", '.', "'3.5e38' is out of range for a 32-bit float"},
        {"1e5000", '.', "'1e5000' is out of range for a 32-bit float"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.text, c.separator), c.message);
}

// The start and end field texts, and the window they should produce.
struct WindowCase {
    const char* edit3;
    const char* edit4;
    float windowStart;
    float windowEnd;
};

// The log spans 1000 to 2000 in decimetre mode at interval 0.5, so DepthFactor stays 1 and the
// output range equals the window. A start below 1000 rises to 1000 and an end past 2000 falls to
// 2000. An end not after the start becomes 2000. A start past the log is not clamped, so 2400 ..
// 2000 comes out reversed.
TEST(ReadConversionSettings, ClampsTheWindowToTheLog) {
    const WindowCase cases[] = {
        {"900", "2500", 1000.0f, 2000.0f},   // both ends inside the log
        {"1500", "1200", 1500.0f, 2000.0f},  // end before start goes back to the log's end
        {"1500", "1500", 1500.0f, 2000.0f},  // empty window likewise
        {"2000", "2100", 2000.0f, 2000.0f},  // start at the log's end: zero width
        {"2400", "2600", 2400.0f, 2000.0f},  // start beyond the log stays as typed
        {"1000", "2000", 1000.0f, 2000.0f}, {"1200.5", "1800.25", 1200.5f, 1800.25f},
    };
    for (const auto& c : cases) {
        const ConversionSettings s = ReadConversionSettings(
            c.edit3, c.edit4, "1", UnitMode::Decimetre, 1000.0f, 2000.0f, 0.5f);
        EXPECT_EQ(s.WindowStart, c.windowStart) << c.edit3 << " .. " << c.edit4;
        EXPECT_EQ(s.WindowEnd, c.windowEnd) << c.edit3 << " .. " << c.edit4;
        EXPECT_EQ(s.OutStart, s.WindowStart);
        EXPECT_EQ(s.OutEnd, s.WindowEnd);
        EXPECT_EQ(s.DepthFactor, 1.0f);
    }
}

TEST(ReadConversionSettings, RaisesTheOutputIntervalToItsLowerBound) {
    struct Case {
        const char* edit5;
        UnitMode mode;
        float interval;
        float outStep;
    };
    // The floor is 0.125, and anything below it becomes 0.125, zero and negative steps included.
    // In metric mode with interval 1 the depth factor is 10, yet "0.1" is still compared in output
    // units: it becomes 0.125, not 1.
    const Case cases[] = {
        {"0.1", UnitMode::Decimetre, 0.5f, 0.125f},
        {"0", UnitMode::Decimetre, 0.5f, 0.125f},
        {"-2", UnitMode::Decimetre, 0.5f, 0.125f},
        {"0.125", UnitMode::Decimetre, 0.5f, 0.125f},
        {"0.2", UnitMode::Decimetre, 0.5f, 0.2f},
        {"1.0", UnitMode::Decimetre, 0.5f, 1.0f},
        // In output units, after the metric scaling: 0.1 metre is not 1 decimetre.
        {"0.1", UnitMode::Metric, 1.0f, 0.125f},
        {"0.125", UnitMode::Metric, 1.0f, 0.125f},
        {"1.0", UnitMode::Metric, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        const ConversionSettings s =
            ReadConversionSettings("1000", "2000", c.edit5, c.mode, 1000.0f, 2000.0f, c.interval);
        EXPECT_EQ(s.OutStep, c.outStep) << c.edit5;
    }
}

TEST(ReadConversionSettings, ScalesDepthsOnlyForADecimetreLogInMetricMode) {
    struct Case {
        UnitMode mode;
        float interval;
        const char* edit3;
        float outStart;
        float outEnd;
        float depthFactor;
        long double firstFileDepth;  // OutStart * DepthFactor, where the first row lies
    };
    const Case cases[] = {
        {UnitMode::Metric, 1.0f, "1234", 123.400001525878906250f, 150.0f, 10.0f,
         1234.0000152587890625L},
        {UnitMode::Metric, 1.0f, "1001", 100.09999847412109375f, 150.0f, 10.0f,
         1000.9999847412109375L},
        {UnitMode::Metric, 1.0f, "1250", 125.0f, 150.0f, 10.0f, 1250.0L},
        {UnitMode::Metric, 0.125f, "1234", 1234.0f, 1500.0f, 1.0f, 1234.0L},
        {UnitMode::Metric, 0.5f, "1234", 1234.0f, 1500.0f, 1.0f, 1234.0L},
        {UnitMode::Metric, 0.1f, "1234", 1234.0f, 1500.0f, 1.0f, 1234.0L},
        {UnitMode::Decimetre, 1.0f, "1234", 1234.0f, 1500.0f, 1.0f, 1234.0L},
        {UnitMode::Decimetre, 2.0f, "1234", 1234.0f, 1500.0f, 1.0f, 1234.0L},
    };
    for (const auto& c : cases) {
        const ConversionSettings s =
            ReadConversionSettings(c.edit3, "1500", "0.125", c.mode, 1000.0f, 2000.0f, c.interval);
        SCOPED_TRACE(std::string(c.edit3) + " at interval " + std::to_string(c.interval));
        // WindowStart stays in log units as typed; only OutStart and OutEnd are scaled.
        EXPECT_EQ(s.WindowStart, TextToFloat(c.edit3, '.'));
        EXPECT_EQ(s.WindowEnd, 1500.0f);
        EXPECT_EQ(s.OutStart, c.outStart);
        EXPECT_EQ(s.OutEnd, c.outEnd);
        EXPECT_EQ(s.DepthFactor, c.depthFactor);
        EXPECT_EQ(s.OutStep, 0.125f);
        // The product is taken in long double so that rounding a float multiply cannot hide the
        // error left by the division.
        EXPECT_EQ(static_cast<long double>(s.OutStart) * s.DepthFactor, c.firstFileDepth);
        EXPECT_EQ(s.Mode, c.mode);
    }
}

TEST(ReadConversionSettings, ReadsTheFieldsInOrderAndStopsAtTheFirstBadOne) {
    struct Case {
        const char* edit3;
        const char* edit4;
        const char* edit5;
        const char* message;
    };
    // The fields are read in the order edit3, edit4, edit5. Only the first bad one is reported,
    // and a range error in edit3 comes before the syntax errors that follow.
    const Case cases[] = {
        {"", "x", "y", "'' is not a valid floating point value"},
        {"1000", "x", "y", "'x' is not a valid floating point value"},
        {"1000", "2000", "y", "'y' is not a valid floating point value"},
        {"1e39", "x", "y", "'1e39' is out of range for a 32-bit float"},
    };
    for (const auto& c : cases) {
        try {
            ReadConversionSettings(c.edit3, c.edit4, c.edit5, UnitMode::Decimetre, 1000.0f, 2000.0f,
                                   1.0f);
            // Reached only if no Error was thrown; the catch sees nothing else.
            ADD_FAILURE() << "no error for " << c.edit3 << ", " << c.edit4 << ", " << c.edit5;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(ReadConversionSettings, AcceptsTheCallersDecimalSeparator) {
    // The trailing ',' is the separator. "1800.25" is still read, because '.' is accepted
    // alongside it.
    const ConversionSettings s = ReadConversionSettings(
        "1200,5", "1800.25", "0,25", UnitMode::Decimetre, 1000.0f, 2000.0f, 0.5f, ',');
    EXPECT_EQ(s.WindowStart, 1200.5f);
    EXPECT_EQ(s.WindowEnd, 1800.25f);
    EXPECT_EQ(s.OutStep, 0.25f);
}

}  // namespace
}  // namespace bw
