#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ConvertTestHelpers.h"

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

}  // namespace
}  // namespace bw
