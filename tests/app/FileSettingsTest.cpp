/*
 * These tests check how command-line settings become the start, end and step texts and the unit
 * mode, and how those texts, the layout flags and the curve marks are packed into a run request.
 * ViewFor opens a two-curve log from 1000 to 1010 at a chosen sample interval, in decimetre mode
 * with '.' as the separator. Each case applies its options to a default CliOptions and compares
 * the whole FieldTexts result.
 */
#include <gtest/gtest.h>

#include "FileSettings.h"
#include "LogBuilder.h"

namespace bw::cli {
namespace {

OpenView ViewFor(float interval) {
    test::LogSpec spec;
    spec.curveCount = 2;
    spec.names = {"GR", "SP"};
    spec.startDepth = 1000.0f;
    spec.endDepth = 1010.0f;
    spec.sampleInterval = interval;
    // The view is opened in decimetre mode, so the rows below show which mode Open selects from
    // the interval alone.
    return MakeOpenView(test::DecodeSpec(spec), UnitMode::Decimetre, '.');
}

TEST(FileSettings, FieldsFollowOpenThenTheForcedModeThenTheTypedTexts) {
    struct Case {
        float interval;
        std::function<void(CliOptions&)> options;
        FieldTexts want;
    };
    const auto metric = [](CliOptions& o) { o.mode = UnitMode::Metric; };
    const auto decimetre = [](CliOptions& o) { o.mode = UnitMode::Decimetre; };
    // With default options, an interval below 1 gives metric mode and step 0.125, while 1 or more
    // keeps decimetre mode with the interval as the step; forcing metric always proposes 0.125.
    const Case cases[] = {
        // Open's proposals, and the mode Open selects after start-up in decimetre mode.
        {0.125f, [](CliOptions&) {}, {"1000", "1010", "0.125", UnitMode::Metric}},
        {0.5f, [](CliOptions&) {}, {"1000", "1010", "0.125", UnitMode::Metric}},
        {1.0f, [](CliOptions&) {}, {"1000", "1010", "1", UnitMode::Decimetre}},
        {2.0f, [](CliOptions&) {}, {"1000", "1010", "2", UnitMode::Decimetre}},
        // Clicking metric mode proposes 0.125.
        {1.0f, metric, {"1000", "1010", "0.125", UnitMode::Metric}},
        {2.0f, metric, {"1000", "1010", "0.125", UnitMode::Metric}},
        {0.125f, metric, {"1000", "1010", "0.125", UnitMode::Metric}},
        // Decimetre mode is already selected: nothing runs.
        {1.0f, decimetre, {"1000", "1010", "1", UnitMode::Decimetre}},
        // Below 1 the window offers no decimetre mode; the tool allows it and keeps Edit5.
        {0.5f, decimetre, {"1000", "1010", "0.125", UnitMode::Decimetre}},
        // Typed texts win, whatever the mode proposed.
        {1.0f,
         [](CliOptions& o) {
             o.mode = UnitMode::Metric;
             o.start = "1234";
             // Typed texts are kept exactly as typed, including the leading space here and "1.0"
             // for the step.
             o.end = " 1500";
             o.step = "1.0";
         },
         {"1234", " 1500", "1.0", UnitMode::Metric}},
        {0.125f, [](CliOptions& o) { o.step = "0.1"; }, {"1000", "1010", "0.1", UnitMode::Metric}},
    };
    for (const auto& c : cases) {
        CliOptions options;
        c.options(options);
        EXPECT_EQ(ResolveFieldTexts(options, ViewFor(c.interval), c.interval), c.want)
            << c.interval;
    }
}

TEST(FileSettings, RequestCarriesTheFieldsLayoutMarksAndCount) {
    CliOptions options;
    options.tab = true;
    options.concise = true;
    const FieldTexts fields{"1", "2", "0.5", UnitMode::Metric};
    const std::vector<bool> marks{true, false, true};

    // The output path is passed separately from the options and is carried through unchanged.
    RunRequest r = MakeRunRequest(options, fields, marks, "out/w.txt");
    EXPECT_EQ(r.outputPath, "out/w.txt");
    EXPECT_EQ(r.startText, "1");
    EXPECT_EQ(r.endText, "2");
    EXPECT_EQ(r.stepText, "0.5");
    EXPECT_EQ(r.mode, UnitMode::Metric);
    EXPECT_TRUE(r.tabMode);
    EXPECT_TRUE(r.conciseMode);
    EXPECT_EQ(r.selected, marks);
    // The marks true, false, true count as 2.
    EXPECT_EQ(r.selectedCount, 2);  // as Confirm counts the marks
    // The options never set a separator, so '.' is the default.
    EXPECT_EQ(r.decimalSeparator, '.');

    // A count set in the options replaces the counted marks and is carried through as is, even
    // when negative.
    options.count = std::int16_t{-7};
    EXPECT_EQ(MakeRunRequest(options, fields, marks, "w.txt").selectedCount, -7);
}

}  // namespace
}  // namespace bw::cli
