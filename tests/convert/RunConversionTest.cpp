#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cfenv>
#include <csignal>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FormatTestLogs.h"
#include "Golden.h"
#include "LasWriter.h"
#include "LogBuilder.h"
#include "RunConversion.h"

namespace bw {
namespace {

using test::LogSpec;
using test::WorkedExampleLog;

// A whole log: three curves every 0.5 from 100 to 150.
LogSpec WholeLog() {
    LogSpec spec{.textA = "RUN 1",
                 .textB = "WELL 7",
                 .curveCount = 3,
                 .names = {"GR", "SP", "RT"},
                 .startDepth = 100.0f,
                 .endDepth = 150.0f,
                 .sampleInterval = 0.5f};
    for (int k = 0; k <= 100; ++k) {
        const float d = static_cast<float>(k);
        spec.frames.push_back({d, -d, d * 0.5f});
    }
    return spec;
}

RunRequest Request(const std::string& outputPath) {
    RunRequest r;
    r.outputPath = outputPath;
    r.startText = "100";
    r.endText = "150";
    r.stepText = "1";
    r.selected = {true, false, true};
    r.selectedCount = 2;
    return r;
}

std::string Text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The names in a folder, to see that no temporary file stays behind.
std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr) return names;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.insert(name);
    }
    ::closedir(d);
    return names;
}

std::string ErrorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

// A folder with a log in it, opened as Open leaves it.
struct Workspace {
    test::TempDir dir;
    std::string logPath = dir.file("well.LOG");
    OpenResult opened;

    explicit Workspace(const LogSpec& spec = WholeLog()) {
        test::WriteFile(logPath, test::BuildLog(spec));
        Reopen();
    }
    void Reopen() { opened = OpenLogFile(logPath, UnitMode::Decimetre, '.'); }
    bool AtFirstFrame() const {
        return opened.log.IsOpen() && opened.log.reader->Position() == kHeaderSize;
    }
};

TEST(RunConversion, WritesTheWholeTableAndClosesTheLog) {
    Workspace w(WorkedExampleLog());
    RunRequest r = Request(w.dir.file("demo.txt"));
    r.startText = "1000";
    r.endText = "1010";
    r.stepText = "0.125";
    r.mode = UnitMode::Metric;
    r.selected = {true, true, false};
    std::vector<int> percents;
    const RunReport report = RunConversion(r, w.opened.log, [&](int p) { percents.push_back(p); });
    test::ExpectGolden("worked-example-fixed.txt", Text(test::ReadFile(r.outputPath)));
    EXPECT_EQ(report.rows, 2u);
    EXPECT_EQ(report.bytes, 382u);
    // The file ends after two frames: the table keeps both rows and the run says where the
    // data ended.
    ASSERT_EQ(report.warnings.size(), 1u);
    EXPECT_EQ(report.warnings[0].message,
              "'" + w.logPath +
                  "': frames: the file ends before the frame at depth 1000.25; the table stops "
                  "at the last whole frame");
    EXPECT_EQ(percents, (std::vector<int>{0, 1}));
    EXPECT_FALSE(w.opened.log.IsOpen());
    EXPECT_EQ(w.opened.log.header.CurveCount, 3);  // the header stays
    EXPECT_EQ(Entries(w.dir.path()), (std::set<std::string>{"well.LOG", "demo.txt"}));
}

TEST(RunConversion, ProgressCoversTheWholeRunOfEachFormat) {
    // Every format counts up from 0 to 100, each percentage once. LAS from a log that can be read
    // twice measures its rows in a first pass (the bar up to 20%) and writes them in the second
    // (the rest). LAS from a stream writes its rows after the pass: the pass over the 101 frames
    // fills the first half of the bar, and the writing of the 6 rows (step 10) the second, one
    // step a row, so the bar does not stand at 100% while the rows are still being written.
    //
    // A narrow window at the end of the log puts the frames before it tens of millions of
    // percent below 0; the bar must stay within its phase rather than overflow in scaling.
    struct Case {
        const char* name;
        OutputFormat format;
        bool stream;
        int phaseEnd;                    // the percentage that ends the first phase; 0: one phase
        std::vector<int> afterPhaseEnd;  // what follows it, when fixed
        const char* start = "100";
        std::uint64_t rows = 6;
    };
    const Case cases[] = {
        {"table", OutputFormat::Table, false, 0, {}},
        {"csv", OutputFormat::Csv, false, 0, {}},
        {"las", OutputFormat::Las, false, kLasMeasureShare, {}},
        {"las from a stream", OutputFormat::Las, true, 50, {58, 66, 75, 83, 91, 100}},
        {"narrow table", OutputFormat::Table, false, 0, {}, "149.9999", 1},
        {"narrow csv", OutputFormat::Csv, false, 0, {}, "149.9999", 1},
        {"narrow las", OutputFormat::Las, false, 0, {}, "149.9999", 1},
        {"narrow las from a stream", OutputFormat::Las, true, 50, {100}, "149.9999", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace w;
        if (c.stream) {
            w.opened.log = test::OpenSource(
                w.logPath, std::make_unique<test::ForwardOnlySource>(test::ReadFile(w.logPath)));
        }
        RunRequest r = Request("");
        r.startText = c.start;
        r.stepText = "10";
        r.format = c.format;
        std::vector<int> percents;
        std::string bytes;
        StringSink sink(bytes);
        const RunReport report =
            ConvertToSink(r, w.opened.log, sink, [&](int p) { percents.push_back(p); });
        EXPECT_EQ(report.rows, c.rows);
        std::string told;
        for (const int p : percents) told += std::to_string(p) + ' ';
        ASSERT_FALSE(percents.empty());
        EXPECT_EQ(percents.front(), 0) << told;
        EXPECT_EQ(percents.back(), 100) << told;
        EXPECT_EQ(std::adjacent_find(percents.begin(), percents.end(),
                                     [](int a, int b) { return a >= b; }),
                  percents.end())
            << told;
        if (c.phaseEnd == 0) continue;
        const auto end = std::find(percents.begin(), percents.end(), c.phaseEnd);
        ASSERT_NE(end, percents.end()) << told;
        if (!c.afterPhaseEnd.empty()) {
            EXPECT_EQ(std::vector<int>(end + 1, percents.end()), c.afterPhaseEnd) << told;
        } else {
            // The pass that writes moves the bar frame by frame across the rest.
            EXPECT_GE(percents.end() - end, 60) << told;
        }
    }
}

TEST(RunConversion, MemoryAndFileGiveTheSameTable) {
    struct Case {
        bool tab;
        bool concise;
        const char* step;
    };
    for (const Case c : {Case{false, false, "1"}, Case{true, false, "0.75"},
                         Case{false, true, "0.5"}, Case{true, true, "0.125"}}) {
        Workspace w;
        RunRequest r = Request(w.dir.file("out.txt"));
        r.tabMode = c.tab;
        r.conciseMode = c.concise;
        r.stepText = c.step;
        const RunReport onDisk = RunConversion(r, w.opened.log);
        w.Reopen();
        const MemoryTable inMemory = ConvertToMemory(r, w.opened.log);
        EXPECT_EQ(inMemory.bytes, Text(test::ReadFile(r.outputPath)));
        EXPECT_EQ(inMemory.report.rows, onDisk.rows);
        EXPECT_EQ(inMemory.report.bytes, inMemory.bytes.size());
        EXPECT_TRUE(inMemory.report.warnings.empty());
        EXPECT_FALSE(w.opened.log.IsOpen());
    }
}

TEST(RunConversion, ATableWithoutRowsEndsWithTheHeadingLine) {
    Workspace w;
    RunRequest r = Request(w.dir.file("out.txt"));
    r.startText = "200";  // beyond the log
    r.conciseMode = true;
    const RunReport report = RunConversion(r, w.opened.log);
    EXPECT_EQ(report.rows, 0u);
    EXPECT_EQ(Text(test::ReadFile(r.outputPath)),
              "WELL 7\r\nRUN 1\r\n 200.000, 150.000,1.000,2\r\n  GR  RT\r\n" +
                  std::string(54, '-') + "\r\n     DEPTH            GR           RT\r\n");
}

TEST(RunConversion, ABadSettingLeavesOutputAndLogAsTheyWere) {
    struct Case {
        const char* start;
        const char* end;
        const char* step;
        const char* message;
    };
    const Case cases[] = {
        {"", "150", "1", "'' is not a valid floating point value"},
        {"100", "15O", "1", "'15O' is not a valid floating point value"},
        {"100", "150", "1e39", "'1e39' is out of range for a 32-bit float"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Workspace w;
        test::WriteFile(w.dir.file("old.txt"), {'o', 'l', 'd'});
        for (const char* name : {"old.txt", "new.txt"}) {
            RunRequest r = Request(w.dir.file(name));
            r.startText = c.start;
            r.endText = c.end;
            r.stepText = c.step;
            EXPECT_EQ(ErrorOf([&] { RunConversion(r, w.opened.log); }), c.message);
            EXPECT_TRUE(w.AtFirstFrame());
        }
        EXPECT_EQ(Text(test::ReadFile(w.dir.file("old.txt"))), "old");
        EXPECT_EQ(Entries(w.dir.path()), (std::set<std::string>{"well.LOG", "old.txt"}));

        // Fixed, the same log gives the whole table.
        const RunReport report = RunConversion(Request(w.dir.file("old.txt")), w.opened.log);
        EXPECT_EQ(report.rows, 51u);
        EXPECT_EQ(test::ReadFile(w.dir.file("old.txt")).size(), report.bytes);
    }
}

TEST(RunConversion, OutputsThatCannotBeWrittenAreClearErrors) {
    test::TempDir scratch;
    ASSERT_EQ(::symlink(scratch.file("nowhere.txt").c_str(), scratch.file("dangling").c_str()), 0);
    struct Case {
        std::string path;
        std::string message;
        bool framesRead;
    };
    const Case cases[] = {
        {"", "cannot write the table: no output file is named", false},
        {scratch.path(), "'" + scratch.path() + "': cannot write the table: it is a folder", false},
        {scratch.file("missing/out.txt"),
         "'" + scratch.file("missing/out.txt") +
             "': cannot create the table: No such file or directory",
         false},
        {scratch.file("dangling"),
         "'" + scratch.file("dangling") +
             "': cannot write the table: it is a symbolic link to a missing file",
         false},
        // A full disk: the table is written directly into the device, and the first block that
        // reaches it fails.
        {"/dev/full", "'/dev/full': cannot write the table: No space left on device", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Workspace w;
        EXPECT_EQ(ErrorOf([&] { RunConversion(Request(c.path), w.opened.log); }), c.message);
        // A failure before the first frame keeps the log ready for another try.
        EXPECT_EQ(w.opened.log.IsOpen(), !c.framesRead);
        if (!c.framesRead) {
            EXPECT_TRUE(w.AtFirstFrame());
        }
        EXPECT_EQ(Entries(w.dir.path()), (std::set<std::string>{"well.LOG"}));
    }
    EXPECT_EQ(Entries(scratch.path()), (std::set<std::string>{"dangling"}));
}

TEST(RunConversion, ADeviceIsWrittenDirectly) {
    Workspace w;
    const RunReport report = RunConversion(Request("/dev/null"), w.opened.log);
    EXPECT_EQ(report.rows, 51u);
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(RunConversion, RefusesToWriteOverTheOpenLog) {
    Workspace w;
    ASSERT_EQ(::link(w.logPath.c_str(), w.dir.file("hard.LOG").c_str()), 0);
    ASSERT_EQ(::symlink(w.logPath.c_str(), w.dir.file("soft.txt").c_str()), 0);
    const auto before = test::ReadFile(w.logPath);
    for (const std::string& path : {w.logPath, w.dir.file("hard.LOG"), w.dir.file("soft.txt"),
                                    w.dir.path() + "/./well.LOG"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ErrorOf([&] { RunConversion(Request(path), w.opened.log); }),
                  "'" + path +
                      "': cannot write the table: it is the open log file itself; choose another "
                      "output file");
        EXPECT_TRUE(w.AtFirstFrame());
    }
    EXPECT_EQ(test::ReadFile(w.logPath), before);
    EXPECT_EQ(Entries(w.dir.path()), (std::set<std::string>{"well.LOG", "hard.LOG", "soft.txt"}));
}

TEST(RunConversion, RefusesToRunWithoutAnOpenLog) {
    test::TempDir dir;
    OpenedLog never;
    EXPECT_EQ(ErrorOf([&] { RunConversion(Request(dir.file("out.txt")), never); }),
              "cannot convert: no log file is open; open one first");
    EXPECT_EQ(ErrorOf([&] { ConvertToMemory(Request(""), never); }),
              "cannot convert: no log file is open; open one first");

    Workspace w;
    RunConversion(Request(w.dir.file("first.txt")), w.opened.log);
    EXPECT_EQ(ErrorOf([&] { RunConversion(Request(w.dir.file("second.txt")), w.opened.log); }),
              "'" + w.logPath +
                  "': cannot convert: the log is not open (a finished run closes it); open it "
                  "again");
    EXPECT_EQ(Entries(w.dir.path()), (std::set<std::string>{"well.LOG", "first.txt"}));
    EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{}));
}

// Holds the process's file size limit low for a while; writes beyond it fail with EFBIG
// instead of raising SIGXFSZ.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit low = saved_;
        low.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &low);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST(RunConversion, AWriteThatFailsMidwayKeepsTheOldTable) {
    // About 2 MB of table against a limit of 100 kB.
    LogSpec big = WholeLog();
    big.endDepth = 20100.0f;
    big.frames.clear();
    for (int k = 0; k <= 40000; ++k) big.frames.push_back({1.0f, 2.0f, 3.0f});
    Workspace w(big);
    const std::string out = w.dir.file("table.txt");
    test::WriteFile(out, {'o', 'l', 'd'});
    RunRequest r = Request(out);
    r.endText = "20100";
    std::string message;
    {
        FileSizeLimit limit(100000);
        message = ErrorOf([&] { RunConversion(r, w.opened.log); });
    }
    EXPECT_EQ(message, "'" + out + "': cannot write the table: File too large");
    EXPECT_EQ(Text(test::ReadFile(out)), "old");
    EXPECT_EQ(Entries(w.dir.path()), (std::set<std::string>{"well.LOG", "table.txt"}));
    EXPECT_FALSE(w.opened.log.IsOpen());  // frames were read: they cannot be read again
}

// A LAS file's header is written before its rows, from a first pass over the frames; a log cut
// short before the second pass fails the run, and the old file stays. (A log that the read
// buffer holds whole is read again from the buffer, so this one is larger than a megabyte.)
// A file is emptied and written again when its rows turn out wider than the narrowest fields:
// it ends up holding the bytes of rows measured first, nothing of the first try.
TEST(RunConversion, ALasWrittenAgainHoldsOnlyItsSecondWriting) {
    LogSpec spec = WholeLog();
    spec.frames[90][2] = -0.123456789f;
    Workspace w(spec);
    const std::string out = w.dir.file("well.las");
    test::WriteFile(out, {'o', 'l', 'd'});
    RunRequest r = Request(out);
    r.format = OutputFormat::Las;
    r.lasDate = "2024-05-01";
    const RunReport report = RunConversion(r, w.opened.log);
    EXPECT_EQ(report.framePasses, 3);
    OpenResult again = OpenLogFile(w.logPath, UnitMode::Decimetre, '.');
    const MemoryTable measured = test::ConvertIntoOnceSink(r, again.log);
    EXPECT_EQ(Text(test::ReadFile(out)), measured.bytes);
    EXPECT_EQ(report.bytes, measured.bytes.size());
}

// The first row's value is wider than the narrowest field, so the rows are measured after all
// and then written in a second pass, before which the log is cut.
TEST(RunConversion, ALasWhoseLogIsCutBetweenItsTwoPassesKeepsTheOldFile) {
    LogSpec big = WholeLog();
    big.endDepth = 50100.0f;
    big.frames.clear();
    big.frames.push_back({-0.123456789f, 2.0f, 3.0f});
    for (int k = 1; k <= 100000; ++k) big.frames.push_back({1.0f, 2.0f, 3.0f});
    Workspace w(big);
    const std::string out = w.dir.file("well.las");
    test::WriteFile(out, {'o', 'l', 'd'});
    RunRequest r = Request(out);
    r.format = OutputFormat::Las;
    r.endText = "50100";
    bool cut = false;
    const std::string message = ErrorOf([&] {
        RunConversion(r, w.opened.log, [&](int percent) {
            if (cut || percent < kLasMeasureShare) return;
            ::truncate(w.logPath.c_str(), static_cast<off_t>(kHeaderSize + 21 * 3 * 4));
            cut = true;
        });
    });
    ASSERT_TRUE(cut);
    EXPECT_EQ(message, "'" + w.logPath +
                           "': LAS output: the log changed while it was read: its frames gave 11 "
                           "rows, not the 50001 they gave when they were measured; convert it "
                           "again once it stays as it is");
    EXPECT_EQ(Text(test::ReadFile(out)), "old");
    EXPECT_EQ(Entries(w.dir.path()), (std::set<std::string>{"well.LOG", "well.las"}));
    EXPECT_FALSE(w.opened.log.IsOpen());
}

TEST(RunConversion, ReplacesAnExistingTableKeepingItsPermissions) {
    Workspace w;
    const std::string out = w.dir.file("table.txt");
    test::WriteFile(out, {'o', 'l', 'd'});
    ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
    const RunReport report = RunConversion(Request(out), w.opened.log);
    EXPECT_EQ(test::ReadFile(out).size(), report.bytes);
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(RunConversion, ANewTableGetsTheUsualPermissions) {
    Workspace w;
    const mode_t saved = ::umask(027);
    RunConversion(Request(w.dir.file("new.txt")), w.opened.log);
    ::umask(saved);
    struct stat st {};
    ASSERT_EQ(::stat(w.dir.file("new.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(RunConversion, WritesThroughASymbolicLinkAndKeepsIt) {
    Workspace w;
    ::mkdir(w.dir.file("real").c_str(), 0777);
    test::WriteFile(w.dir.file("real/table.txt"), {'o', 'l', 'd'});
    ASSERT_EQ(::symlink("real/table.txt", w.dir.file("link.txt").c_str()), 0);
    const RunReport report = RunConversion(Request(w.dir.file("link.txt")), w.opened.log);
    struct stat st {};
    ASSERT_EQ(::lstat(w.dir.file("link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(test::ReadFile(w.dir.file("real/table.txt")).size(), report.bytes);
    EXPECT_EQ(Entries(w.dir.file("real")), (std::set<std::string>{"table.txt"}));
}

TEST(RunConversion, InfinitiesAndNaNsDoNotStopTheTableEvenWithTrapsEnabled) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    LogSpec spec{.textA = "A",
                 .textB = "B",
                 .curveCount = 3,
                 .names = {"X", "Y", "Z"},
                 .startDepth = 0.0f,
                 .endDepth = 1.0f,
                 .sampleInterval = 1.0f,
                 .frames = {{inf, 1.0f, nan}, {inf, -inf, 2.0f}}};
    Workspace w(spec);
    RunRequest r = Request("");
    r.startText = "0.5";
    r.endText = "1";
    r.stepText = "2";
    r.conciseMode = true;
    r.selected = {true, true, true};
    r.selectedCount = 3;
    // A host that enables traps gets them back afterwards; the run itself computes by IEEE rules.
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    const MemoryTable table = ConvertToMemory(r, w.opened.log);
    const int traps = fegetexcept();
    fedisableexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(traps, FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    const std::string last =
        table.bytes.substr(table.bytes.rfind("\r\n", table.bytes.size() - 3) + 2);
    EXPECT_EQ(last, "        0.500         +NAN         -INF         +NAN\r\n");
}

TEST(RunConversion, ConversionsInSeveralThreadsGiveTheirOwnTables) {
    std::vector<std::string> serial;
    std::vector<RunRequest> requests;
    for (int i = 0; i < 4; ++i) {
        RunRequest r = Request("");
        r.stepText = std::to_string(0.5 + 0.25 * i);
        r.tabMode = i % 2 == 1;
        requests.push_back(r);
        Workspace w;
        serial.push_back(ConvertToMemory(r, w.opened.log).bytes);
    }
    std::vector<std::string> parallel(requests.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        threads.emplace_back([&, i] {
            for (int repeat = 0; repeat < 20; ++repeat) {
                auto opened =
                    OpenLogBytes("well.LOG", test::BuildLog(WholeLog()), UnitMode::Decimetre, '.');
                parallel[i] = ConvertToMemory(requests[i], opened.log).bytes;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(parallel, serial);
}

}  // namespace
}  // namespace bw
