// Faults around a run of the engine: outputs that cannot take the table, inputs that vanish or
// are cut short while the log is open, outputs that are the open log under another name, and a
// bad setting. Each case checks the exact message, every file left in the folder (so no
// temporary file stays behind), that the log and an existing table keep their bytes, and
// whether the log is still open for a second try.
#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Error.h"
#include "LogBuilder.h"
#include "RunConversion.h"

namespace bw {
namespace {

using test::FaultWellLog;
using test::ListFolder;
using test::LogSpec;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
namespace fs = std::filesystem;

const std::string kOldTable = "an older table\r\n";

// One row per frame, both curves.
RunRequest Request(const std::string& output) {
    RunRequest r;
    r.outputPath = output;
    r.startText = "1000";
    r.endText = "1002";
    r.stepText = "0.5";
    r.selected = {true, true};
    r.selectedCount = 2;
    return r;
}

std::string Text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The table of `log` converted from memory, which no file fault can reach.
std::string ReferenceTable(const std::vector<std::uint8_t>& log, const RunRequest& request) {
    OpenResult opened = OpenLogBytes("reference.LOG", log, UnitMode::Decimetre, '.');
    return ConvertToMemory(request, opened.log).bytes;
}

// The shortest text that reads back as `value`, as messages write depths.
std::string Shortest(float value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// The message RunConversion throws, or "" when it succeeds.
std::string RunAndCatch(const RunRequest& request, OpenedLog& log) {
    try {
        (void)RunConversion(request, log);
        return "";
    } catch (const Error& e) {
        return e.what();
    }
}

// Holds the file-size limit of the process for one scope; a write past it fails with EFBIG
// instead of raising SIGXFSZ, as a write to a full file system fails with ENOSPC.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(std::optional<rlim_t> limit) : active_(limit.has_value()) {
        if (!active_) return;
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        const rlimit lowered{*limit, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        if (!active_) return;
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    bool active_;
    rlimit saved_{};
    sighandler_t oldHandler_ = SIG_DFL;
};

struct OutputCase {
    std::string name;
    std::function<std::string(const std::string& dir)> prepare;  ///< gives the output path
    std::string stepText;                                        ///< "" for the good one
    std::optional<rlim_t> fileSizeLimit;
    std::string error;               ///< with {dir} for the folder
    bool logStaysOpen;               ///< failed before the first frame was read
    std::vector<std::string> after;  ///< the folder afterwards, besides well.LOG, keep.txt
};

void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Replace(std::string text, const std::string& dir) {
    for (auto at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}")) {
        text.replace(at, 5, dir);
    }
    return text;
}

std::vector<OutputCase> OutputCases() {
    return {
        {"FullDevice",
         [](const std::string&) { return std::string("/dev/full"); },
         "",
         {},
         "'/dev/full': cannot write the table: No space left on device",
         false,
         {}},
        {"PastTheFileSizeLimit",
         [](const std::string& d) { return d + "/keep.txt"; },
         "",
         200,
         "'{dir}/keep.txt': cannot write the table: File too large",
         false,
         {}},
        {"Folder",
         [](const std::string& d) {
             fs::create_directory(d + "/tables");
             return d + "/tables";
         },
         "",
         {},
         "'{dir}/tables': cannot write the table: it is a folder",
         true,
         {"tables/"}},
        {"MissingFolder",
         [](const std::string& d) { return d + "/missing/well.txt"; },
         "",
         {},
         "'{dir}/missing/well.txt': cannot create the table: No such file or directory",
         true,
         {}},
        {"InputThroughASymbolicLink",
         [](const std::string& d) {
             fs::create_symlink("well.LOG", d + "/link.txt");
             return d + "/link.txt";
         },
         "",
         {},
         "'{dir}/link.txt': cannot write the table: it is the open log file itself; choose "
         "another output file",
         true,
         {"link.txt"}},
        {"InputThroughAHardLink",
         [](const std::string& d) {
             fs::create_hard_link(d + "/well.LOG", d + "/hard.txt");
             return d + "/hard.txt";
         },
         "",
         {},
         "'{dir}/hard.txt': cannot write the table: it is the open log file itself; choose "
         "another output file",
         true,
         {"hard.txt"}},
        {"BadSettingWithAnExistingTable",
         [](const std::string& d) { return d + "/keep.txt"; },
         "abc",
         {},
         "'abc' is not a valid floating point value",
         true,
         {}},
    };
}

class EngineOutputFault : public testing::TestWithParam<OutputCase> {};

TEST_P(EngineOutputFault, FailsCleanlyKeepsEveryFileAndAllowsASecondTry) {
    const OutputCase& c = GetParam();
    TempDir dir;
    const auto log = test::BuildLog(FaultWellLog());
    WriteFile(dir.file("well.LOG"), log);
    WriteFile(dir.file("keep.txt"), std::vector<std::uint8_t>(kOldTable.begin(), kOldTable.end()));
    const std::string output = c.prepare(dir.path());

    OpenResult opened = OpenLogFile(dir.file("well.LOG"), UnitMode::Decimetre, '.');
    RunRequest request = Request(output);
    if (!c.stepText.empty()) request.stepText = c.stepText;
    std::string error;
    {
        const FileSizeLimit limit(c.fileSizeLimit);
        error = RunAndCatch(request, opened.log);
    }
    EXPECT_EQ(error, Replace(c.error, dir.path()));
    EXPECT_EQ(opened.log.IsOpen(), c.logStaysOpen);

    std::vector<std::string> expected{"keep.txt", "well.LOG"};
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListFolder(dir.path()), expected);
    EXPECT_EQ(ReadFile(dir.file("well.LOG")), log);
    EXPECT_EQ(Text(ReadFile(dir.file("keep.txt"))), kOldTable);

    // A log left open is still at its first frame: the corrected run gives the whole table.
    if (opened.log.IsOpen()) {
        const RunRequest fixed = Request(dir.file("fixed.txt"));
        (void)RunConversion(fixed, opened.log);
        EXPECT_EQ(Text(ReadFile(dir.file("fixed.txt"))), ReferenceTable(log, fixed));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineOutputFault, testing::ValuesIn(OutputCases()),
                         [](const testing::TestParamInfo<OutputCase>& tested) {
                             return tested.param.name;
                         });

// Root may write anywhere, so the run is made by a child process as another user.
TEST(EngineFaults, OutputFolderWithoutWriteRightsKeepsTheOldTable) {
    TempDir dir;
    const std::string locked = dir.file("locked");
    WriteFile(dir.file("well.LOG"), test::BuildLog(FaultWellLog()));
    fs::create_directory(locked);
    WriteFile(locked + "/well.txt", std::vector<std::uint8_t>(kOldTable.begin(), kOldTable.end()));
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    ASSERT_EQ(::chmod((locked + "/well.txt").c_str(), 0666), 0);
    OpenResult opened = OpenLogFile(dir.file("well.LOG"), UnitMode::Decimetre, '.');
    const RunRequest request = Request(locked + "/well.txt");

    std::string error;
    if (::geteuid() != 0) {
        error = RunAndCatch(request, opened.log);
    } else {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(pipeFds[0]);
            constexpr uid_t kNobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                ::_exit(77);
            }
            const std::string message = RunAndCatch(request, opened.log);
            const bool sent = ::write(pipeFds[1], message.data(), message.size()) ==
                              static_cast<ssize_t>(message.size());
            ::_exit(sent ? 0 : 1);
        }
        ::close(pipeFds[1]);
        char buffer[512];
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
            error.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(pipeFds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77)
            GTEST_SKIP() << "cannot switch to user 65534 to lose root's rights";
        ASSERT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(error, "'" + locked + "/well.txt': cannot create the table: Permission denied");
    EXPECT_EQ(ListFolder(dir.path()),
              (std::vector<std::string>{"locked/", "locked/well.txt", "well.LOG"}));
    EXPECT_EQ(Text(ReadFile(locked + "/well.txt")), kOldTable);
    ::chmod(locked.c_str(), 0755);
}

// 65536 frames of 8 curves every 0.125 from 1000: 2 MiB, more than the reader takes in at
// Open, so that what happens to the file afterwards reaches the run.
constexpr std::size_t kBigFrames = 65536;
constexpr std::size_t kBigFrameBytes = 32;

std::vector<std::uint8_t> BigLog() {
    LogSpec spec{.textA = "RUN",
                 .textB = "BIG",
                 .curveCount = 8,
                 .startDepth = 1000.0f,
                 .endDepth = 1000.0f + (kBigFrames - 1) * 0.125f,
                 .sampleInterval = 0.125f};
    spec.names = {"A", "B", "C", "D", "E", "F", "G", "H"};
    for (std::size_t f = 0; f < kBigFrames; ++f) {
        const auto v = static_cast<float>(f);
        spec.frames.push_back({v, -v, v, v, v, v, v, v});
    }
    return test::BuildLog(spec);
}

// One row per frame from the first curves of the big log.
RunRequest BigRequest(const std::string& output) {
    RunRequest r = Request(output);
    r.endText = "9192";
    r.stepText = "0.125";
    return r;
}

// What happens to the log file after Open, or while the pass reads it.
struct InputCase {
    std::string name;
    std::function<void(const std::string& path)> damage;
    bool duringRun;                         ///< at the first progress report, not before the run
    std::optional<std::size_t> framesLeft;  ///< whole frames the run reads; unset: fewer than all
};

void PrintTo(const InputCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<InputCase> InputCases() {
    auto cut = [](std::uintmax_t size) {
        return [size](const std::string& p) { fs::resize_file(p, size); };
    };
    return {
        {"Unlinked", [](const std::string& p) { fs::remove(p); }, false, kBigFrames},
        {"ReplacedByAnotherFile",
         [](const std::string& p) {
             WriteFile(p + ".new", std::vector<std::uint8_t>(100, 0));
             fs::rename(p + ".new", p);
         },
         false, kBigFrames},
        {"CutInsideAFrame", cut(512 + 50000 * kBigFrameBytes + 20), false, 50000},
        {"CutBetweenFrames", cut(512 + 40000 * kBigFrameBytes), false, 40000},
        {"UnlinkedDuringTheRun", [](const std::string& p) { fs::remove(p); }, true, kBigFrames},
        {"CutDuringTheRun", cut(512 + 1000 * kBigFrameBytes), true, {}},
    };
}

class EngineInputFault : public testing::TestWithParam<InputCase> {};

// The frames still there give the rows of the whole log, and the warning names the depth of the
// first frame that did not arrive.
TEST_P(EngineInputFault, GivesTheFramesStillThereAndSaysWhereTheLogEnded) {
    const InputCase& c = GetParam();
    TempDir dir;
    const auto log = BigLog();
    const std::string path = dir.file("big.LOG");
    WriteFile(path, log);
    OpenResult opened = OpenLogFile(path, UnitMode::Decimetre, '.');
    if (!c.duringRun) c.damage(path);

    const RunRequest request = BigRequest(dir.file("big.txt"));
    bool damaged = !c.duringRun;
    const RunReport report = RunConversion(request, opened.log, [&](int) {
        if (!damaged) c.damage(path);
        damaged = true;
    });
    ASSERT_TRUE(damaged);
    EXPECT_FALSE(opened.log.IsOpen());
    if (c.framesLeft) {
        EXPECT_EQ(report.rows, *c.framesLeft);
    } else {
        EXPECT_GT(report.rows, 0u);
        EXPECT_LT(report.rows, kBigFrames);
    }
    if (report.rows < kBigFrames) {
        ASSERT_EQ(report.warnings.size(), 1u);
        EXPECT_EQ(report.warnings[0].message,
                  "'" + path + "': frames: the file ends before the frame at depth " +
                      Shortest(1000.0f + static_cast<float>(report.rows) * 0.125f) +
                      "; the table stops at the last whole frame");
    } else {
        EXPECT_TRUE(report.warnings.empty());
    }

    const std::string whole = ReferenceTable(log, request);
    const std::string table = Text(ReadFile(dir.file("big.txt")));
    ASSERT_LE(table.size(), whole.size());
    EXPECT_EQ(whole.substr(0, table.size()), table);
    const std::string missing = whole.substr(table.size());
    EXPECT_EQ(static_cast<std::size_t>(std::count(missing.begin(), missing.end(), '\n')),
              kBigFrames - report.rows);
    std::vector<std::string> left{"big.LOG", "big.txt"};
    if (!fs::exists(path)) left.erase(left.begin());
    EXPECT_EQ(ListFolder(dir.path()), left);
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineInputFault, testing::ValuesIn(InputCases()),
                         [](const testing::TestParamInfo<InputCase>& tested) {
                             return tested.param.name;
                         });

// Inputs that are not log files are refused at Open, without waiting on a FIFO that has no
// writer and without reading an endless device.
TEST(EngineFaults, InputsThatAreNotFilesAreRefusedAtOpen) {
    TempDir dir;
    fs::create_directory(dir.file("logs"));
    ASSERT_EQ(::mkfifo(dir.file("pipe.LOG").c_str(), 0644), 0);
    const std::vector<std::pair<std::string, std::string>> cases{
        {dir.file("logs"), "'" + dir.file("logs") + "': cannot open: it is a folder"},
        {dir.file("pipe.LOG"),
         "'" + dir.file("pipe.LOG") + "': cannot open: it is not a regular file"},
        {"/dev/zero", "'/dev/zero': cannot open: it is not a regular file"},
        {dir.file("gone.LOG"),
         "'" + dir.file("gone.LOG") + "': cannot open: No such file or directory"},
    };
    for (const auto& [path, message] : cases) {
        try {
            (void)OpenLogFile(path, UnitMode::Decimetre, '.');
            ADD_FAILURE() << path << " opened";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
    EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"logs/", "pipe.LOG"}));
}

}  // namespace
}  // namespace bw
