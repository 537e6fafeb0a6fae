/*
 * Tests how a log is opened. MakeOpenView turns a decoded header and the previous UnitMode into
 * the dialog's text and state, OpenLogBytes validates bytes held in memory, and OpenLogFile does
 * the same for a path and leaves the reader at the first frame. Refusals are thrown as Error, with
 * a message made of the quoted name, the stage ("header" or "cannot open") and the reason, with
 * numbers printed as DisplayText prints them. HandlerRules covers the Edit5 value proposed when a
 * unit radio button is selected.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <limits>

#include "Error.h"
#include "LogBuilder.h"
#include "OpenLog.h"

namespace bw {
namespace {

using test::LogSpec;

// A valid two-curve header from 1000 to 1010 in which only the sample interval varies.
LogSpec Spec(float interval) {
    return LogSpec{.textA = "A", .textB = "B", .curveCount = 2, .names = {"GR", "SP"},
                   .startDepth = 1000.0f, .endDepth = 1010.0f, .sampleInterval = interval};
}

TEST(OpenLog, Edit5AndModeFollowTheIntervalAndTheModeBefore) {
    struct Case {
        float interval;
        UnitMode before;
        const char* edit5;
        UnitMode after;
        bool radio2Enabled;
    };
    // Intervals below 1 force Metric and propose 0.125 whatever the interval; intervals of 1 or
    // more force Decimetre and enable radioButton2. Only interval 1 coming from Metric gives "1.0"
    // instead of the DisplayText form "1".
    const Case cases[] = {
        {0.125f, UnitMode::Decimetre, "0.125", UnitMode::Metric, false},
        {0.125f, UnitMode::Metric, "0.125", UnitMode::Metric, false},
        {0.5f, UnitMode::Decimetre, "0.125", UnitMode::Metric, false},
        {0.5f, UnitMode::Metric, "0.125", UnitMode::Metric, false},
        {1.0f, UnitMode::Decimetre, "1", UnitMode::Decimetre, true},
        {1.0f, UnitMode::Metric, "1.0", UnitMode::Decimetre, true},
        {2.0f, UnitMode::Decimetre, "2", UnitMode::Decimetre, true},
        {2.0f, UnitMode::Metric, "2", UnitMode::Decimetre, true},
    };
    for (const auto& c : cases) {
        const OpenView v = MakeOpenView(test::DecodeSpec(Spec(c.interval)), c.before, '.');
        EXPECT_EQ(v.Edit5, c.edit5) << c.interval;
        EXPECT_EQ(v.mode, c.after) << c.interval;
        EXPECT_EQ(v.radioButton2Enabled, c.radio2Enabled) << c.interval;
    }
}

TEST(OpenLog, ShowsDepthsInLabelsAndProposals) {
    LogSpec spec = Spec(0.125f);
    spec.startDepth = 123.45678f;
    // The ',' separator reaches every depth text: 123.45678 is cut to seven significant digits as
    // 123,4568, and 1010 prints with no fraction.
    const OpenView v = MakeOpenView(test::DecodeSpec(spec), UnitMode::Decimetre, ',');
    EXPECT_EQ(v.Label2, "起始深度：123,4568");
    EXPECT_EQ(v.Label3, "结束深度：1010");
    EXPECT_EQ(v.Label9, "采样间隔：0,125");
    EXPECT_EQ(v.Edit3, "123,4568");
    EXPECT_EQ(v.Edit4, "1010");
    EXPECT_EQ(v.curveNames, (std::vector<std::string>{"GR", "SP"}));
}

TEST(OpenLog, NegativeOrZeroCurveCountListsNoCurves) {
    for (std::int16_t count : {std::int16_t{0}, std::int16_t{-1}, std::int16_t{-32768}}) {
        LogSpec spec = Spec(1.0f);
        spec.curveCount = count;
        // A count of zero or below is opened with an empty curve list rather than refused, unlike
        // a count above 64.
        const auto result = OpenLogBytes("x.LOG", test::BuildLog(spec), UnitMode::Decimetre, '.');
        EXPECT_TRUE(result.view.curveNames.empty());
    }
}

TEST(OpenLog, OpensAFileAndLeavesItAtTheFirstFrame) {
    test::TempDir dir;
    LogSpec spec = Spec(1.0f);
    spec.frames = {{1, 2}, {3, 4}};
    test::WriteFile(dir.file("well1.LOG"), test::BuildLog(spec));
    OpenResult r = OpenLogFile(dir.file("well1.LOG"), UnitMode::Decimetre, '.');
    ASSERT_TRUE(r.log.IsOpen());
    // The reader sits just past the 512-byte header, so the first ReadFrame returns the first
    // frame's 2 × 4 bytes.
    EXPECT_TRUE(r.log.fileId.has_value());
    EXPECT_EQ(r.log.reader->Position(), 512u);
    float frame[64];
    EXPECT_EQ(r.log.reader->ReadFrame(frame), 8u);
    EXPECT_EQ(frame[1], 2.0f);
}

TEST(OpenLog, RefusesBrokenHeadersWithTheReason) {
    struct Case {
        const char* what;
        void (*edit)(LogSpec&);
        const char* message;
    };
    // Each message names the field, its value as DisplayText prints it, and the rule it breaks;
    // NaN and infinite intervals fail the positive-number rule.
    const Case cases[] = {
        {"65 curves", [](LogSpec& s) { s.curveCount = 65; },
         "'bad.LOG': header: curve count is 65, need at most 64"},
        {"zero interval", [](LogSpec& s) { s.sampleInterval = 0.0f; },
         "'bad.LOG': header: sample interval is 0, need a positive number"},
        {"negative interval", [](LogSpec& s) { s.sampleInterval = -0.5f; },
         "'bad.LOG': header: sample interval is -0.5, need a positive number"},
        {"NaN interval", [](LogSpec& s) { s.sampleInterval = std::numeric_limits<float>::quiet_NaN(); },
         "'bad.LOG': header: sample interval is NAN, need a positive number"},
        {"infinite interval", [](LogSpec& s) { s.sampleInterval = std::numeric_limits<float>::infinity(); },
         "'bad.LOG': header: sample interval is INF, need a positive number"},
        {"NaN start", [](LogSpec& s) { s.startDepth = std::numeric_limits<float>::quiet_NaN(); },
         "'bad.LOG': header: start depth is NAN, need a finite number"},
        {"infinite end", [](LogSpec& s) { s.endDepth = -std::numeric_limits<float>::infinity(); },
         "'bad.LOG': header: end depth is -INF, need a finite number"},
    };
    for (const auto& c : cases) {
        LogSpec spec = Spec(1.0f);
        c.edit(spec);
        try {
            OpenLogBytes("bad.LOG", test::BuildLog(spec), UnitMode::Decimetre, '.');
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
    }
}

TEST(OpenLog, RefusesFilesThatCannotBeOpened) {
    test::TempDir dir;
    const std::string missing = dir.file("missing.LOG");
    const std::string folder = dir.file("folder.LOG");
    ::mkdir(folder.c_str(), 0700);
    const std::string fifo = dir.file("pipe.LOG");
    ::mkfifo(fifo.c_str(), 0600);
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {missing, "'" + missing + "': cannot open: No such file or directory"},
        {folder, "'" + folder + "': cannot open: it is a folder"},
        {fifo, "'" + fifo + "': cannot open: it is not a regular file"},
    };
    for (const auto& c : cases) {
        try {
            OpenLogFile(c.path, UnitMode::Decimetre, '.');
            ADD_FAILURE() << c.path << " was accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

TEST(OpenLog, RefusesAFileCutAtAnyLengthBelow512) {
    const auto good = test::BuildLog(Spec(1.0f));
    // Every length from 0 to 511 is refused with its own byte count, and the full log is then
    // accepted.
    for (std::size_t length = 0; length < 512; ++length) {
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        try {
            OpenLogBytes("cut.LOG", cut, UnitMode::Decimetre, '.');
            ADD_FAILURE() << "length " << length << " was accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.what(), "'cut.LOG': header: file has " + std::to_string(length) +
                                    " bytes, need 512");
        }
    }
    EXPECT_NO_THROW(OpenLogBytes("cut.LOG", good, UnitMode::Decimetre, '.'));
}

TEST(OpenLog, HandlerRules) {
    // Selecting Metric proposes 0.125 only when passed true; selecting Decimetre proposes "1.0"
    // for an interval of 1 and nothing for 0 or 2.
    EXPECT_EQ(MetricSelectedEdit5(true), "0.125");
    EXPECT_EQ(MetricSelectedEdit5(false), std::nullopt);
    EXPECT_EQ(DecimetreSelectedEdit5(1.0f), "1.0");
    EXPECT_EQ(DecimetreSelectedEdit5(0.0f), std::nullopt);
    EXPECT_EQ(DecimetreSelectedEdit5(2.0f), std::nullopt);
}

}  // namespace
}  // namespace bw
