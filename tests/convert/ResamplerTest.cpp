#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "ConvertTestHelpers.h"
#include "Error.h"

namespace bw {
namespace {

using test::Fields;
using test::LogSpec;
using test::RecordedRow;

// One curve, one value per frame, frames at start, start + interval, ...
LogSpec OneCurveLog(float start, float end, float interval, const std::vector<float>& values) {
    LogSpec spec{.textA = "A",
                 .textB = "B",
                 .curveCount = 1,
                 .names = {"GR"},
                 .startDepth = start,
                 .endDepth = end,
                 .sampleInterval = interval};
    for (float v : values) spec.frames.push_back({v});
    return spec;
}

TEST(ResampleFrames, WorkedExampleAInterpolatesBetweenFrames) {
    const auto pass = test::RunPass(OneCurveLog(200.0f, 203.0f, 0.5f, {1, 2, 4, 3, 5, 6, 8}),
                                    Fields{"200.25", "203", "0.75", UnitMode::Decimetre, {true}});
    test::ExpectRows(pass.rows,
                     {{200.25f, {1.5f}}, {201.0f, {4.0f}}, {201.75f, {4.0f}}, {202.5f, {6.0f}}});
    EXPECT_EQ(pass.percents, (std::vector<int>{-9, 9, 27, 45, 63, 81, 100}));
    EXPECT_EQ(pass.result.frames, 7u);
    EXPECT_FALSE(pass.result.dataEndedAt.has_value());
}

TEST(ResampleFrames, WorkedExampleBStepsDecimetreFramesInMetres) {
    const auto pass = test::RunPass(OneCurveLog(100.0f, 106.0f, 1.0f, {10, 12, 11, 15, 14, 20, 18}),
                                    Fields{"101", "105", "0.125", UnitMode::Metric, {true}});
    EXPECT_EQ(pass.settings.OutStart, 10.1000003814697265625f);
    EXPECT_EQ(pass.settings.DepthFactor, 10.0f);
    test::ExpectRows(pass.rows, {{10.1000003814697265625f, {11.999996185302734375f}},
                                 {10.2250003814697265625f, {12.0000152587890625f}},
                                 {10.3500003814697265625f, {14.499996185302734375f}},
                                 {10.4750003814697265625f, {18.50002288818359375f}}});
    EXPECT_EQ(pass.percents, (std::vector<int>{-25, 0, 25, 50, 75, 100}));
    // The frame at 106 lies beyond the window and is never read.
    EXPECT_EQ(pass.result.frames, 6u);
}

// Frames whose single value is their own depth, so that each row shows which frame it came from.
LogSpec DepthValuedLog(float start, float end, float interval, int frames) {
    std::vector<float> values;
    for (int k = 0; k < frames; ++k) values.push_back(start + static_cast<float>(k) * interval);
    return OneCurveLog(start, end, interval, values);
}

TEST(ResampleFrames, CopiesFrameValuesWhenTheIntervalsAreEqual) {
    struct Case {
        const char* name;
        LogSpec log;
        Fields fields;
        std::vector<RecordedRow> rows;
    };
    const Case cases[] = {
        {"decimetre mode, window between frames",
         OneCurveLog(100.0f, 103.0f, 1.0f, {10, 12, 11, 13}),
         Fields{"100.5", "103", "1.0", UnitMode::Decimetre, {true}},
         {{100.5f, {12.0f}}, {101.5f, {11.0f}}, {102.5f, {13.0f}}}},
        // 1.0 decimetre equals 1.0 metre as numbers; the first depth 123.4 lies at
        // 1234.0000152587890625 decimetres, so every row takes the frame after the round depth.
        {"metric mode, decimetre log",
         DepthValuedLog(1230.0f, 1260.0f, 1.0f, 31),
         Fields{"1234", "1260", "1.0", UnitMode::Metric, {true}},
         {{123.400001525878906250f, {1235.0f}},
          {124.400001525878906250f, {1245.0f}},
          {125.400001525878906250f, {1255.0f}}}},
        {"window on a frame gives that frame's own values",
         OneCurveLog(100.0f, 103.0f, 0.5f, {10, 12, 11, 13, 17, 19, 23}),
         Fields{"101", "103", "0.5", UnitMode::Decimetre, {true}},
         {{101.0f, {11.0f}},
          {101.5f, {13.0f}},
          {102.0f, {17.0f}},
          {102.5f, {19.0f}},
          {103.0f, {23.0f}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ExpectRows(test::RunPass(c.log, c.fields).rows, c.rows);
    }
}

TEST(ResampleFrames, OutputStepFinerThanTheFramesGivesEveryDepth) {
    // Rows fall behind by half a frame per frame; the depths that the next frame's row test can
    // no longer take are written from the same two frames, and the last frame writes every depth
    // up to itself. The first three rows are those a single row per frame gives.
    std::vector<float> values = {10, 12, 11, 13, 15, 14, 16};
    const auto pass = test::RunPass(OneCurveLog(100.0f, 106.0f, 1.0f, values),
                                    Fields{"100", "106", "0.5", UnitMode::Decimetre, {true}});
    test::ExpectRows(pass.rows, {{100.0f, {10.0f}},
                                 {100.5f, {11.0f}},
                                 {101.0f, {12.0f}},
                                 {101.5f, {11.5f}},
                                 {102.0f, {11.0f}},
                                 {102.5f, {12.0f}},
                                 {103.0f, {13.0f}},
                                 {103.5f, {14.0f}},
                                 {104.0f, {15.0f}},
                                 {104.5f, {14.5f}},
                                 {105.0f, {14.0f}},
                                 {105.5f, {15.0f}},
                                 {106.0f, {16.0f}}});
    // Still one progress value per frame.
    EXPECT_EQ(pass.percents, (std::vector<int>{0, 16, 33, 50, 66, 83, 100}));
    EXPECT_EQ(pass.result.frames, 7u);
}

// The pass as it was before depths left behind got their rows: one row test per frame, at most
// one row per frame. Its rows must all come back unchanged.
std::vector<RecordedRow> OneRowPerFrame(const LogSpec& log, const ConversionSettings& s) {
    std::vector<RecordedRow> rows;
    const long double interval = log.sampleInterval;
    float frameDepth = log.startDepth;
    float next = s.OutStart;
    for (std::size_t k = 0; k < log.frames.size(); ++k) {
        if (!(frameDepth <= log.endDepth) || frameDepth > s.WindowEnd) break;
        const long double depth = frameDepth;
        const long double x = static_cast<long double>(next) * s.DepthFactor;
        if (x <= depth && x >= depth - interval) {
            const long double before = k == 0 ? log.frames[k][0] : log.frames[k - 1][0];
            const long double after = log.frames[k][0];
            float value = log.sampleInterval == s.OutStep || k == 0
                              ? log.frames[k][0]
                              : static_cast<float>(before + ((after - before) / interval) *
                                                                ((x + interval) - depth));
            rows.push_back({next, {value}});
            next = static_cast<float>(static_cast<long double>(s.OutStep) + next);
        }
        frameDepth = static_cast<float>(interval + frameDepth);
    }
    return rows;
}

TEST(ResampleFrames, FinerStepsKeepTheRowsOfOneRowPerFrameAndAddTheRest) {
    // Default metric step 0.125 on logs sampled more coarsely: every 0.125 from the window's
    // start to its last frame gets a row, and the rows a single row test per frame gives come
    // first, bit for bit.
    struct Case {
        float logStart;
        float interval;
        const char* start;
        const char* end;
        const char* step;
    };
    const Case cases[] = {
        {2500.0f, 0.5f, "2500", "2999.5", "0.125"}, {1000.0f, 0.25f, "1000", "1100", "0.125"},
        {1000.0f, 0.2f, "1000", "1100", "0.125"},   {1000.0f, 0.1524f, "1000", "1050", "0.125"},
        {2500.0f, 0.5f, "2500.3", "2600", "0.2"},   {100.0f, 1.0f, "100", "200", "0.3"},
        {2500.0f, 0.5f, "2500", "2600", "0.5"},     {1000.0f, 0.1524f, "1000.07", "1050", "0.15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("interval ") + std::to_string(c.interval) + ", window " + c.start +
                     " to " + c.end + ", step " + c.step);
        const LogSpec log = DepthValuedLog(c.logStart, 3000.0f, c.interval, 4000);
        const auto pass =
            test::RunPass(log, Fields{c.start, c.end, c.step, UnitMode::Decimetre, {true}});
        const auto old = OneRowPerFrame(log, pass.settings);
        ASSERT_LE(old.size(), pass.rows.size());
        test::ExpectRows(std::vector<RecordedRow>(pass.rows.begin(),
                                                  pass.rows.begin() + static_cast<long>(old.size())),
                         old);
        // Every output depth, each the float sum of the one before and the step.
        float depth = pass.settings.OutStart;
        for (const RecordedRow& row : pass.rows) {
            ASSERT_EQ(row.depth, depth);
            depth = static_cast<float>(static_cast<long double>(pass.settings.OutStep) + depth);
        }
        // ... up to the last frame read, and none beyond it.
        float lastFrame = log.startDepth;
        for (std::uint64_t k = 1; k < pass.result.frames; ++k) {
            lastFrame = static_cast<float>(static_cast<long double>(c.interval) + lastFrame);
        }
        EXPECT_LE(pass.rows.back().depth, lastFrame);
        EXPECT_GT(depth, lastFrame);
    }
}

TEST(ResampleFrames, FrameDepthsAccumulateTheRoundingOfEachStep) {
    // With the float nearest 0.1, the 1001st frame lies at 1099.9755859375, so in a window
    // ending at 1100 the output depth 1100 gets no row.
    LogSpec spec = DepthValuedLog(1000.0f, 1100.0f, 0.1f, 1001);
    const auto pass =
        test::RunPass(spec, Fields{"1000", "1100", "0.5", UnitMode::Decimetre, {true}});
    EXPECT_EQ(pass.result.frames, 1001u);
    EXPECT_FALSE(pass.result.dataEndedAt.has_value());
    ASSERT_EQ(pass.rows.size(), 200u);
    EXPECT_EQ(pass.rows.front().depth, 1000.0f);
    EXPECT_EQ(pass.rows.back().depth, 1099.5f);

    // One frame fewer: the pass needs the frame at 1099.9755859375 and says so.
    spec.frames.pop_back();
    const auto shorter =
        test::RunPass(spec, Fields{"1000", "1100", "0.5", UnitMode::Decimetre, {true}});
    ASSERT_TRUE(shorter.result.dataEndedAt.has_value());
    EXPECT_EQ(*shorter.result.dataEndedAt, 1099.9755859375f);
    EXPECT_EQ(shorter.result.frames, 1000u);
}

TEST(ResampleFrames, SelectedCurvesOnlyAndAllCurvesCarriedToTheNextFrame) {
    LogSpec spec{.curveCount = 3,
                 .names = {"A", "B", "C"},
                 .startDepth = 0.0f,
                 .endDepth = 2.0f,
                 .sampleInterval = 1.0f,
                 .frames = {{1, 10, 100}, {2, 20, 200}, {4, 40, 400}}};
    struct Case {
        std::vector<bool> selected;
        std::vector<RecordedRow> rows;
    };
    const Case cases[] = {
        {{true, true, true}, {{0.5f, {1.5f, 15.0f, 150.0f}}, {1.75f, {3.5f, 35.0f, 350.0f}}}},
        {{false, true, false}, {{0.5f, {15.0f}}, {1.75f, {35.0f}}}},
        {{false, false, true}, {{0.5f, {150.0f}}, {1.75f, {350.0f}}}},
        {{true}, {{0.5f, {1.5f}}, {1.75f, {3.5f}}}},  // marks missing at the end are clear
        {{true, false, false, true, true}, {{0.5f, {1.5f}}, {1.75f, {3.5f}}}},  // extra ignored
        {{}, {{0.5f, {}}, {1.75f, {}}}},  // no curve: rows of the depth alone
    };
    for (const auto& c : cases) {
        test::ExpectRows(
            test::RunPass(spec, Fields{"0.5", "2", "1.25", UnitMode::Decimetre, c.selected}).rows,
            c.rows);
    }
}

TEST(ResampleFrames, NaNsPassThroughAndInfinitiesFollowIeeeRules) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float big = std::numeric_limits<float>::max();
    struct Case {
        float before;
        float after;
        float value;  // at a quarter of the way from before to after
    };
    // A NaN made from infinities is +NaN; a NaN read from the log keeps its sign. -0 + (+0) is
    // +0 when rounding to nearest, so a constant -0 curve interpolates to +0.
    const Case cases[] = {
        {nan, 1.0f, nan},      {1.0f, nan, nan},     {-nan, 1.0f, -nan}, {1.0f, -nan, -nan},
        {1.0f, inf, inf},      {1.0f, -inf, -inf},   {inf, 1.0f, nan},   {-inf, 1.0f, nan},
        {inf, inf, nan},       {-inf, -inf, nan},    {inf, -inf, nan},   {big, -big, big / 2},
        {-big, big, -big / 2}, {-0.0f, -0.0f, 0.0f}, {2.0f, 6.0f, 3.0f},
    };
    LogSpec spec{.startDepth = 0.0f, .endDepth = 1.0f, .sampleInterval = 1.0f};
    spec.curveCount = static_cast<std::int16_t>(std::size(cases));
    spec.frames.resize(2);
    std::vector<RecordedRow> expected(1, RecordedRow{0.25f, {}});
    for (const auto& c : cases) {
        spec.names.push_back("V");
        spec.frames[0].push_back(c.before);
        spec.frames[1].push_back(c.after);
        expected[0].values.push_back(c.value);
    }
    const std::vector<bool> all(std::size(cases), true);
    test::ExpectRows(test::RunPass(spec, Fields{"0.25", "1", "2", UnitMode::Decimetre, all}).rows,
                     expected);

    // Copied values keep their bits, signalling NaNs included.
    const float signalling = std::bit_cast<float>(0x7F800001u);
    LogSpec copy{.curveCount = 3,
                 .names = {"A", "B", "C"},
                 .startDepth = 0.0f,
                 .endDepth = 1.0f,
                 .sampleInterval = 1.0f,
                 .frames = {{1, nan, inf}, {signalling, -inf, -nan}}};
    test::ExpectRows(
        test::RunPass(copy, Fields{"0.25", "1", "1", UnitMode::Decimetre, {true, true, true}}).rows,
        {{0.25f, {signalling, -inf, -nan}}});
}

TEST(ResampleFrames, ProgressAtTheEdgesOfTheWindow) {
    struct Case {
        const char* name;
        Fields fields;
        std::vector<int> percents;
        std::size_t rows;
    };
    const Case cases[] = {
        // Frames before the window give negative percentages.
        {"frames before the window",
         Fields{"103", "105", "1", UnitMode::Decimetre, {true}},
         {-150, -100, -50, 0, 50, 100},
         3},
        // Start at the log's end: zero width. Every handled frame shows 100.
        {"zero width", Fields{"105", "105", "1", UnitMode::Decimetre, {true}}, {100}, 0},
        // Start beyond the log: the negative width gives percentages above 100 and no rows.
        {"start beyond the log",
         Fields{"110", "200", "1", UnitMode::Decimetre, {true}},
         {200, 180, 160, 140, 120},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pass = test::RunPass(DepthValuedLog(100.0f, 105.0f, 1.0f, 6), c.fields);
        EXPECT_EQ(pass.percents, c.percents);
        EXPECT_EQ(pass.rows.size(), c.rows);
    }
}

TEST(ResampleFrames, ReportsEachPercentageOnce) {
    // 4001 frames over the window: about 40 frames per percentage, each percentage shown once.
    const auto pass = test::RunPass(DepthValuedLog(0.0f, 1000.0f, 0.25f, 4001),
                                    Fields{"0", "1000", "0.25", UnitMode::Decimetre, {true}});
    std::vector<int> expected;
    for (int p = 0; p <= 100; ++p) expected.push_back(p);
    EXPECT_EQ(pass.percents, expected);
    EXPECT_EQ(pass.rows.size(), 4001u);
}

TEST(ResampleFrames, ReadsNoFrameWhenTheLogEndsBeforeItStarts) {
    const auto pass = test::RunPass(DepthValuedLog(100.0f, 99.0f, 1.0f, 3),
                                    Fields{"100", "99", "1", UnitMode::Decimetre, {true}});
    EXPECT_EQ(pass.result.frames, 0u);
    EXPECT_TRUE(pass.rows.empty());
    EXPECT_TRUE(pass.percents.empty());
    EXPECT_FALSE(pass.result.dataEndedAt.has_value());
}

TEST(ResampleFrames, StopsAtTheLastWholeFrameOfAShortLog) {
    struct Case {
        const char* name;
        std::size_t dropBytes;  // cut from the end of a log of frames 100 .. 105
        float endedAt;
        std::size_t rows;
    };
    const Case cases[] = {
        {"two frames missing", 8, 104.0f, 4},
        {"half a frame", 2, 105.0f, 5},
        {"no frame at all", 24, 100.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = test::BuildLog(DepthValuedLog(100.0f, 105.0f, 1.0f, 6));
        bytes.resize(bytes.size() - c.dropBytes);
        OpenResult opened = OpenLogBytes("short.LOG", bytes, UnitMode::Decimetre, '.');
        ConversionSettings s =
            ReadConversionSettings("100", "105", "1", UnitMode::Decimetre, 100.0f, 105.0f, 1.0f);
        s.Selected = {true};
        test::RowRecorder recorder;
        const PassResult result = ResampleFrames(s, opened.log, recorder);
        ASSERT_TRUE(result.dataEndedAt.has_value());
        EXPECT_EQ(*result.dataEndedAt, c.endedAt);
        ASSERT_EQ(recorder.rows.size(), c.rows);
        for (std::size_t r = 0; r < c.rows; ++r) {
            EXPECT_EQ(recorder.rows[r].values[0], 100.0f + static_cast<float>(r));
        }
    }
}

TEST(ResampleFrames, RefusesADepthThatStopsAdvancing) {
    // At 2^24 the float spacing is 2, so adding 0.5 or 1 leaves a depth where it is.
    struct Case {
        const char* name;
        float interval;
        const char* step;
        const char* message;
    };
    const Case cases[] = {
        {"frame depth", 0.5f, "2",
         "'deep.LOG': frames: the depth stays at 16777216: the sample interval 0.5 is too small "
         "to advance it"},
        {"output depth", 2.0f, "1",
         "'deep.LOG': rows: the output depth stays at 16777216: the output step 1 is too small "
         "to advance it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = test::BuildLog(DepthValuedLog(16777216.0f, 16777300.0f, c.interval, 3));
        OpenResult opened = OpenLogBytes("deep.LOG", bytes, UnitMode::Decimetre, '.');
        ConversionSettings s = ReadConversionSettings("0", "16777300", c.step, UnitMode::Decimetre,
                                                      16777216.0f, 16777300.0f, c.interval);
        test::RowRecorder recorder;
        try {
            ResampleFrames(s, opened.log, recorder);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace bw
