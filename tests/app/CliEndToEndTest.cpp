// Runs the built borewise-convert and compares what it writes with what the window's own
// sequence (Open's proposals, Select all, Confirm, Execute) gives for the same log.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "DemoLog.h"
#include "Golden.h"
#include "LogBuilder.h"
#include "OpenLog.h"
#include "RunConversion.h"
#include "RunProgram.h"

namespace bw {
namespace {

using test::LogSpec;
using test::ProgramResult;

// Every test runs the program named by the BOREWISE_CONVERT_PROGRAM macro.
const std::string kTool = BOREWISE_CONVERT_PROGRAM;
// The exact standard-error text of a run that converts one log with no failure, warning or note.
const std::string kSummaryOne = "borewise-convert: 1 converted, 0 failed\n";

// Relative names in args resolve inside cwd, which is each test's temporary folder.
ProgramResult Tool(const std::vector<std::string>& args, const std::string& cwd) {
    return test::RunProgram(kTool, args, cwd);
}

// Tables are compared byte for byte, CR LF line ends included.
std::string Text(const std::string& path) {
    const auto bytes = test::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// A log over [start, end] with `curves` curves whose values change from frame to frame.
LogSpec Ramp(float interval, float start = 1000.0f, float end = 1010.0f, int curves = 3) {
    LogSpec spec;
    spec.textA = "RUN 1";
    spec.textB = "RAMP WELL";
    spec.curveCount = static_cast<std::int16_t>(curves);
    // Names repeat every six curves, so a seventh curve would be GR again.
    const char* names[] = {"GR", "CALI", "RT", "DEN", "AC", "SP"};
    for (int c = 0; c < curves; ++c) spec.names.push_back(names[c % 6]);
    spec.startDepth = start;
    spec.endDepth = end;
    spec.sampleInterval = interval;
    // The span over the interval is rounded, and one is added for both ends: 1000 to 1010 by 0.125
    // gives 80 + 1 = 81 frames, and by 2 gives 5 + 1 = 6. The 0.5 keeps a quotient that float
    // division leaves just under a whole number from losing a frame.
    const int frames = static_cast<int>((end - start) / interval + 0.5f) + 1;
    for (int f = 0; f < frames; ++f) {
        std::vector<float> frame;
        for (int c = 0; c < curves; ++c) {
            // Each value is frame × 1.5 + curve × 10 + 0.25, so frame 2 of curve 1 holds 13.25;
            // values change from frame to frame and from curve to curve.
            frame.push_back(static_cast<float>(f) * 1.5f + static_cast<float>(c) * 10.0f + 0.25f);
        }
        spec.frames.push_back(frame);
    }
    return spec;
}

// What the window's controls hold when Execute is pressed.
struct WindowState {
    // The start, end and step texts as typed into the window, handed to the engine unparsed.
    std::string edit3, edit4, edit5;
    UnitMode mode = UnitMode::Decimetre;
    // One mark per curve; count is the number written on the settings line, which --count may set
    // apart from the marks.
    std::vector<bool> marks;
    std::int16_t count = 0;
    bool tab = false;
    bool concise = false;
};

// The window after start-up, Open, Select all and Confirm: the proposals untouched.
WindowState Proposals(const std::string& path) {
    // Marks every curve and counts them all, as Select all and Confirm leave the window.
    const OpenResult opened = OpenLogFile(path, UnitMode::Decimetre, '.');
    const auto n = opened.view.curveNames.size();
    return WindowState{opened.view.Edit3, opened.view.Edit4,          opened.view.Edit5,
                       opened.view.mode,  std::vector<bool>(n, true), static_cast<std::int16_t>(n)};
}

// The table the window's Execute writes for `path` with `state`.
std::string WindowTable(const std::string& path, const WindowState& state) {
    // A fresh open for each call gives the engine a reader at the first frame. The texts go in
    // unparsed, so clamping and raising happen as on Execute. The bytes returned are the reference
    // that every table the tool writes is compared with.
    OpenResult opened = OpenLogFile(path, UnitMode::Decimetre, '.');
    RunRequest r;
    r.startText = state.edit3;
    r.endText = state.edit4;
    r.stepText = state.edit5;
    r.mode = state.mode;
    r.tabMode = state.tab;
    r.conciseMode = state.concise;
    r.selected = state.marks;
    r.selectedCount = state.count;
    return ConvertToMemory(r, opened.log).bytes;
}

// number counts from 1; past the last line it gives an empty string, so a short table fails the
// comparison instead of indexing outside the lines.
std::string Line(const std::string& table, int number) {
    const auto lines = test::Lines(table);
    return number <= static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(number - 1)]
                                                    : "";
}

class CliEndToEnd : public ::testing::Test {
  protected:
    // Returns the full path for the window's side, while tests give the tool the bare name, which
    // resolves because the tool runs in dir.
    std::string Put(const std::string& name, const LogSpec& spec) {
        test::WriteFile(dir.file(name), test::BuildLog(spec));
        return dir.file(name);
    }
    ProgramResult Run(const std::vector<std::string>& args) { return Tool(args, dir.path()); }
    // A new temporary folder for each test, as gtest builds a fresh fixture for every TEST_F.
    test::TempDir dir;
};

TEST_F(CliEndToEnd, DefaultsGiveTheWindowsTableForTheProposals) {
    struct Case {
        float interval;
        const char* settingsLine;
        std::size_t rows;
    };
    const Case cases[] = {
        {0.125f, "1000.000,1010.000,0.125,3\r\n", 81},  // metric mode, Edit5 0.125
        // The same proposal below 1: a step finer than the frames still gives every depth.
        {0.5f, "1000.000,1010.000,0.125,3\r\n", 81},
        {1.0f, "1000.000,1010.000,1.000,3\r\n", 11},  // decimetre mode, Edit5 1
        {2.0f, "1000.000,1010.000,2.000,3\r\n", 6},   // decimetre mode, Edit5 2
    };
    for (const auto& c : cases) {
        // The same name in every case, so each run replaces the well.txt of the case before.
        const std::string log = Put("well.LOG", Ramp(c.interval));
        const ProgramResult r = Run({"well.LOG"});
        EXPECT_EQ(r.exitCode, 0) << c.interval;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, kSummaryOne);
        const std::string table = Text(dir.file("well.txt"));
        EXPECT_EQ(table, WindowTable(log, Proposals(log))) << c.interval;
        EXPECT_EQ(Line(table, 3), c.settingsLine) << c.interval;
        EXPECT_EQ(test::Lines(table).size(), 12u + c.rows) << c.interval;
    }
}

TEST_F(CliEndToEnd, WorkedExampleMatchesTheGoldenTables) {
    // Only two frames: the log ends early, which is a warning and not a failure.
    const LogSpec spec = test::WorkedExampleLog();
    Put("example.LOG", spec);
    struct Case {
        std::vector<std::string> flags;
        const char* golden;
    };
    const Case cases[] = {
        {{}, "worked-example-fixed.txt"},
        {{"--tab"}, "worked-example-tab.txt"},
        {{"--concise"}, "worked-example-fixed-concise.txt"},
        {{"--tab", "--concise"}, "worked-example-tab-concise.txt"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.flags;
        // The same selection for every case, placed after the format flags and before the input.
        args.insert(args.end(), {"--curves", "GR,CALI", "example.LOG"});
        const ProgramResult r = Run(args);
        EXPECT_EQ(r.exitCode, 0) << c.golden;
        EXPECT_EQ(r.err,
                  "borewise-convert: warning: 'example.LOG': frames: the file ends before the "
                  "frame at depth 1000.25; the table stops at the last whole frame\n" +
                      kSummaryOne);
        // Compares with the stored file named by the case; example.txt is the default table name
        // for example.LOG.
        test::ExpectGolden(c.golden, Text(dir.file("example.txt")));
    }
}

TEST_F(CliEndToEnd, SettingOptionsActAsTypedIntoTheWindow) {
    // A decimetre log (interval 1) and a fine metric one (interval 0.5).
    const std::string dm = Put("dm.LOG", Ramp(1.0f, 1000.0f, 1100.0f));
    const std::string fine = Put("fine.LOG", Ramp(0.5f, 200.0f, 230.0f));
    // Each case pairs the tool's words with the change to the window that should give the same
    // bytes, and with the settings line that table must carry.
    struct Case {
        std::vector<std::string> args;
        std::string log;
        std::function<void(WindowState&)> change;  // from the proposals
        const char* settingsLine;
    };
    const Case cases[] = {
        {{"--start", "1020", "--end", "1050", "--step", "0.5"},
         dm,
         [](WindowState& w) {
             // Nothing is clamped here: 1020 to 1050 lies inside the dm log's 1000 to 1100.
             w.edit3 = "1020";
             w.edit4 = "1050";
             w.edit5 = "0.5";
         },
         "1020.000,1050.000,0.500,3\r\n"},
        // Blanks and the exponent form pass as typed.
        {{"--start= 1001 ", "--end", "1.05e3"},
         dm,
         [](WindowState& w) {
             // The texts keep their blanks and exponent form; the engine parses them, so 1.05e3
             // ends as 1050.000.
             w.edit3 = " 1001 ";
             w.edit4 = "1.05e3";
         },
         "1001.000,1050.000,1.000,3\r\n"},
        // Out-of-range texts are clamped and raised as the window does.
        {{"--start", "900", "--end", "5000", "--step", "0"},
         dm,
         [](WindowState& w) {
             // 900 is raised to the log's start 1000, 5000 is cut to its end 1100, and step 0 is
             // raised to 0.125, as the settings line shows.
             w.edit3 = "900";
             w.edit4 = "5000";
             w.edit5 = "0";
         },
         "1000.000,1100.000,0.125,3\r\n"},
        // Metric mode on a decimetre log: Edit5 becomes 0.125 and depths are in metres.
        {{"--metric"},
         dm,
         [](WindowState& w) {
             // Metric mode shows depths in metres, so the dm log's 1000 to 1100 becomes 100.000 to
             // 110.000, right-aligned in the same width.
             w.mode = UnitMode::Metric;
             w.edit5 = "0.125";
         },
         " 100.000, 110.000,0.125,3\r\n"},
        {{"--metric", "--step", "1.0"},
         dm,
         [](WindowState& w) {
             w.mode = UnitMode::Metric;
             w.edit5 = "1.0";
         },
         " 100.000, 110.000,1.000,3\r\n"},
        {{"--decimetre"}, dm, [](WindowState&) {}, "1000.000,1100.000,1.000,3\r\n"},
        // The window offers no decimetre mode below interval 1; the tool accepts it and the
        // table is the same as in metric mode.
        {{"--decimetre"}, fine, [](WindowState&) {}, " 200.000, 230.000,0.125,3\r\n"},
        {{"--count", "7"},
         dm,
         [](WindowState& w) { w.count = 7; },
         "1000.000,1100.000,1.000,7\r\n"},
        {{"--count=-1"},
         dm,
         [](WindowState& w) { w.count = -1; },
         "1000.000,1100.000,1.000,-1\r\n"},
        {{"--curves", "RT,GR"},
         dm,
         [](WindowState& w) {
             // Marks follow log order whatever the typed order: RT is curve 2 and GR is curve 0.
             w.marks = {true, false, true};
             w.count = 2;
         },
         "1000.000,1100.000,1.000,2\r\n"},
        {{"--curve-indexes", "1"},
         dm,
         [](WindowState& w) {
             // --curve-indexes counts from 0, so 1 picks CALI.
             w.marks = {false, true, false};
             w.count = 1;
         },
         "1000.000,1100.000,1.000,1\r\n"},
        {{"--curve-indexes="},
         dm,
         [](WindowState& w) {
             // An empty list selects no curve, and the count written is 0.
             w.marks = {false, false, false};
             w.count = 0;
         },
         "1000.000,1100.000,1.000,0\r\n"},
        {{"--curves", "CALI", "--curve-indexes", "0", "--count", "5"},
         dm,
         [](WindowState& w) {
             // Names and indexes add up: CALI is curve 1 and index 0 is GR. --count 5 is written
             // even though only two curves are marked.
             w.marks = {true, true, false};
             w.count = 5;
         },
         "1000.000,1100.000,1.000,5\r\n"},
        {{"--tab", "--concise"},
         fine,
         [](WindowState& w) {
             w.tab = true;
             w.concise = true;
         },
         " 200.000, 230.000,0.125,3\r\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // Every case writes out.txt, which the next case replaces.
        args.insert(args.end(), {"-o", "out.txt", c.log});
        const ProgramResult r = Run(args);
        // Visible gives a printable form of the first word for failure messages.
        const std::string what = test::Visible(args.front());
        // Stops the test rather than compare an out.txt left by an earlier case.
        ASSERT_EQ(r.exitCode, 0) << what << r.err;
        WindowState window = Proposals(c.log);
        // The window starts from Open's proposals, and only the case's change is applied.
        c.change(window);
        const std::string table = Text(dir.file("out.txt"));
        EXPECT_EQ(table, WindowTable(c.log, window)) << what;
        EXPECT_EQ(Line(table, 3), c.settingsLine) << what;
    }
}

TEST_F(CliEndToEnd, OutputGoesWhereTheOptionsSay) {
    const std::string log = Put("w1.ZH", Ramp(0.125f));
    const std::string table = WindowTable(log, Proposals(log));
    std::filesystem::create_directory(dir.file("tables"));

    // -o names the file itself; no table appears beside the input.
    ProgramResult r = Run({"-o", "tables/chosen.dat", "w1.ZH"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Text(dir.file("tables/chosen.dat")), table);
    EXPECT_FALSE(Exists(dir.file("w1.txt")));

    // -d keeps the input's stem with the .txt extension.
    r = Run({"-d", "tables", "w1.ZH"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Text(dir.file("tables/w1.txt")), table);
    EXPECT_FALSE(Exists(dir.file("w1.txt")));

    // A missing -d folder is a usage error, exit status 2, followed by the help hint.
    r = Run({"-d", "nowhere", "w1.ZH"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err,
              "borewise-convert: -d/--output-dir: 'nowhere': No such file or directory\n"
              "Try 'borewise-convert --help' for more information.\n");

    // An existing table is replaced as a whole.
    test::WriteFile(dir.file("w1.txt"), std::vector<std::uint8_t>(100000, 'x'));
    // The old file of 100000 bytes is longer than the table, so any byte left over from it would
    // show in the comparison.
    r = Run({"w1.ZH"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Text(dir.file("w1.txt")), table);
}

TEST_F(CliEndToEnd, BatchGoesOnPastAFailedFile) {
    for (const char* name : {"a.LOG", "b.LOG", "d.LOG"}) Put(name, Ramp(1.0f));
    // 300 zero bytes, fewer than the 512 a header needs, so this log fails at its header.
    test::WriteFile(dir.file("c.LOG"), std::vector<std::uint8_t>(300, 0));
    // With one job or three, the errors come in input order and the other three logs still
    // convert.
    for (const char* jobs : {"1", "3"}) {
        // Removes the last round's tables, so each round has to write them again.
        for (const char* name : {"a.txt", "b.txt", "d.txt"})
            std::filesystem::remove(dir.file(name));
        const ProgramResult r =
            Run({"-j", jobs, "a.LOG", "b.LOG", "c.LOG", "missing.LOG", "d.LOG"});
        // Exit status 1 when any input failed.
        EXPECT_EQ(r.exitCode, 1) << jobs;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  "borewise-convert: error: 'c.LOG': header: file has 300 bytes, need 512\n"
                  "borewise-convert: error: 'missing.LOG': cannot open: No such file or directory\n"
                  "borewise-convert: 3 converted, 2 failed\n")
            << jobs;
        for (const char* name : {"a", "b", "d"}) {
            const std::string log = dir.file(std::string(name) + ".LOG");
            EXPECT_EQ(Text(dir.file(std::string(name) + ".txt")), WindowTable(log, Proposals(log)));
        }
        EXPECT_FALSE(Exists(dir.file("c.txt")));
    }
    // Quiet: no summary, but every failure is still reported.
    const ProgramResult r = Run({"-q", "a.LOG", "c.LOG"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "borewise-convert: error: 'c.LOG': header: file has 300 bytes, need 512\n");
}

TEST_F(CliEndToEnd, ThreadsLeftOverByTheFilesFormatTheirRowsToTheSameBytes) {
    // 8001 rows of 3 curves: two blocks, so that a second thread takes part.
    Put("a.LOG", Ramp(0.125f, 1000.0f, 2000.0f));
    // 1000 to 1500 by 0.125 with six curves gives 4001 frames.
    Put("b.LOG", Ramp(0.125f, 1000.0f, 1500.0f, 6));
    const std::string a = WindowTable(dir.file("a.LOG"), Proposals(dir.file("a.LOG")));
    const std::string b = WindowTable(dir.file("b.LOG"), Proposals(dir.file("b.LOG")));
    // One, two and four jobs must give the same bytes, whether the jobs work on one log or on a
    // log each.
    for (const char* jobs : {"1", "2", "4"}) {
        const ProgramResult one = Run({"-j", jobs, "-o", "one.txt", "a.LOG"});
        EXPECT_EQ(one.exitCode, 0) << jobs;
        EXPECT_EQ(one.err, kSummaryOne) << jobs;
        // EXPECT_TRUE on == prints only the job count on failure, not two tables of thousands of
        // lines.
        EXPECT_TRUE(Text(dir.file("one.txt")) == a) << "-j " << jobs;
        const ProgramResult two = Run({"-j", jobs, "a.LOG", "b.LOG"});
        EXPECT_EQ(two.exitCode, 0) << jobs;
        EXPECT_EQ(two.err, "borewise-convert: 2 converted, 0 failed\n") << jobs;
        EXPECT_TRUE(Text(dir.file("a.txt")) == a) << "-j " << jobs;
        EXPECT_TRUE(Text(dir.file("b.txt")) == b) << "-j " << jobs;
    }
}

TEST_F(CliEndToEnd, InputsSharingATableAreRefusedBeforeAnythingIsWritten) {
    Put("well1.LOG", Ramp(1.0f));
    // well1.ZH has the same stem as well1.LOG, so both would write well1.txt.
    Put("well1.ZH", Ramp(2.0f));
    Put("well2.LOG", Ramp(1.0f));
    // An existing well1.txt that must stay untouched, because both logs that claim it are refused.
    test::WriteFile(dir.file("well1.txt"), {'k', 'e', 'e', 'p'});
    const ProgramResult r = Run({"well1.LOG", "well2.LOG", "well1.ZH"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "borewise-convert: error: 'well1.LOG': not converted: its table 'well1.txt' is also "
              "the table of 'well1.ZH'; convert them into different folders with -d/--output-dir\n"
              "borewise-convert: error: 'well1.ZH': not converted: its table 'well1.txt' is also "
              "the table of 'well1.LOG'; convert them into different folders with -d/--output-dir\n"
              "borewise-convert: 1 converted, 2 failed\n");
    EXPECT_EQ(Text(dir.file("well1.txt")), "keep");
    // well2.LOG shares its table with no other input, so it still converts.
    EXPECT_TRUE(Exists(dir.file("well2.txt")));
}

TEST_F(CliEndToEnd, ATableThatWouldOverwriteAnInputIsRefused) {
    Put("log.txt", Ramp(1.0f));
    const std::string before = Text(dir.file("log.txt"));
    // The default table of log.txt is log.txt itself.
    ProgramResult r = Run({"log.txt"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "borewise-convert: error: 'log.txt': not converted: its table 'log.txt' would "
              "overwrite the INPUT itself\n"
              "borewise-convert: 0 converted, 1 failed\n");
    // A path spelled differently but naming the same file is refused as well, and the input stays
    // as it was.
    r = Run({"-o", "./log.txt", "log.txt"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Text(dir.file("log.txt")), before);
}

TEST_F(CliEndToEnd, ExitStatuses) {
    Put("good.LOG", Ramp(1.0f));
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // 0 when everything is written. 1 when a log fails, including curve options the log cannot
    // meet, such as index 3 of a three-curve log. 2 for words the tool refuses: no input, an
    // unknown option, a step that is not a number, or -o with two inputs.
    const Case cases[] = {
        {{"good.LOG"}, 0},
        {{"--info", "good.LOG"}, 0},
        {{"--help"}, 0},
        {{"--version"}, 0},
        {{"missing.LOG"}, 1},
        {{"--info", "missing.LOG"}, 1},
        {{"--curves", "XX", "good.LOG"}, 1},
        {{"--curve-indexes", "3", "good.LOG"}, 1},
        {{}, 2},
        {{"--bogus", "good.LOG"}, 2},
        {{"--step", "fast", "good.LOG"}, 2},
        {{"-o", "x.txt", "good.LOG", "good.LOG"}, 2},
    };
    for (const auto& c : cases) {
        const ProgramResult r = Run(c.args);
        // Names the first word, or nothing when there are none, and shows what the tool printed.
        EXPECT_EQ(r.exitCode, c.status) << (c.args.empty() ? "" : c.args.front()) << "\n" << r.err;
    }
}

TEST_F(CliEndToEnd, HelpAndVersionGoToStandardOutput) {
    ProgramResult r = Run({"--version"});
    EXPECT_EQ(r.out, std::string("borewise-convert ") + BOREWISE_VERSION +
                         "\nCopyright (C) 2026 The Borewise authors\n"
                         "License Apache-2.0: Apache License, Version 2.0 "
                         "<https://www.apache.org/licenses/LICENSE-2.0>\n"
                         "This is free software: you are free to change and redistribute it.\n"
                         "There is NO WARRANTY, to the extent permitted by law.\n");
    EXPECT_EQ(r.err, "");
    r = Run({"-h"});
    // rfind at position 0 checks that the output starts with the usage line.
    EXPECT_EQ(r.out.rfind("Usage: borewise-convert [OPTIONS] INPUT...\n", 0), 0u);
    EXPECT_EQ(r.err, "");
    // A missing value goes to standard error with the help hint, and nothing goes to standard
    // output.
    r = Run({"--start"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "borewise-convert: option '--start' needs a value\n"
              "Try 'borewise-convert --help' for more information.\n");
}

TEST_F(CliEndToEnd, OutputThatCannotBeWrittenIsAFailure) {
    Put("good.LOG", Ramp(1.0f));
    // Each option that prints to standard output runs with that output on /dev/full, where writes
    // fail with ENOSPC; the tool must notice and exit 1 with the system's reason.
    for (const char* option : {"--info", "--help", "--version"}) {
        const ProgramResult r =
            test::RunProgram(kTool, {option, "good.LOG"}, dir.path(), "/dev/full");
        EXPECT_EQ(r.exitCode, 1) << option;
        EXPECT_EQ(r.err,
                  "borewise-convert: error: cannot write to standard output: No space left on "
                  "device\n")
            << option;
    }
}

TEST_F(CliEndToEnd, CurveOptionsFailOnlyTheLogWithoutThoseCurves) {
    Put("a.LOG", Ramp(1.0f, 1000.0f, 1010.0f, 3));
    // b.LOG has six curves, so AC is its curve 4; a.LOG stops at RT.
    Put("b.LOG", Ramp(1.0f, 1000.0f, 1010.0f, 6));
    const ProgramResult r = Run({"--curves", "AC", "a.LOG", "b.LOG"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "borewise-convert: error: 'a.LOG': --curves: no curve is named 'AC'; the log has "
              "'GR', 'CALI', 'RT'\n"
              "borewise-convert: 1 converted, 1 failed\n");
    // The log without AC gets no table, while b.LOG's table is written.
    EXPECT_FALSE(Exists(dir.file("a.txt")));
    EXPECT_EQ(Line(Text(dir.file("b.txt")), 4), "  AC\r\n");
}

// A log named in GB2312, with a name that does not decode and an empty one.
LogSpec Gb2312Log() {
    // 1000 to 1001 by 0.125 gives 9 frames of 4 curves.
    LogSpec spec = Ramp(0.125f, 1000.0f, 1001.0f, 4);
    spec.textA = "\xB2\xE2\xBE\xAE RUN 1";  // "测井 RUN 1"
    spec.textB = "WELL 7";
    // One name that does not decode and one empty name, which --info shows escaped and with the
    // mnemonics C02 and C03.
    spec.names = {"GR", "\xC9\xEE\xB6\xC8", "\xFF\x01", ""};  // "深度"
    return spec;
}

TEST_F(CliEndToEnd, AdjustedSettingsGiveNotesEvenWhenQuiet) {
    // Interval 0.5 over 1000 to 1010.
    Put("w.ZH", Ramp(0.5f));
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string note = "borewise-convert: note: 'w.ZH': ";
    const Case cases[] = {
        {{"--step", "0.1"}, note + "--step 0.1 is below the table's minimum; using 0.125\n"},
        {{"--start", "900", "--end", "2000"},
         note + "--start 900 is before the log's start; using 1000\n" + note +
             "--end 2000 is beyond the log's end; using 1010\n"},
        {{"--start", "1005", "--end", "1002"},
         note + "--end 1002 is not after the start; using the log's end 1010\n"},
        // The exports take any step above zero; their clamps are noted alike.
        {{"--format", "csv", "--step", "0.05", "--end", "1020"},
         note + "--end 1020 is beyond the log's end; using 1010\n"},
        // Open's own proposals are never noted, and settings taken as typed give no note.
        {{}, ""},
        {{"--step", "0.25", "--start", "1001"}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-q", "w.ZH"};
        // The case's words go before -q and the input.
        args.insert(args.begin(), c.args.begin(), c.args.end());
        const ProgramResult r = Run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // The whole of standard error is compared, so an empty string means no note at all.
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(CliEndToEnd, InfoFlagsADefaultStepThatDoesNotDivideTheInterval) {
    struct Case {
        float interval;
        bool flagged;
    };
    // The default step 0.125 divides 0.5 four times and 0.125 once, but not 0.2, 0.1524 or 0.1.
    // For interval 2 the default step is 2 itself, as plain.LOG's --info output shows, so no note
    // appears.
    for (const Case c : {Case{0.5f, false}, Case{0.125f, false}, Case{0.2f, true},
                         Case{0.1524f, true}, Case{0.1f, true}, Case{2.0f, false}}) {
        // The same file in every case, rebuilt with the new interval over 1000 to 1001.
        Put("w.ZH", Ramp(c.interval, 1000.0f, 1001.0f));
        const ProgramResult r = Run({"--info", "w.ZH"});
        EXPECT_EQ(r.exitCode, 0);
        const std::string line = "note: the default step 0.125 does not divide the sample interval " +
                                 ShortestText(c.interval) +
                                 ", so the table's values are interpolated between frames; "
                                 "--format las or csv writes every frame as it is\n";
        EXPECT_EQ(r.out.find(line) != std::string::npos, c.flagged) << c.interval << r.out;
        // No other note may appear either.
        EXPECT_EQ(r.out.find("note:") != std::string::npos, c.flagged) << c.interval;
    }
}

TEST_F(CliEndToEnd, InfoShowsTheHeaderDecodedAndConvertsNothing) {
    Put("gb.LOG", Gb2312Log());
    Put("plain.LOG", Ramp(2.0f));
    // The missing log fails and makes the exit status 1, while the logs on either side of it are
    // still shown.
    const ProgramResult r = Run({"--info", "gb.LOG", "nothing.LOG", "plain.LOG"});
    EXPECT_EQ(r.exitCode, 1);
    // file-size is the 512-byte header plus the frames: 9 frames × 4 curves × 4 bytes = 144,
    // giving 656; plain.LOG has 6 × 3 × 4 = 72, giving 584. A blank line separates the logs.
    EXPECT_EQ(r.out,
              "path: gb.LOG\n"
              "text-a: 测井 RUN 1\n"
              "text-b: WELL 7\n"
              "start-depth: 1000\n"
              "end-depth: 1001\n"
              "sample-interval: 0.125\n"
              "curve-count: 4\n"
              "file-size: 656\n"
              "frames: 9\n"
              "default-mode: metric\n"
              "default-start: 1000\n"
              "default-end: 1001\n"
              "default-step: 0.125\n"
              "rows: 9\n"
              "curve 0: GR (GR)\n"
              "curve 1: 深度 (DEPT_2)\n"
              "curve 2: \\xFF\\x01 (C02)\n"
              "curve 3:  (C03)\n"
              "\n"
              "path: plain.LOG\n"
              "text-a: RUN 1\n"
              "text-b: RAMP WELL\n"
              "start-depth: 1000\n"
              "end-depth: 1010\n"
              "sample-interval: 2\n"
              "curve-count: 3\n"
              "file-size: 584\n"
              "frames: 6\n"
              "default-mode: decimetre\n"
              "default-start: 1000\n"
              "default-end: 1010\n"
              "default-step: 2\n"
              "rows: 6\n"
              "curve 0: GR (GR)\n"
              "curve 1: CALI (CALI)\n"
              "curve 2: RT (RT)\n");
    EXPECT_EQ(r.err,
              "borewise-convert: error: 'nothing.LOG': cannot open: No such file or directory\n");
    // --info writes no table.
    EXPECT_FALSE(Exists(dir.file("gb.txt")));
    EXPECT_FALSE(Exists(dir.file("plain.txt")));
}

TEST_F(CliEndToEnd, InfoShowsAPathAsItsOwnUtf8Bytes) {
    // A path is UTF-8 on this system, unlike the header's GB18030 texts: a Chinese file name
    // shows as it is, and bytes that are not UTF-8 (a GB2312 name copied from elsewhere) or a
    // control character show as escapes, never decoded as something they may not be.
    struct Case {
        std::string name, plain, json;
    };
    // Each case gives the file name, its line in plain --info and its value in --info --json.
    // Bytes that are not UTF-8 become \x escapes, whose backslash JSON escapes again, and a
    // newline is \x0A in the plain form but \n in JSON.
    const Case cases[] = {
        {"井 1.LOG", "井 1.LOG", "井 1.LOG"},
        {"\xBE\xAE.LOG", "\\xBE\\xAE.LOG", "\\\\xBE\\\\xAE.LOG"},
        {"a\nb.LOG", "a\\x0Ab.LOG", "a\\nb.LOG"},
    };
    for (const Case& c : cases) {
        Put(c.name, Ramp(2.0f));
        ProgramResult r = Run({"--info", c.name});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // The first line, newline included, is the path.
        EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "path: " + c.plain + "\n");
        r = Run({"--info", "--json", c.name});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // The JSON up to its first comma is the path key, since none of these names holds a comma.
        EXPECT_EQ(r.out.substr(0, r.out.find(',')), "{\"path\":\"" + c.json + "\"");
    }
}

TEST_F(CliEndToEnd, CurveNamesTypedInUtf8FindGb2312Names) {
    const std::string log = Put("gb.LOG", Gb2312Log());
    struct Case {
        const char* typed;
        std::vector<bool> marks;
    };
    const Case cases[] = {
        {"深度", {false, true, false, false}},
        {"\xC9\xEE\xB6\xC8", {false, true, false, false}},  // the raw bytes work as well
        {"\\xFF\\x01,GR", {true, false, true, false}},      // as --info shows it
    };
    for (const auto& c : cases) {
        const ProgramResult r = Run({"--curves", c.typed, "gb.LOG"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        WindowState window = Proposals(log);
        window.marks = c.marks;
        // Without --count the tool writes the number of marked curves.
        window.count = static_cast<std::int16_t>(std::count(c.marks.begin(), c.marks.end(), true));
        const std::string table = Text(dir.file("gb.txt"));
        EXPECT_EQ(table, WindowTable(log, window)) << c.typed;
    }
    // The table keeps the raw GB2312 bytes of the name.
    Run({"--curves", "深度", "gb.LOG"});
    EXPECT_EQ(Line(Text(dir.file("gb.txt")), 4), "\xC9\xEE\xB6\xC8\r\n");
}

// A batch ended by SIGTERM (Ctrl-C's SIGINT takes the same path) keeps only whole tables and no
// temporary file, reports what it did, and ends by the signal. Should the batch finish before
// the signal lands, the same files must be there and the exit status is 0.
TEST_F(CliEndToEnd, TerminatedBatchKeepsOnlyWholeTablesAndEndsByTheSignal) {
    // One job converts the logs in order, so w0.txt is the first table written.
    std::vector<std::string> args{"-j", "1"};
    for (int i = 0; i < 8; ++i) {
        demo::DemoLogSpec spec;
        spec.curves = 4;
        // Eight logs of 40000 frames of 4 curves each; a different seed for each log gives
        // different data.
        spec.frames = 40000;
        spec.seed = static_cast<std::uint64_t>(i + 1);
        const std::string name = "w" + std::to_string(i) + ".ZH";
        demo::WriteDemoLog(spec, dir.file(name));
        args.push_back(name);
    }
    // Starts the tool and returns without waiting, so the test can signal it.
    test::RunningProgram running = test::StartProgram(kTool, args, dir.path());
    // Wait for the first table; the generous limit only keeps a fault from hanging the test.
    for (int i = 0; i < 60000 && !Exists(dir.file("w0.txt")); ++i) ::usleep(1000);
    ::kill(running.pid, SIGTERM);
    const ProgramResult r = test::WaitProgram(running);

    // An exit status of 128 + SIGTERM counts as ended by the signal and must come with the
    // interrupted line; any other status must be 0, from a batch that finished.
    if (r.exitCode == 128 + SIGTERM) {
        EXPECT_NE(r.err.find("borewise-convert: interrupted: "), std::string::npos) << r.err;
    } else {
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    // Every file left must be whole: no .tmp file may remain, and each .txt must be byte for byte
    // the table of its .ZH log, so a cut table would fail.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_NE(name.substr(name.size() - 4), ".tmp") << name;
        if (name.substr(name.size() - 4) != ".txt") continue;
        // The table's stem with .ZH names its log.
        const std::string log = dir.file(name.substr(0, name.size() - 4) + ".ZH");
        EXPECT_EQ(Text(entry.path().string()), WindowTable(log, Proposals(log))) << name;
    }
}

TEST_F(CliEndToEnd, TheDemoLogConvertsAsTheRunScriptDoes) {
    // The root of the source tree comes from the environment, and the test fails at once without
    // it.
    const char* root = std::getenv("BOREWISE_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const std::string demo = std::string(root) + "/examples/demo.ZH";
    std::filesystem::create_directory(dir.file("out"));
    const ProgramResult r = Run({"-o", "out/demo.txt", demo});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, kSummaryOne);
    EXPECT_EQ(Text(dir.file("out/demo.txt")), WindowTable(demo, Proposals(demo)));
}

TEST_F(CliEndToEnd, DemoGeneratorWritesTheLogItDescribes) {
    const ProgramResult r = test::RunProgram(MAKE_DEMO_LOG_PROGRAM,
                                             {"-o", "g.ZH", "--curves", "12", "--interval", "0.5",
                                              "--start", "300", "--end", "310", "--seed", "7"},
                                             dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // 300 to 310 by 0.5 is 20 steps, so 21 frames.
    EXPECT_EQ(r.out, "make_demo_log: wrote 'g.ZH': 12 curves, 21 frames, 300 to 310 by 0.5\n");
    demo::DemoLogSpec spec;
    spec.curves = 12;
    spec.interval = 0.5f;
    spec.startDepth = 300.0f;
    spec.endDepth = 310.0f;
    spec.seed = 7;
    // The program's file must equal MakeDemoLog for the same settings, byte for byte.
    EXPECT_EQ(test::ReadFile(dir.file("g.ZH")), demo::MakeDemoLog(spec));

    const ProgramResult bad =
        test::RunProgram(MAKE_DEMO_LOG_PROGRAM, {"--curves", "many"}, dir.path());
    // A count that is not a number is a usage error, status 2.
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.err,
              "make_demo_log: option '--curves': 'many' is not a valid number\n"
              "Try 'make_demo_log --help' for more information.\n");
}

// --- Conveniences for scripts and batches: --info --json, --strict, --no-clobber, -v ---

// A log whose header promises frames to 1010 that the file does not hold, and that ends inside
// a frame: a conversion warns, --info names both problems.
std::vector<std::uint8_t> CutShortLog() {
    LogSpec spec = Ramp(1.0f);
    // Keeps 6 of the 11 frames that the header's 1000 to 1010 by 1 promises.
    spec.frames.resize(6);
    std::vector<std::uint8_t> bytes = test::BuildLog(spec);
    // Three more bytes, fewer than one frame of 3 curves × 4 bytes = 12, so the file size is 512 +
    // 6 × 12 + 3 = 587.
    bytes.insert(bytes.end(), {1, 2, 3});
    return bytes;
}

TEST_F(CliEndToEnd, InfoJsonIsThePlainInfoAsOneObjectPerLine) {
    Put("gb.LOG", Gb2312Log());
    test::WriteFile(dir.file("cut.LOG"), CutShortLog());
    // One object per line for each log opened; the missing log only writes its error.
    ProgramResult r = Run({"--info", "--json", "gb.LOG", "nothing.LOG", "cut.LOG"});
    EXPECT_EQ(r.exitCode, 1);
    // raw is each name's stored bytes in hexadecimal, and problems is empty for gb.LOG.
    EXPECT_EQ(r.out,
              R"({"path":"gb.LOG","text-a":"测井 RUN 1","text-b":"WELL 7","start-depth":1000,)"
              R"("end-depth":1001,"sample-interval":0.125,"curve-count":4,"file-size":656,)"
              R"("frames":9,"default-mode":"metric","default-start":1000,"default-end":1001,)"
              R"("default-step":0.125,"rows":9,"curves":[)"
              R"({"index":0,"name":"GR","raw":"4752","mnemonic":"GR"},)"
              R"({"index":1,"name":"深度","raw":"c9eeb6c8","mnemonic":"DEPT_2"},)"
              R"({"index":2,"name":"\\xFF\\x01","raw":"ff01","mnemonic":"C02"},)"
              R"({"index":3,"name":"","raw":"","mnemonic":"C03"}],)"
              R"("problems":[]})"
              "\n"
              R"({"path":"cut.LOG","text-a":"RUN 1","text-b":"RAMP WELL","start-depth":1000,)"
              R"("end-depth":1010,"sample-interval":1,"curve-count":3,"file-size":587,)"
              R"("frames":6,"default-mode":"decimetre","default-start":1000,"default-end":1010,)"
              R"("default-step":1,"rows":6,"curves":[{"index":0,"name":"GR","raw":"4752","mnemonic":"GR"},)"
              R"({"index":1,"name":"CALI","raw":"43414c49","mnemonic":"CALI"},)"
              R"({"index":2,"name":"RT","raw":"5254","mnemonic":"RT"}],)"
              R"("problems":["frames: the file ends inside a frame: its last 3 bytes are less )"
              R"(than a frame of 12 bytes and are not read","frames: the header's depths 1000 )"
              R"(to 1010 by 1 call for 11 frames; the file has 6"]})"
              "\n");
    EXPECT_EQ(r.err,
              "borewise-convert: error: 'nothing.LOG': cannot open: No such file or directory\n");
    // The plain form says the same.
    r = Run({"--info", "cut.LOG"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("curve 2: RT (RT)\n"
                         "problem: frames: the file ends inside a frame: its last 3 bytes are "
                         "less than a frame of 12 bytes and are not read\n"
                         "problem: frames: the header's depths 1000 to 1010 by 1 call for 11 "
                         "frames; the file has 6\n"),
              std::string::npos)
        << r.out;
    // --json without --info is refused as a usage error.
    EXPECT_EQ(Run({"--json", "gb.LOG"}).exitCode, 2);
}

TEST_F(CliEndToEnd, StrictFailsAFileWithAWarningAndKeepsItsTable) {
    test::WriteFile(dir.file("cut.LOG"), CutShortLog());
    Put("good.LOG", Ramp(1.0f));
    const std::string warning =
        "frames: the file ends before the frame at depth 1006; the table stops at the last "
        "whole frame";
    ProgramResult r = Run({"-j", "1", "cut.LOG", "good.LOG"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "borewise-convert: warning: 'cut.LOG': " + warning +
                         "\nborewise-convert: 2 converted, 0 failed\n");
    const std::string before = Text(dir.file("cut.txt"));

    r = Run({"--strict", "-j", "1", "cut.LOG", "good.LOG"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "borewise-convert: error: 'cut.LOG': no table written, since warnings count as "
              "errors: " +
                  warning + "\nborewise-convert: 1 converted, 1 failed\n");
    // A failed file writes nothing, so the table from the run before stays.
    EXPECT_EQ(Text(dir.file("cut.txt")), before);  // the earlier table stays as it was
    std::filesystem::remove(dir.file("cut.txt"));
    EXPECT_EQ(Run({"--strict", "-q", "cut.LOG"}).exitCode, 1);
    // With no earlier table, none is created.
    EXPECT_FALSE(Exists(dir.file("cut.txt")));
    // A setting the tool had to change counts as a warning too; one it chose itself does not.
    r = Run({"--strict", "--metric", "--step", "0.01", "good.LOG"});
    // A metric step of 0.01 is raised to 0.125; --strict counts that change as a warning.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("'good.LOG': no table written, since warnings count as errors: the "
                         "step 0.01 is below the table's minimum; using 0.125\n"),
              std::string::npos)
        << r.err;
    // Open's own proposals are no warning.
    EXPECT_EQ(Run({"--strict", "--metric", "good.LOG"}).exitCode, 0);
}

TEST_F(CliEndToEnd, NoClobberSkipsInputsWhoseTableExists) {
    Put("a.LOG", Ramp(1.0f));
    Put("b.LOG", Ramp(2.0f));
    test::WriteFile(dir.file("a.txt"), std::vector<std::uint8_t>{'o', 'l', 'd'});
    // a.txt exists, so a.LOG is skipped; a skip is not a failure, and the status stays 0.
    ProgramResult r = Run({"--no-clobber", "-j", "1", "a.LOG", "b.LOG"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err,
              "borewise-convert: skipped 'a.LOG': its table 'a.txt' exists (--no-clobber)\n"
              "borewise-convert: 1 converted, 1 skipped, 0 failed\n");
    EXPECT_EQ(Text(dir.file("a.txt")), "old");
    EXPECT_TRUE(Exists(dir.file("b.txt")));
    // -q silences the skip line and the summary too.
    r = Run({"--no-clobber", "-q", "a.LOG", "b.LOG"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
}

TEST_F(CliEndToEnd, VerboseSaysEveryTableWrittenWithRowsAndSize) {
    const std::string log = Put("a.LOG", Ramp(1.0f));
    const ProgramResult r = Run({"-v", "a.LOG"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string table = Text(dir.file("a.txt"));
    // 1000 to 1010 by 1 gives 11 rows, and the size is the table's own length.
    EXPECT_EQ(r.err, "borewise-convert: wrote 'a.txt': 11 rows, " + std::to_string(table.size()) +
                         " bytes\n" + kSummaryOne);
    // -v and -q together are refused as a usage error.
    EXPECT_EQ(Run({"-v", "-q", "a.LOG"}).exitCode, 2);
}

}  // namespace
}  // namespace bw
