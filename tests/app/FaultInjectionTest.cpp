// Faults around the command-line tool: outputs that cannot take the table, inputs that are not
// log files or end early, outputs that are the input under another name, and bad settings. The
// built program runs in a folder of its own; each case checks the exact messages, the exit
// code, every file left in the folder (so no temporary file stays behind) and that the log and
// an existing table keep their bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "LogBuilder.h"

namespace bw {
namespace {

using test::ChildOptions;
using test::ChildResult;
using test::FaultWellLog;
using test::ListFolder;
using test::LogSpec;
using test::ReadFile;
using test::RunChild;
using test::TempDir;
using test::WriteFile;

// The path of the built program comes from a compile-time definition, and every child run in this
// file starts that program.
const std::string kProgram = BOREWISE_CONVERT_PROGRAM;
// The user id that the locked-folder test switches to when the test itself runs as root.
constexpr uid_t kNobody = 65534;

// The same header with only the first two frames: shorter than the header promises.
LogSpec ShortWell() {
    LogSpec spec = FaultWellLog();
    // Only the frame list is shortened, so the header still promises the depth range of
    // FaultWellLog.
    spec.frames.resize(2);
    return spec;
}

// These bytes go into every existing table before a run, so any truncation, rewrite or replacement
// shows in the final comparison.
const std::string kOldTable = "an older table\r\n";

// Bytes are turned into text so that a failed comparison prints readable content.
std::string Text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// This is the whole standard error for a batch of one input that fails: the error line, then the
// summary counting 0 converted and 1 failed; the cases using it expect exit code 1.
std::string Failed(const std::string& error) {
    return "borewise-convert: error: " + error + "\nborewise-convert: 0 converted, 1 failed\n";
}

// This is the standard error for a rejected setting, with no summary line; the cases using it
// expect exit code 2.
std::string Usage(const std::string& error) {
    return "borewise-convert: " + error + "\nTry 'borewise-convert --help' for more information.\n";
}

// Each case is one row of the parameterised test below; a row with fewer fields leaves
// fileSizeLimit empty through aggregate initialisation.
struct FaultCase {
    std::string name;
    std::function<void(const std::string& dir)> prepare;  ///< more files beside the two below
    std::vector<std::string> args;
    int exitCode;
    std::string err;                 ///< the whole of standard error
    std::vector<std::string> after;  ///< the folder afterwards, besides well.LOG and keep.txt
    // When set, it is passed to the child as its file-size limit; the keep.txt case uses 250 bytes
    // so that writing the table fails with "File too large".
    std::optional<rlim_t> fileSizeLimit;
};

// GoogleTest calls this to print a parameter in failure messages, so a failing case shows its name
// instead of the struct's raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

// create_directory returns false without throwing when the folder already exists, and that result
// is ignored here.
void MakeFolder(const std::string& path) {
    std::filesystem::create_directory(path);
}

std::vector<FaultCase> Cases() {
    return {
        {"OutputOnAFullDevice",
         {},
         {"well.LOG", "-o", "/dev/full"},
         1,
         Failed("'well.LOG': '/dev/full': cannot write the table: No space left on device"),
         {}},
        {"OutputPastTheFileSizeLimitKeepsTheOldTable",
         {},
         {"well.LOG", "-o", "keep.txt"},
         1,
         Failed("'well.LOG': 'keep.txt': cannot write the table: File too large"),
         {},
         250},
        {"OutputIsAFolder",
         [](const std::string& d) { MakeFolder(d + "/tables"); },
         {"well.LOG", "-o", "tables"},
         1,
         Failed("'well.LOG': 'tables': cannot write the table: it is a folder"),
         {"tables/"}},
        {"OutputFolderIsMissing",
         {},
         {"well.LOG", "-o", "missing/well.txt"},
         1,
         Failed("'well.LOG': 'missing/well.txt': cannot create the table: No such file or "
                "directory"),
         {}},
        {"InputIsAFolder",
         [](const std::string& d) { MakeFolder(d + "/logs"); },
         {"logs", "-o", "keep.txt"},
         1,
         Failed("'logs': cannot open: it is a folder"),
         {"logs/"}},
        {"InputIsAFifo",
         [](const std::string& d) { ASSERT_EQ(::mkfifo((d + "/pipe.LOG").c_str(), 0644), 0); },
         {"pipe.LOG", "-o", "keep.txt"},
         1,
         Failed("'pipe.LOG': cannot open: it is not a regular file"),
         {"pipe.LOG"}},
        {"InputIsDevZero",
         {},
         {"/dev/zero", "-o", "keep.txt"},
         1,
         Failed("'/dev/zero': cannot open: it is not a regular file"),
         {}},
        {"InputIsMissing",
         {},
         {"gone.LOG", "-o", "keep.txt"},
         1,
         Failed("'gone.LOG': cannot open: No such file or directory"),
         {}},
        {"InputShorterThanAHeader",
         [](const std::string& d) {
             // 300 bytes of value 7 are fewer than the 512 header bytes the expected message
             // names.
             WriteFile(d + "/tiny.LOG", std::vector<std::uint8_t>(300, 7));
         },
         {"tiny.LOG", "-o", "keep.txt"},
         1,
         Failed("'tiny.LOG': header: file has 300 bytes, need 512"),
         {"tiny.LOG"}},
        {"OutputIsTheInputThroughASymbolicLink",
         [](const std::string& d) { std::filesystem::create_symlink("well.LOG", d + "/link.txt"); },
         {"well.LOG", "-o", "link.txt"},
         1,
         Failed("'well.LOG': not converted: its table 'link.txt' would overwrite the INPUT itself"),
         {"link.txt"}},
        {"OutputIsTheInputThroughAHardLink",
         [](const std::string& d) {
             // prepare runs after well.LOG is written, so hard.txt shares its file and names the
             // same data under another path.
             std::filesystem::create_hard_link(d + "/well.LOG", d + "/hard.txt");
         },
         {"well.LOG", "-o", "hard.txt"},
         1,
         Failed("'well.LOG': not converted: its table 'hard.txt' would overwrite the INPUT itself"),
         {"hard.txt"}},
        {"ProposedTableIsTheInputThroughALink",
         [](const std::string& d) {
             WriteFile(d + "/deep.LOG", test::BuildLog(FaultWellLog()));
             // With no -o, the tool proposes the table name from the input (deep.LOG gives
             // deep.txt), and that name is a link back to the input.
             std::filesystem::create_symlink("deep.LOG", d + "/deep.txt");
         },
         {"deep.LOG"},
         1,
         Failed("'deep.LOG': not converted: its table 'deep.txt' would overwrite the INPUT itself"),
         {"deep.LOG", "deep.txt"}},
        {"BadStepKeepsTheOldTable",
         {},
         {"well.LOG", "-o", "keep.txt", "--step", "abc"},
         2,
         Usage("--step: 'abc' is not a valid floating point value"),
         {}},
        {"StartOutOfRangeKeepsTheOldTable",
         {},
         {"well.LOG", "-o", "keep.txt", "--start", "1e39"},
         2,
         Usage("--start: '1e39' is out of range for a 32-bit float"),
         {}},
        {"UnknownCurveKeepsTheOldTable",
         {},
         {"well.LOG", "-o", "keep.txt", "--curves", "XX"},
         1,
         Failed("'well.LOG': --curves: no curve is named 'XX'; the log has 'GR', 'RT'"),
         {}},
    };
}

// The fixture holds no state; each case comes only from GetParam.
class ToolFault : public testing::TestWithParam<FaultCase> {};

TEST_P(ToolFault, FailsCleanlyAndKeepsEveryFile) {
    const FaultCase& c = GetParam();
    // A fresh folder per case keeps one case's leftovers out of the next case's listing.
    TempDir dir;
    const auto log = test::BuildLog(FaultWellLog());
    WriteFile(dir.file("well.LOG"), log);
    // keep.txt exists in every case, so the cases that name it as output can prove it keeps its
    // old bytes.
    WriteFile(dir.file("keep.txt"), std::vector<std::uint8_t>(kOldTable.begin(), kOldTable.end()));
    // prepare runs last so that links can point at the two files written above.
    if (c.prepare) c.prepare(dir.path());

    ChildOptions options{.cwd = dir.path(), .fileSizeLimit = c.fileSizeLimit};
    const ChildResult r = RunChild(kProgram, c.args, options);
    // A child that did not start, timed out or died by a signal makes the remaining checks
    // meaningless, so the test stops here.
    ASSERT_TRUE(r.started && !r.timedOut && r.signal == 0) << Describe(r);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");

    // The expected list is sorted before comparing, so ListFolder must return its names sorted; a
    // leftover temporary file would appear as an extra name.
    std::vector<std::string> expected{"keep.txt", "well.LOG"};
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListFolder(dir.path()), expected);
    // The input must keep its bytes even in the cases where the output is the input under another
    // name.
    EXPECT_EQ(ReadFile(dir.file("well.LOG")), log);
    EXPECT_EQ(Text(ReadFile(dir.file("keep.txt"))), kOldTable);
}

// The name generator turns each case's name into the test name, so the names must be unique and
// made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ToolFault, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<FaultCase>& tested) {
                             return tested.param.name;
                         });

// A log that ends before its header's end depth still gives the table of the frames it holds,
// with a warning: the same bytes as the complete log's table up to the missing frame.
TEST(ToolFaults, InputShorterThanItsHeaderPromisesGivesTheWholeFramesAndAWarning) {
    TempDir dir;
    WriteFile(dir.file("full.LOG"), test::BuildLog(FaultWellLog()));
    WriteFile(dir.file("short.LOG"), test::BuildLog(ShortWell()));
    // This run of the complete log gives the reference table with the same step; with no -o the
    // table lands beside the input as full.txt.
    const ChildResult full = RunChild(kProgram, {"full.LOG", "--step", "0.5"}, {.cwd = dir.path()});
    ASSERT_EQ(full.exitCode, 0) << Describe(full) << full.err;
    const ChildResult r = RunChild(kProgram, {"short.LOG", "--step", "0.5"}, {.cwd = dir.path()});
    ASSERT_TRUE(r.started && !r.timedOut && r.signal == 0) << Describe(r);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err,
              "borewise-convert: warning: 'short.LOG': frames: the file ends before the frame at "
              "depth 1001; the table stops at the last whole frame\n"
              "borewise-convert: 1 converted, 0 failed\n");
    EXPECT_EQ(ListFolder(dir.path()),
              (std::vector<std::string>{"full.LOG", "full.txt", "short.LOG", "short.txt"}));

    // Three data rows of the complete table (1001, 1001.5, 1002) are missing, nothing else.
    const std::string whole = Text(ReadFile(dir.file("full.txt")));
    const std::string cut = Text(ReadFile(dir.file("short.txt")));
    // The short table must be a strict prefix of the full one: with a step of 0.5, the rows for
    // 1001, 1001.5 and 1002 form the whole remainder.
    ASSERT_LT(cut.size(), whole.size());
    EXPECT_EQ(whole.substr(0, cut.size()), cut);
    const std::string missing = whole.substr(cut.size());
    EXPECT_EQ(std::count(missing.begin(), missing.end(), '\n'), 3) << missing;
    // The first missing row starts with the depth right-aligned in 13 characters with three
    // decimals, as in "     1001.000".
    EXPECT_EQ(missing.substr(0, 13), "     1001.000");
}

// Root may write anywhere, so the folder without write rights is tried as another user.
TEST(ToolFaults, OutputFolderWithoutWriteRightsKeepsTheOldTable) {
    TempDir dir;
    const std::string locked = dir.file("locked");
    const auto log = test::BuildLog(FaultWellLog());
    WriteFile(dir.file("well.LOG"), log);
    MakeFolder(locked);
    WriteFile(locked + "/well.txt", std::vector<std::uint8_t>(kOldTable.begin(), kOldTable.end()));
    // The folder stays readable for another user, so the child can enter it and read well.LOG.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    // A mode of 0555 denies creating entries in locked.
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    // The existing table is writable, so the only right missing is creating a new file in locked,
    // which matches the expected "cannot create" message.
    ASSERT_EQ(::chmod((locked + "/well.txt").c_str(), 0666), 0);

    ChildOptions options{.cwd = dir.path()};
    // Root ignores the 0555 mode, so under root the child runs as another user; otherwise it runs
    // as the current user, who lacks write rights on locked.
    if (::geteuid() == 0) options.user = kNobody;
    const ChildResult r = RunChild(kProgram, {"well.LOG", "-o", "locked/well.txt"}, options);
    // If the child cannot be started as that user, the test is skipped rather than failed.
    if (!r.started) {
        GTEST_SKIP() << "cannot run the program as user " << kNobody << " (" << Describe(r)
                     << "); the build folder must be open to other users";
    }
    ASSERT_TRUE(!r.timedOut && r.signal == 0) << Describe(r);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, Failed("'well.LOG': 'locked/well.txt': cannot create the table: Permission "
                            "denied"));
    EXPECT_EQ(ListFolder(dir.path()),
              (std::vector<std::string>{"locked/", "locked/well.txt", "well.LOG"}));
    EXPECT_EQ(Text(ReadFile(locked + "/well.txt")), kOldTable);
    ::chmod(locked.c_str(), 0755);
}

}  // namespace
}  // namespace bw
