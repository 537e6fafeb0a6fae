#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Golden.h"
#include "LogBuilder.h"
#include "RunConversion.h"

namespace bw {
namespace {

using test::LogSpec;

// The documented example as a log: GR, CALI and RT every 0.125 from 1000 to 1010, of which the
// file holds only the first two frames.
LogSpec WorkedExampleLog() {
    return LogSpec{.textA = "RUN 2",
                   .textB = "DEMO WELL 3",
                   .curveCount = 3,
                   .names = {"GR", "CALI", "RT"},
                   .startDepth = 1000.0f,
                   .endDepth = 1010.0f,
                   .sampleInterval = 0.125f,
                   .frames = {{85.0625f, 8.5f, 1.0f}, {-3.14159f, 1234567.875f, 2.0f}}};
}

RunRequest WorkedExampleRequest(const std::string& outputPath) {
    RunRequest r;
    r.outputPath = outputPath;
    r.startText = "1000";
    r.endText = "1010";
    r.stepText = "0.125";
    r.mode = UnitMode::Metric;
    r.selected = {true, true, false};
    r.selectedCount = 2;
    return r;
}

TEST(RunConversion, WritesTheWholeTableAndClosesTheLog) {
    test::TempDir dir;
    test::WriteFile(dir.file("demo.LOG"), test::BuildLog(WorkedExampleLog()));
    OpenResult opened = OpenLogFile(dir.file("demo.LOG"), UnitMode::Decimetre, '.');
    std::vector<int> percents;
    const RunReport report = RunConversion(WorkedExampleRequest(dir.file("demo.txt")), opened.log,
                                           [&](int p) { percents.push_back(p); });
    const auto bytes = test::ReadFile(dir.file("demo.txt"));
    test::ExpectGolden("worked-example-fixed.txt", std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(report.rows, 2u);
    EXPECT_EQ(report.bytes, 382u);
    ASSERT_EQ(report.warnings.size(), 1u);
    EXPECT_EQ(report.warnings[0].message,
              "'" + dir.file("demo.LOG") +
                  "': frames: the file ends before the frame at depth 1000.25; the table stops "
                  "at the last whole frame");
    EXPECT_EQ(percents, (std::vector<int>{0, 1}));
    EXPECT_FALSE(opened.log.IsOpen());
}

}  // namespace
}  // namespace bw
