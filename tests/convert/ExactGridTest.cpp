/*
 * Checks exact decimal depth grids. ParseDecimal reads text into a mantissa and a decimal count,
 * and ShortestDecimal finds the short decimal form of a float. MakeExportGrid builds a grid from a
 * GridChoice and a decoded log header, records each adjustment it makes, or throws on a grid it
 * cannot hold. ResampleOnGrid turns the frames into rows and progress reports. PointText and
 * FormatPoint write the grid's depths. The logs are built in memory with IndexLog, so each row's
 * value shows which frames fed it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConvertTestHelpers.h"
#include "Error.h"
#include "ExactGrid.h"
#include "LogBuilder.h"

namespace bw {
namespace {

using test::LogSpec;

TEST(ExactGrid, DecimalsAreReadExactly) {
    struct Case {
        const char* text;
        Decimal want;
    };
    // Trailing zeros after the point are dropped ("2500.500" gives {25005, 1}), while zeros before
    // the point stay ("2500" gives {2500, 0}). An exponent is folded in: "1.5e2" gives {150, 0}.
    // An 18-digit integer is accepted, but 19 decimals and "1e30" are refused.
    const Case cases[] = {
        {"0.1524", {1524, 4}},
        {"2500", {2500, 0}},
        {"2500.500", {25005, 1}},
        {"-0.05", {-5, 2}},
        {" 1e-3 ", {1, 3}},
        {"1.5e2", {150, 0}},
        {"0", {0, 0}},
        {"0.1000000000000000000000", {1, 1}},
        {"+.25", {25, 2}},
        {"123456789012345678", {123456789012345678, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.want) << c.text;
    for (const char* bad : {"", "abc", "1.2.3", "1e", "0.1234567890123456789", "1e30"}) {
        EXPECT_THROW(ParseDecimal(bad), Error) << bad;
    }
    // The float nearest 0.1524 is read as 0.1524, not as its 25 binary digits.
    EXPECT_EQ(ShortestDecimal(0.1524f), (Decimal{1524, 4}));
    // The float nearest 2501.371 comes back as its seven significant digits.
    EXPECT_EQ(ShortestDecimal(2501.371f), (Decimal{2501371, 3}));
}

// Frames whose single value is their index.
LogSpec IndexLog(float start, float end, float interval, int frames) {
    LogSpec spec{.textA = "A",
                 .textB = "B",
                 .curveCount = 1,
                 .names = {"X"},
                 .startDepth = start,
                 .endDepth = end,
                 .sampleInterval = interval,
                 .frames = {}};
    for (int k = 0; k < frames; ++k) spec.frames.push_back({static_cast<float>(k)});
    return spec;
}

TEST(ExactGrid, GridsOfChoicesAndTheirAdjustments) {
    using Reason = SettingAdjustment::Reason;
    struct Case {
        const char* name;
        LogSpec log;
        GridChoice choice;
        const char* first;
        const char* last;
        const char* step;
        std::uint64_t points;
        std::vector<Reason> reasons;
    };
    // An empty choice takes the log's own start, end and interval: 2500 + 9 × 0.1524 = 2501.3716.
    // Clamped: 900 rises to 1000 and 2000 falls to 1001, and steps of 0.3 give 1000, 1000.3,
    // 1000.6 and 1000.9. An end before the start goes to 1001, which gives 1000.5, 1000.75 and
    // 1001.0. Unlike ReadConversionSettings, no floor of 0.125 is applied to a step of 0.05.
    const Case cases[] = {
        {"the log's own",
         IndexLog(2500, 2501.371f, 0.1524f, 10),
         {},
         "2500.0000",
         "2501.3716",
         "0.1524",
         10,
         {}},
        // Summed in floats, the end lies a little before the tenth frame: it still belongs.
        {"an end summed in floats",
         IndexLog(1000, 1099.9755859375f, 0.1f, 1001),
         {},
         "1000.0",
         "1100.0",
         "0.1",
         1001,
         {}},
        {"a chosen step below the table's floor",
         IndexLog(1000, 1001, 0.125f, 9),
         {.start = "1000", .end = "1000.3", .step = "0.05"},
         "1000.00",
         "1000.30",
         "0.05",
         7,
         {}},
        {"clamped to the log",
         IndexLog(1000, 1001, 0.125f, 9),
         {.start = "900", .end = "2000", .step = "0.3"},
         "1000.0",
         "1000.9",
         "0.3",
         4,
         {Reason::BeforeLogStart, Reason::BeyondLogEnd}},
        {"an end before the start",
         IndexLog(1000, 1001, 0.125f, 9),
         {.start = "1000.5", .end = "1000.2", .step = "0.25"},
         "1000.50",
         "1001.00",
         "0.25",
         3,
         {Reason::NotAfterStart}},
        {"metres from a decimetre log",
         IndexLog(1000, 1010, 1.0f, 11),
         {.mode = UnitMode::Metric},
         "100.0",
         "101.0",
         "0.1",
         11,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SettingAdjustment> adjustments;
        const LogHeader header = test::DecodeSpec(c.log);
        const ExactGrid grid =
            MakeExportGrid(c.choice, header, "w.LOG", "CSV output", &adjustments);
        EXPECT_EQ(grid.points, c.points);
        EXPECT_EQ(grid.PointText(0), c.first);
        EXPECT_EQ(grid.PointText(grid.points - 1), c.last);
        EXPECT_EQ(grid.StepText(), c.step);
        std::vector<Reason> reasons;
        for (const auto& a : adjustments) reasons.push_back(a.reason);
        EXPECT_EQ(reasons, c.reasons);
    }
}

TEST(ExactGrid, GridsThatCannotBeHeldAreRefused) {
    const LogHeader header = test::DecodeSpec(IndexLog(1000, 1001, 0.125f, 9));
    struct Case {
        GridChoice choice;
        const char* message;
    };
    // A step of "1e-18" needs 18 decimals, so 1000 would need 22 digits, more than the 17 allowed.
    const Case cases[] = {
        {{.step = "0"},
         "'w.LOG': LAS output: the step '0' is not above zero; need a positive step"},
        {{.step = "1e-18"},
         "'w.LOG': LAS output: the depths cannot be placed on an exact grid: 1000 with 18 "
         "decimals needs more than 17 digits"},
    };
    for (const Case& c : cases) {
        try {
            MakeExportGrid(c.choice, header, "w.LOG", "LAS output");
            ADD_FAILURE() << c.message;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(ExactGrid, PassTakesFramesAsTheyStandAndInterpolatesBetween) {
    // Frames 10, 12, 11, 13 at 100 to 103: on a frame its own value, between two a blend.
    LogSpec spec = IndexLog(100, 103, 1.0f, 0);
    spec.frames = {{10}, {12}, {11}, {13}};
    OpenResult opened = OpenLogBytes("w.LOG", test::BuildLog(spec), UnitMode::Decimetre, '.');
    // No end is given, so the grid runs to the log's end at 103. The depth 100.5 lies halfway
    // between 10 and 12, giving 11. The depth 101.25 lies a quarter from 12 towards 11, giving
    // 11.75. The depth 102.0 sits on a frame and takes its 11. The depth 102.75 lies three
    // quarters from 11 towards 13, giving 12.5.
    const ExactGrid grid =
        MakeExportGrid({.start = "100.5", .step = "0.75"}, opened.log.header, "w.LOG", "CSV");
    test::RowRecorder rows;
    std::vector<int> percents;
    const PassResult pass =
        ResampleOnGrid(grid, {0}, opened.log, rows, [&](int p) { percents.push_back(p); });
    test::ExpectRows(
        rows.rows, {{100.5f, {11.0f}}, {101.25f, {11.75f}}, {102.0f, {11.0f}}, {102.75f, {12.5f}}});
    EXPECT_EQ(pass.frames, 4u);
    EXPECT_EQ(pass.rows, 4u);
    EXPECT_EQ(percents, (std::vector<int>{-20, 20, 60, 100}));
}

}  // namespace
}  // namespace bw

namespace bw {
namespace {

// Depths on both sides of zero, with fewer digits than decimals and none at all.
TEST(ExactGrid, WritesEveryPointWithItsDecimalsAroundZero) {
    // Each point is (start + i × step) divided by 10 to the power scale, written with textDecimals
    // decimals. For example, -200 at scale 4 is -0.0200, written "-0.02". Zero is written without
    // a minus sign.
    struct Case {
        int scale;
        int textDecimals;
        std::int64_t start;
        std::int64_t step;
        std::vector<const char*> texts;
    };
    const Case cases[] = {
        {3, 3, -1050, 525, {"-1.050", "-0.525", "0.000", "0.525", "1.050"}},
        {4, 2, -200, 100, {"-0.02", "-0.01", "0.00", "0.01", "0.02"}},
        {0, 0, -2, 1, {"-2", "-1", "0", "1", "2"}},
        {2, 1, 99990, 10, {"999.9", "1000.0", "1000.1", "1000.2", "1000.3"}},
    };
    for (const Case& c : cases) {
        ExactGrid grid;
        grid.scale = c.scale;
        grid.textDecimals = c.textDecimals;
        grid.start = c.start;
        grid.step = c.step;
        grid.points = c.texts.size();
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            SCOPED_TRACE(c.texts[i]);
            EXPECT_EQ(grid.PointText(i), c.texts[i]);
            // FormatPoint writes into a buffer of kMaxGridDepthChars and returns its end; its text
            // must match PointText's.
            char text[kMaxGridDepthChars];
            EXPECT_EQ(std::string(text, grid.FormatPoint(text, i)), c.texts[i]);
        }
    }
}

}  // namespace
}  // namespace bw
