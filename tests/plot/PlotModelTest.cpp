/*
 * Unit tests of the plot model. They cover how ChooseScale picks a curve's scale, how Scale places
 * values across a track, Percentile and IsMissing, and how a Decimator reduces frames to one
 * Bucket per pixel row that TraceCurve turns into lines. They also cover the depth grid, page
 * layout, choosing a format from a path, and ReadPlotData over the QC fixture log. The PlotRead
 * fixture opens that log from memory and keeps the OpenResult, so a test can see where the reader
 * stopped. A last test checks the table of usual curves that FindUsualCurve searches.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

#include "Error.h"
#include "LogReader.h"
#include "OpenLog.h"
#include "PlotModel.h"
#include "QcLog.h"

namespace bw::plot {
namespace {

// Quiet NaN, one form of a missing sample alongside -999.25 and the infinities, as MissingValues
// below shows.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Gives count evenly spaced values from from to to, both ends included: Ramp(3, 0, 10) gives 0, 5,
// 10. count - 1 is the divisor, so count must be at least 2.
std::vector<float> Ramp(int count, float from, float to) {
    std::vector<float> v;
    for (int i = 0; i < count; ++i)
        v.push_back(from + (to - from) * static_cast<float>(i) / static_cast<float>(count - 1));
    return v;
}

// Known names keep their fixed scale whatever their values, and the name match ignores case, as gr
// shows. When most values fall off the customary scale, as AC at 200 to 400 or RT at 3000 to
// 90000, the curve gets a span of its own instead. On a log scale that span is widened to whole
// decades.
TEST(PlotScale, UsualCurvesKeepTheirCustomaryScales) {
    struct Case {
        const char* name;
        std::vector<float> values;
        Scale expected;
    };
    const Case cases[] = {
        {"GR", Ramp(100, 20, 120), {ScaleKind::Linear, 0.0, 150.0}},
        {"gr", Ramp(100, 20, 120), {ScaleKind::Linear, 0.0, 150.0}},
        {"RT", Ramp(100, 0.2f, 2000), {ScaleKind::Logarithmic, 0.2, 2000.0}},
        {"LLD", Ramp(100, 1, 50), {ScaleKind::Logarithmic, 0.2, 2000.0}},
        {"MSFL", Ramp(100, 1, 50), {ScaleKind::Logarithmic, 0.2, 2000.0}},
        {"ILD", Ramp(100, 1, 50), {ScaleKind::Logarithmic, 0.2, 2000.0}},
        {"\xB5\xE7\xD7\xE8", Ramp(100, 1, 50), {ScaleKind::Logarithmic, 0.2, 2000.0}},  // 电阻
        {"AC", Ramp(100, 60, 100), {ScaleKind::Linear, 140.0, 40.0}},
        // Values mostly off the customary scale (slowness in us/m) get a scale of their own.
        {"AC", Ramp(100, 200, 400), {ScaleKind::Linear, 200.0, 400.0}},
        {"RT", Ramp(100, 3000, 90000), {ScaleKind::Logarithmic, 1000.0, 100000.0}},
        // No values: the customary scale still stands.
        {"GR", {kNaN, kNaN}, {ScaleKind::Linear, 0.0, 150.0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseScale(c.name, c.values), c.expected) << c.name;
    }
}

// Names with no customary scale span the 1st to 99th percentile of their finite, non-missing
// values, rounded outwards. So the two spikes at plus and minus 1e6 among 1000 values do not set
// the ends. 0.13 to 0.87 rounds out to 0.1 to 0.9. One repeated value v gives v/2 to 3v/2, here 21
// to 63. Zero gives -1 to 1, and no values at all give 0 to 1.
TEST(PlotScale, OtherCurvesSpanTheirFirstToNinetyNinthPercentile) {
    struct Case {
        const char* what;
        const char* name;
        std::vector<float> values;
        Scale expected;
    };
    std::vector<float> spiky = Ramp(1000, 10, 20);
    spiky[500] = 1e6f;  // one spike must not flatten the curve
    spiky[501] = -1e6f;
    // The values 0 to 100 in steps of 1, then NaN, the -999.25 NULL and +infinity, none of which
    // may widen the span.
    std::vector<float> withGaps = Ramp(101, 0, 100);
    withGaps.insert(withGaps.end(), {kNaN, -999.25f, std::numeric_limits<float>::infinity()});
    const Case cases[] = {
        {"a spike", "XYZ", spiky, {ScaleKind::Linear, 10.0, 20.0}},
        {"gaps are not values", "XYZ", withGaps, {ScaleKind::Linear, 0.0, 100.0}},
        {"rounded outwards", "XYZ", Ramp(1000, 0.13f, 0.87f), {ScaleKind::Linear, 0.1, 0.9}},
        {"SP is relative", "SP", Ramp(100, -80, -20), {ScaleKind::Linear, -80.0, -20.0}},
        {"one value is centred",
         "XYZ",
         std::vector<float>(50, 42.0f),
         {ScaleKind::Linear, 21.0, 63.0}},
        {"zero is centred", "XYZ", std::vector<float>(50, 0.0f), {ScaleKind::Linear, -1.0, 1.0}},
        {"no values", "XYZ", {kNaN, -999.25f}, {ScaleKind::Linear, 0.0, 1.0}},
    };
    for (const Case& c : cases) {
        // The ends are compared within 1e-9 rather than exactly.
        const Scale s = ChooseScale(c.name, c.values);
        EXPECT_EQ(s.kind, c.expected.kind) << c.what;
        EXPECT_NEAR(s.left, c.expected.left, 1e-9) << c.what;
        EXPECT_NEAR(s.right, c.expected.right, 1e-9) << c.what;
    }
}

// Position gives a value's fraction of the track width. The log scale 0.2 to 2000 spans four
// decades, so 20 lies two decades in at 0.5 and 2 lies one decade in at 0.25, while zero and
// negatives give minus infinity. The reversed linear scale from 140 to 40 puts 90 at (140 - 90) /
// (140 - 40) = 0.5.
TEST(PlotScale, PositionsAcrossTheTrack) {
    const Scale log{ScaleKind::Logarithmic, 0.2, 2000.0};
    EXPECT_DOUBLE_EQ(log.Position(0.2), 0.0);
    EXPECT_DOUBLE_EQ(log.Position(2000.0), 1.0);
    EXPECT_NEAR(log.Position(20.0), 0.5, 1e-12);
    EXPECT_NEAR(log.Position(2.0), 0.25, 1e-12);
    EXPECT_EQ(log.Position(0.0), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(log.Position(-5.0), -std::numeric_limits<double>::infinity());
    const Scale reversed{ScaleKind::Linear, 140.0, 40.0};
    EXPECT_DOUBLE_EQ(reversed.Position(140.0), 0.0);
    EXPECT_DOUBLE_EQ(reversed.Position(90.0), 0.5);
    EXPECT_DOUBLE_EQ(reversed.Position(40.0), 1.0);
}

// NaN and infinity are dropped first, leaving 1 to 5. Nearest rank then gives 1 at p = 0, 3 at p =
// 0.5 and 5 at p = 0.99. With no finite value the result is NaN.
TEST(PlotScale, PercentileByNearestRankOverFiniteValues) {
    std::vector<float> v = {5, kNaN, 1, 4, 2, 3, std::numeric_limits<float>::infinity()};
    EXPECT_EQ(Percentile(v, 0.0), 1.0);
    EXPECT_EQ(Percentile(v, 0.5), 3.0);
    EXPECT_EQ(Percentile(v, 0.99), 5.0);
    std::vector<float> none = {kNaN};
    EXPECT_TRUE(std::isnan(Percentile(none, 0.5)));
}

// Only -999.25 counts as the NULL, so -999.0 is an ordinary value.
TEST(PlotScale, MissingValues) {
    EXPECT_TRUE(IsMissing(kNaN));
    EXPECT_TRUE(IsMissing(-999.25f));
    EXPECT_TRUE(IsMissing(std::numeric_limits<float>::infinity()));
    EXPECT_TRUE(IsMissing(-std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(IsMissing(0.0f));
    EXPECT_FALSE(IsMissing(-999.0f));
}

// The expected buckets are built with the same row rule, frame i to row i * 37 / 100000, and must
// equal Rows(0) in every field, including first, last and breakBefore. breakBefore is set only for
// the very first frame. The single spike at frame 54321 must survive as its row's max.
TEST(PlotDecimation, EveryRowKeepsTheMinAndMaxOfItsFrames) {
    // 100,000 frames over 37 rows: each row's extremes must be exactly those of its frames.
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    constexpr int kFrames = 100000;
    constexpr int kRows = 37;
    // Depths 0 to 100000 at one frame per depth unit, 37 rows, and curve 1 as the only listed
    // curve. Rows(0) and Sample(0) are therefore the buckets and sample of frame[1].
    Decimator d(0.0, kFrames, kRows, {1});
    std::vector<Bucket> expected(kRows);
    for (int i = 0; i < kFrames; ++i) {
        float frame[2] = {0.0f, noise(random)};
        if (i == 54321) frame[1] = 1e4f;  // a spike of one frame
        d.Add(i, frame);
        Bucket& b = expected[static_cast<std::size_t>(i * kRows / kFrames)];
        if (!b.filled) {
            b.filled = true;
            b.first = frame[1];
            b.breakBefore = i == 0;
        }
        b.last = frame[1];
        b.min = std::min(b.min, frame[1]);
        b.max = std::max(b.max, frame[1]);
    }
    EXPECT_EQ(d.Rows(0), expected);
    EXPECT_EQ(d.Frames(), static_cast<std::uint64_t>(kFrames));
    // The sample stays between 2^15 and 2^16 values for 100000 frames, so it is bounded, not one
    // value per frame.
    EXPECT_LE(d.Sample(0).size(), std::size_t{1} << 16);
    EXPECT_GE(d.Sample(0).size(), std::size_t{1} << 15);
}

// Depths 5 and 25 lie outside the range and are not counted, which leaves 5 frames at depths 10 to
// 14. The NaN at 11 and the NULL at 13 leave rows 1 and 3 empty. Rows 2 and 4 therefore begin new
// runs with breakBefore set.
TEST(PlotDecimation, GapsBreakTheLineAndFramesOutsideAreLeftOut) {
    // Rows of 1 depth unit from 10 to 20; one frame per unit with a NaN and a NULL between.
    Decimator d(10.0, 20.0, 10, {0});
    const float values[] = {1, 2, kNaN, 4, -999.25f, 6, 7};
    const double depths[] = {5, 10, 11, 12, 13, 14, 25};
    for (std::size_t i = 0; i < std::size(values); ++i) d.Add(depths[i], &values[i]);
    const auto& rows = d.Rows(0);
    EXPECT_TRUE(rows[0].filled && rows[0].breakBefore);
    EXPECT_FALSE(rows[1].filled);
    EXPECT_TRUE(rows[2].filled && rows[2].breakBefore);
    EXPECT_TRUE(rows[4].filled && rows[4].breakBefore);
    EXPECT_EQ(d.Frames(), 5u);
    // On the 0 to 10 scale each run is one point: 2 at row 0 gives 0.2, 4 at row 2 gives 0.4 and 6
    // at row 4 gives 0.6.
    const auto lines = TraceCurve(rows, Scale{ScaleKind::Linear, 0.0, 10.0});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (std::vector<TracePoint>{{0.2, 0}}));
    EXPECT_EQ(lines[1], (std::vector<TracePoint>{{0.4, 2}}));
    EXPECT_EQ(lines[2], (std::vector<TracePoint>{{0.6, 4}}));
}

// Row 0 is traced through its range, so the points 0.5, 0.1, 0.9, 0.2 on the 0 to 10 scale are the
// values 5, 1, 9 and 2. Row 1 is empty but has no break, so one line runs from row 0 to row 2. Row
// 2's -50 would map to -5 and is clipped to -0.01, just off the left edge.
TEST(PlotDecimation, TracesThroughEveryRowsRangeAndClipsOffScale) {
    std::vector<Bucket> rows(3);
    rows[0] = {1.0f, 9.0f, 5.0f, 2.0f, true, true};
    rows[2] = {-50.0f, -50.0f, -50.0f, -50.0f, true, false};  // no gap: joined across row 1
    const auto lines = TraceCurve(rows, Scale{ScaleKind::Linear, 0.0, 10.0});
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<TracePoint> expected = {{0.5, 0}, {0.1, 0}, {0.9, 0}, {0.2, 0}, {-0.01, 2}};
    ASSERT_EQ(lines[0].size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(lines[0][i].across, expected[i].across, 1e-12) << i;
        EXPECT_EQ(lines[0][i].row, expected[i].row) << i;
    }
}

TEST(PlotDepthGrid, LinesEveryOneFiveAndTenScaledToTheRange) {
    struct Case {
        double top, bottom, pixels;
        DepthGrid expected;
    };
    const Case cases[] = {
        {1000, 1100, 1000, {1, 5, 10, 10}},
        {1000, 1250, 1700, {1, 5, 10, 10}},
        {0, 10000, 1000, {100, 500, 1000, 1000}},
        {1000, 1002, 1000, {0.01, 0.05, 0.1, 0.1}},
        {0, 250000, 1700, {1000, 5000, 10000, 10000}},
    };
    for (const Case& c : cases) {
        const DepthGrid g = ChooseDepthGrid(c.top, c.bottom, c.pixels);
        EXPECT_NEAR(g.minor, c.expected.minor, c.expected.minor * 1e-9) << c.bottom;
        EXPECT_NEAR(g.medium, c.expected.medium, c.expected.medium * 1e-9) << c.bottom;
        EXPECT_NEAR(g.major, c.expected.major, c.expected.major * 1e-9) << c.bottom;
        EXPECT_NEAR(g.label, c.expected.label, c.expected.label * 1e-9) << c.bottom;
        EXPECT_GE(g.minor * c.pixels / (c.bottom - c.top), 4.0);
    }
}

// The depth track sits just left of the first track, and the last track ends at the page width of
// 454. A track header is 8 plus kCurveHeaderHeight per curve. Tracks begin below the title and
// their header, and the row count is the track height in whole pixels. With false as the last
// argument the title takes no height.
TEST(PlotLayout, TracksShareTheWidthAndRowsAreThePixelsOfTheTracks) {
    const PageLayout page = LayoutPage({{0}, {1, 2}, {3}}, 454, 600, true);
    ASSERT_EQ(page.tracks.size(), 3u);
    EXPECT_EQ(page.depthTrack.x + page.depthTrack.width, page.tracks[0].x);
    EXPECT_DOUBLE_EQ(page.tracks[2].x + page.tracks[2].width, 454.0);
    EXPECT_EQ(page.trackHeaders[1].height, 8.0 + 2 * kCurveHeaderHeight);
    EXPECT_EQ(page.tracks[0].y, page.title.height + page.trackHeaders[0].height);
    EXPECT_EQ(page.rows, static_cast<int>(page.tracks[0].height));
    EXPECT_EQ(LayoutPage({{0}}, 300, 300, false).title.height, 0.0);
}

// Only a non-empty stem followed by an extension in the last path component counts, in any letter
// case. So .pdf alone, pdf without a dot, and a dot in a folder name give no format.
TEST(PlotFormat, ChosenByTheFileNamesExtension) {
    EXPECT_EQ(PlotFormatForPath("a/b/w.pdf"), PlotFormat::Pdf);
    EXPECT_EQ(PlotFormatForPath("W.PNG"), PlotFormat::Png);
    EXPECT_EQ(PlotFormatForPath("x.svg"), PlotFormat::Svg);
    EXPECT_EQ(PlotFormatForPath("x.jpg"), std::nullopt);
    EXPECT_EQ(PlotFormatForPath("pdf"), std::nullopt);
    EXPECT_EQ(PlotFormatForPath(".pdf"), std::nullopt);
    EXPECT_EQ(PlotFormatForPath("dir.pdf/x"), std::nullopt);
    EXPECT_EQ(ParsePlotFormat("Svg"), PlotFormat::Svg);
    EXPECT_EQ(PlotExtension(PlotFormat::Png), ".png");
}

// opened is a member, so the reader outlives Read and a test can ask its Position. The log is read
// in decimetre mode with '.' as the separator.
class PlotRead : public ::testing::Test {
  protected:
    PlotData Read(double top, double bottom, std::vector<int> curves, int rows) {
        opened =
            OpenLogBytes("qc.LOG", test::BuildLog(test::QcCurvesLog()), UnitMode::Decimetre, '.');
        return ReadPlotData(*opened.log.reader, opened.log.header, "qc.LOG", top, bottom, curves,
                            rows);
    }
    OpenResult opened;
};

// 1000 frames over 200 rows gives five frames to a row.
TEST_F(PlotRead, TheAnalystsCurvesShowAsExpected) {
    const PlotData data = Read(1000.0, 1499.5, {0, 1, 2, 3, 4}, 200);
    EXPECT_EQ(data.frames, 1000u);
    ASSERT_EQ(data.curves.size(), 5u);
    ASSERT_EQ(data.tracks.size(), 5u);

    // FLAT: one straight line down the middle of its track.
    const auto flat = TraceCurve(data.curves[0].rows, data.curves[0].scale);
    ASSERT_EQ(flat.size(), 1u);
    for (const TracePoint& p : flat[0]) EXPECT_DOUBLE_EQ(p.across, 0.5);
    EXPECT_EQ(flat[0].front().row, 0);
    EXPECT_EQ(flat[0].back().row, 199);

    // NANS: nothing at all, never a line to zero.
    EXPECT_TRUE(TraceCurve(data.curves[1].rows, data.curves[1].scale).empty());

    // SPIK: the one frame of 500 survives five frames to a row and lies off the scale.
    const PlotCurve& spike = data.curves[2];
    // The spike's scale comes from percentiles, so the single 500 must sit in exactly one row's
    // max and map beyond the right edge.
    int spikeRows = 0;
    for (const Bucket& b : spike.rows) spikeRows += b.max == 500.0f ? 1 : 0;
    EXPECT_EQ(spikeRows, 1);
    EXPECT_GT(spike.scale.Position(500.0), 1.0);

    // RT: logarithmic from 0.2 to 2000.
    EXPECT_EQ(data.curves[3].scale, (Scale{ScaleKind::Logarithmic, 0.2, 2000.0}));

    // GR: three runs, broken by the NULLs and the NaNs.
    EXPECT_EQ(TraceCurve(data.curves[4].rows, data.curves[4].scale).size(), 3u);
}

// Depths 1100 to 1149.5 are frames 200 to 299, since each frame adds 0.5 to 1000. The reader must
// stop right after frame 299, at 512 header bytes plus 300 frames × 5 curves × 4 bytes = 6512.
TEST_F(PlotRead, AWindowDrawsOnlyItsFramesAndStopsReadingAtItsEnd) {
    const PlotData data = Read(1100.0, 1149.5, {2}, 100);
    EXPECT_EQ(data.frames, 100u);
    EXPECT_EQ(opened.log.reader->Position(), 512u + 300u * 5u * 4u);
    for (const Bucket& b : data.curves[0].rows) EXPECT_TRUE(b.filled);
}

// The five curves have indexes 0 to 4, so index 5 is refused with an Error that names the file.
TEST_F(PlotRead, RefusesCurvesTheLogDoesNotHave) {
    try {
        Read(1000.0, 1010.0, {0, 5}, 10);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "'qc.LOG': plot: curve index 5 is not among the log's 5 curves");
    }
}

}  // namespace
}  // namespace bw::plot

namespace bw {
namespace {

// For each term with a scale, the ends must differ, a log scale must stay above zero, and
// FindUsualCurve must return that very entry. Relative scales skip the end checks, and terms
// without a scale are not found. The lookups below show a match on the header's raw name bytes and
// on the mnemonic in another case.
TEST(UsualCurves, EveryScaleCanBeDrawn) {
    for (const CurveTerm& c : CurveTerms()) {
        EXPECT_FALSE(c.mnemonic.empty());
        if (!c.scale) {
            EXPECT_EQ(FindUsualCurve(c.mnemonic), nullptr) << c.mnemonic;
            continue;
        }
        if (c.scale->kind == ScaleKind::Relative) continue;
        EXPECT_NE(c.scale->left, c.scale->right) << c.mnemonic;
        if (c.scale->kind == ScaleKind::Logarithmic) {
            EXPECT_GT(std::min(c.scale->left, c.scale->right), 0.0) << c.mnemonic;
        }
        EXPECT_EQ(FindUsualCurve(c.mnemonic), &c) << c.mnemonic;
    }
    EXPECT_EQ(FindUsualCurve(""), nullptr);
    EXPECT_EQ(FindUsualCurve("C07"), nullptr);
    EXPECT_EQ(FindUsualCurve("DEPT"), nullptr);                      // a term without a scale
    EXPECT_EQ(FindUsualCurve("\xC9\xEE\xB6\xC8"), nullptr);          // 深度, the same
    EXPECT_EQ(FindUsualCurve("\xD6\xD0\xD7\xD3")->mnemonic, "CNL");  // 中子 in GB2312
    EXPECT_EQ(FindUsualCurve("rhob")->mnemonic, "RHOB");             // known by mnemonic only
}

}  // namespace
}  // namespace bw
