/*
 * These tests check stopping by a signal. RequestStop records a signal, and StoppingProgress wraps
 * a progress callback so that a recorded stop ends the run at its next progress step with an
 * Error, leaving the folder as it was. RunCli with a stop already recorded starts no input and
 * ends by that signal. TearDown clears the request with 0 so that later tests run normally.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "Cli.h"
#include "Error.h"
#include "Interrupt.h"
#include "LogBuilder.h"
#include "OpenLog.h"
#include "RunConversion.h"

namespace bw::cli {
namespace {

// There are 1000 frames from depth 0 to 999 at step 1, so the run reports many percent steps
// before finishing and can be stopped midway.
test::LogSpec LongLog() {
    test::LogSpec spec;
    spec.textA = "RUN 1";
    spec.textB = "STOP WELL";
    spec.curveCount = 1;
    spec.names = {"GR"};
    spec.startDepth = 0.0f;
    spec.endDepth = 999.0f;
    spec.sampleInterval = 1.0f;
    for (int f = 0; f < 1000; ++f) spec.frames.push_back({static_cast<float>(f)});
    return spec;
}

// The names come back sorted, so a leftover temporary file would show as an extra entry.
std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class Interrupt : public ::testing::Test {
  protected:
    void TearDown() override { RequestStop(0); }
};

TEST_F(Interrupt, ARunStopsAtItsNextStepAndLeavesNoTemporaryFile) {
    test::TempDir dir;
    test::WriteFile(dir.file("w.LOG"), test::BuildLog(LongLog()));
    // The old w.txt must survive the stopped run byte for byte.
    test::WriteFile(dir.file("w.txt"), {'o', 'l', 'd'});
    OpenResult opened = OpenLogFile(dir.file("w.LOG"), UnitMode::Decimetre, '.');
    RunRequest r;
    r.outputPath = dir.file("w.txt");
    r.startText = "0";
    r.endText = "999";
    r.stepText = "1";
    r.selected = {true};
    r.selectedCount = 1;
    int lastSeen = -1;
    const ProgressFn progress = StoppingProgress([&](int percent) {
        lastSeen = percent;
        // The stop is recorded inside the callback at 40 percent; lastSeen staying 40 shows that
        // no further progress step ran.
        if (percent == 40) RequestStop(SIGINT);
    });
    try {
        RunConversion(r, opened.log, progress);
        ADD_FAILURE() << "the run was not stopped";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "interrupted; no table written");
    }
    EXPECT_EQ(lastSeen, 40);
    EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"w.LOG", "w.txt"}));
    EXPECT_EQ(test::ReadFile(dir.file("w.txt")), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

TEST_F(Interrupt, WithoutAStopTheProgressPassesThrough) {
    int seen = -1;
    StoppingProgress([&](int percent) { seen = percent; })(17);
    EXPECT_EQ(seen, 17);
    // An empty callback is allowed and does not throw when no stop is recorded.
    EXPECT_NO_THROW(StoppingProgress({})(5));
}

TEST_F(Interrupt, AStoppedBatchStartsNothingAndEndsByTheSignal) {
    // The threadsafe style runs the death statement in a fresh process, so the stop recorded there
    // never reaches this test process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::TempDir dir;
    test::WriteFile(dir.file("a.LOG"), test::BuildLog(LongLog()));
    test::WriteFile(dir.file("b.LOG"), test::BuildLog(LongLog()));
    EXPECT_EXIT(
        {
            RequestStop(SIGTERM);
            RunCli({"borewise-convert", dir.file("a.LOG"), dir.file("b.LOG")});
        },
        ::testing::KilledBySignal(SIGTERM),
        "borewise-convert: interrupted: 0 converted, 0 failed, 2 not started\n");
    // No table is created for either input.
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("b.txt")));
}

}  // namespace
}  // namespace bw::cli
