// Where a table may go and what the terminal sees: output targets that are streams, devices and
// links, standard input as the log, signals and closed pipes while the tool waits or prints,
// hostile names, and the syncs that make a table durable. Each case runs the built tool through
// /bin/sh, so that redirections, FIFOs and pipes are real, and checks every file left behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "LogBuilder.h"

namespace bw {
namespace {

using test::ChildResult;
using test::ListFolder;
using test::TempDir;

const std::string kProgram = BOREWISE_CONVERT_PROGRAM;

std::string Text(const std::string& path) {
    const auto bytes = test::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

void Put(const std::string& path, const std::string& text) {
    test::WriteFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// `script` with $P standing for the tool, run by /bin/sh in `dir`.
ChildResult Shell(const std::string& dir, const std::string& script) {
    return test::RunChild("/bin/sh", {"-c", "P='" + kProgram + "'; " + script}, {.cwd = dir});
}

// The table of well.LOG as the tool writes it into a regular file, to compare streams with.
std::string RegularTable(const std::string& dir) {
    const ChildResult r = Shell(dir, "$P -q -o reference.txt well.LOG");
    EXPECT_EQ(r.exitCode, 0) << Describe(r) << r.err;
    std::string table = Text(dir + "/reference.txt");
    std::filesystem::remove(dir + "/reference.txt");
    return table;
}

struct TargetCase {
    std::string name;
    std::function<void(const std::string& dir)> prepare;
    std::string script;
    int exitCode;
    std::string err;
    std::string out;                 ///< "TABLE" stands for the table's bytes
    std::vector<std::string> after;  ///< the folder afterwards, besides well.LOG
    std::string checkFile;           ///< a file whose bytes are checked, if any
    std::string checkText;           ///< its expected bytes; "TABLE" stands for the table
};

void PrintTo(const TargetCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Replace(std::string text, const std::string& table) {
    const auto at = text.find("TABLE");
    if (at != std::string::npos) text.replace(at, 5, table);
    return text;
}

const std::string kOne = "borewise-convert: 1 converted, 0 failed\n";

std::string Failed(const std::string& error, int converted = 0) {
    return "borewise-convert: error: " + error +
           "\nborewise-convert: " + std::to_string(converted) + " converted, 1 failed\n";
}

std::vector<TargetCase> TargetCases() {
    return {
        {"DevStdoutAppendsToTheShellsFile",
         [](const std::string& d) { Put(d + "/f.txt", "earlier\n"); },
         "$P -o /dev/stdout well.LOG >> f.txt",
         0,
         kOne,
         "",
         {"f.txt"},
         "f.txt",
         "earlier\nTABLE"},
        {"DevFdAppendsToTheShellsFile",
         [](const std::string& d) { Put(d + "/f.txt", "earlier\n"); },
         "$P -o /dev/fd/3 well.LOG 3>> f.txt",
         0,
         kOne,
         "",
         {"f.txt"},
         "f.txt",
         "earlier\nTABLE"},
        {"DashIsStandardOutput", {}, "$P -o - well.LOG", 0, kOne, "TABLE", {}, "", ""},
        {"DevNullIsWrittenInPlace",
         {},
         "$P -o /dev/null well.LOG; ls -l /dev/null | cut -c1",
         0,
         kOne,
         "c\n",
         {},
         "",
         ""},
        {"DashInputIsStandardInput",
         {},
         "$P -o t.txt - < well.LOG",
         0,
         kOne,
         "",
         {"t.txt"},
         "t.txt",
         "TABLE"},
        {"DashInputFromAPipe", {}, "cat well.LOG | $P -o - -", 0, kOne, "TABLE", {}, "", ""},
        {"DashInputNeedsAnOutput",
         {},
         "$P - < well.LOG",
         2,
         "borewise-convert: INPUT '-' (standard input) needs -o/--output to name its table\n"
         "Try 'borewise-convert --help' for more information.\n",
         "",
         {},
         "",
         ""},
        {"TableOfStandardInputOverItsOwnFileIsRefused",
         {},
         "$P -o - - < well.LOG >> well.LOG",
         1,
         Failed("'-': not converted: its table '-' would overwrite the INPUT itself"),
         "",
         {},
         "",
         ""},
        {"FifoWithAReaderGetsTheTable",
         [](const std::string& d) { ASSERT_EQ(::mkfifo((d + "/p").c_str(), 0644), 0); },
         "cat p > got.txt & $P -o p well.LOG; wait",
         0,
         kOne,
         "",
         {"got.txt", "p"},
         "got.txt",
         "TABLE"},
        {"FifoNobodyReadsEndsBySigterm",
         [](const std::string& d) { ASSERT_EQ(::mkfifo((d + "/p").c_str(), 0644), 0); },
         "exec 2>/dev/null; $P -o p well.LOG & pid=$!; sleep 0.3; kill -TERM $pid; wait $pid; "
         "echo $?",
         0,
         "",
         "143\n",
         {"p"},
         "",
         ""},
        {"StalledPipeEndsBySigterm",
         [](const std::string& d) {
             // A table larger than a pipe holds, so that the tool waits for its reader.
             const ChildResult made =
                 test::RunChild(MAKE_DEMO_LOG_PROGRAM, {"-o", "big.ZH"}, {.cwd = d});
             ASSERT_EQ(made.exitCode, 0) << made.err;
         },
         "exec 2>/dev/null; mkfifo q; exec 3<> q; $P -o - big.ZH > q & pid=$!; sleep 0.3; "
         "kill -TERM $pid; wait $pid; echo $?",
         0,
         "",
         "143\n",
         {"big.ZH", "q"},
         "",
         ""},
        {"ClosedStderrPipeLosesNoConversion",
         [](const std::string& d) {
             std::filesystem::copy_file(d + "/well.LOG", d + "/b.LOG");
             std::filesystem::copy_file(d + "/well.LOG", d + "/c.LOG");
         },
         "( sleep 0.3; $P -j 2 well.LOG b.LOG c.LOG 2>&1; echo $? > rc ) | true; sleep 0.1; "
         "while [ ! -s rc ]; do sleep 0.05; done; cat rc",
         0,
         "",
         "0\n",
         {"b.LOG", "b.txt", "c.LOG", "c.txt", "rc", "well.txt"},
         "c.txt",
         "TABLE"},
        {"LinkBetweenPlannedTablesIsRefused",
         [](const std::string& d) {
             std::filesystem::create_directory(d + "/out");
             std::filesystem::copy_file(d + "/well.LOG", d + "/b.LOG");
             std::filesystem::create_symlink("well.txt", d + "/out/b.txt");
         },
         "$P -j 1 -d out well.LOG b.LOG",
         1,
         "borewise-convert: error: 'well.LOG': not converted: its table 'out/well.txt' is also "
         "the table of 'b.LOG'; convert them into different folders with -d/--output-dir\n"
         "borewise-convert: error: 'b.LOG': not converted: its table 'out/b.txt' is also the "
         "table of 'well.LOG'; convert them into different folders with -d/--output-dir\n"
         "borewise-convert: 0 converted, 2 failed\n",
         "",
         {"b.LOG", "out/", "out/b.txt"},
         "",
         ""},
    };
}

class OutputTarget : public testing::TestWithParam<TargetCase> {};

TEST_P(OutputTarget, WritesWhereItShouldAndNothingElse) {
    const TargetCase& c = GetParam();
    TempDir dir;
    test::WriteFile(dir.file("well.LOG"), test::BuildLog(test::FaultWellLog()));
    const std::string table = RegularTable(dir.path());
    if (c.prepare) c.prepare(dir.path());

    const ChildResult r = Shell(dir.path(), c.script);
    ASSERT_TRUE(r.started && !r.timedOut && r.signal == 0) << Describe(r);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, Replace(c.out, table));
    std::vector<std::string> expected{"well.LOG"};
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListFolder(dir.path()), expected);
    if (!c.checkFile.empty()) {
        EXPECT_EQ(Text(dir.file(c.checkFile)), Replace(c.checkText, table));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputTarget, testing::ValuesIn(TargetCases()),
                         [](const testing::TestParamInfo<TargetCase>& tested) {
                             return tested.param.name;
                         });

struct HostileCase {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    std::string out;
    std::string err;
};

// Names from the file system and texts from logs reach the terminal only escaped, in errors,
// warnings, usage errors and --info alike; the bytes of the table are not touched.
TEST(OutputTargets, HostileNamesComeOutEscapedEverywhere) {
    TempDir dir;
    const std::string clears = "x\x1b[2J\nborewise-convert: 9 converted, 0 failed\n.LOG";
    test::WriteFile(dir.file(clears), std::vector<std::uint8_t>(300, 7));
    test::LogSpec spec = test::FaultWellLog();
    spec.names = {"\x1b[2J", "\x81\x30\x83\x37"};
    // GB18030 for U+009B (one-byte CSI) and U+202E (right-to-left override).
    spec.textA = "\x81\x30\x83\x37 RUN";
    spec.textB = "\x81\x36\xa7\x31 WELL";
    test::WriteFile(dir.file("evil\xe2\x80\xae.LOG"), test::BuildLog(spec));
    const HostileCase cases[] = {
        {"a file name with ESC and a newline",
         {clears},
         1,
         "",
         "borewise-convert: error: 'x\\x1B[2J\\x0Aborewise-convert: 9 converted, 0 "
         "failed\\x0A.LOG': header: file has 300 bytes, need 512\n"
         "borewise-convert: 0 converted, 1 failed\n"},
        {"curve names and a bidi override in a message",
         {"evil\xe2\x80\xae.LOG", "-o", "-", "--curves", "XX"},
         1,
         "",
         "borewise-convert: error: 'evil\\u202E.LOG': --curves: no curve is named 'XX'; the "
         "log has '\\x1B[2J', '\\xC2\\x9B'\n"
         "borewise-convert: 0 converted, 1 failed\n"},
        {"a usage error quoting the option",
         {"--\x1b[2J", "a.LOG"},
         2,
         "",
         "borewise-convert: unknown option '--\\x1B[2J'\n"
         "Try 'borewise-convert --help' for more information.\n"},
    };
    for (const auto& c : cases) {
        const ChildResult r = test::RunChild(kProgram, c.args, {.cwd = dir.path()});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
    }
    const ChildResult info =
        test::RunChild(kProgram, {"--info", "evil\xe2\x80\xae.LOG"}, {.cwd = dir.path()});
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_NE(info.out.find("text-a: \\xC2\\x9B RUN\ntext-b: \\u202E WELL\n"), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("curve 0: \\x1B[2J (2J)\ncurve 1: \\xC2\\x9B (C01)\n"),
              std::string::npos)
        << info.out;
    // The name as --info shows it selects the curve.
    const ChildResult picked =
        test::RunChild(kProgram, {"evil\xe2\x80\xae.LOG", "-q", "-o", "-", "--curves", "\\x1B[2J"},
                       {.cwd = dir.path()});
    EXPECT_EQ(picked.exitCode, 0) << picked.err;
    EXPECT_NE(picked.out.find("\x1b[2J"), std::string::npos) << "the table keeps the raw name";
}

// A curve name a spreadsheet would run as a formula keeps its bytes unless --csv-safe asks for
// the apostrophe; numbers, negative ones included, are never touched.
TEST(OutputTargets, CsvSafeDefusesFormulaNamesOnly) {
    TempDir dir;
    test::LogSpec spec = test::FaultWellLog();
    spec.curveCount = 4;
    spec.names = {"=1+2", "-GR", "@X", "+RT"};
    spec.frames = {{-1, -2, -3, -4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}};
    test::WriteFile(dir.file("f.LOG"), test::BuildLog(spec));
    const ChildResult plain = test::RunChild(
        kProgram, {"f.LOG", "-q", "--format", "csv", "--no-bom", "-o", "-"}, {.cwd = dir.path()});
    EXPECT_EQ(plain.out.substr(0, plain.out.find('\n', plain.out.find('\n') + 1) + 1),
              "DEPTH,=1+2,-GR,@X,+RT\r\n1000.0,-1,-2,-3,-4\r\n");
    const ChildResult safe = test::RunChild(
        kProgram, {"f.LOG", "-q", "--format", "csv", "--no-bom", "--csv-safe", "-o", "-"},
        {.cwd = dir.path()});
    EXPECT_EQ(safe.out.substr(0, safe.out.find('\n', safe.out.find('\n') + 1) + 1),
              "DEPTH,'=1+2,'-GR,'@X,'+RT\r\n1000.0,-1,-2,-3,-4\r\n");
    const ChildResult table =
        test::RunChild(kProgram, {"f.LOG", "--csv-safe", "-o", "-"}, {.cwd = dir.path()});
    EXPECT_EQ(table.exitCode, 2);
    EXPECT_EQ(table.err,
              "borewise-convert: --csv-safe applies to --format csv only\n"
              "Try 'borewise-convert --help' for more information.\n");
}

// A log without curves has frames of no bytes: its depth range alone makes the table, which can
// be huge. It converts as before, with a note, and --info tells the rows beforehand.
TEST(OutputTargets, LogWithoutCurvesGetsANoteAndInfoCountsItsRows) {
    TempDir dir;
    test::LogSpec spec = test::FaultWellLog();
    spec.curveCount = 0;
    spec.names.clear();
    spec.frames.clear();
    spec.endDepth = 1100.0f;
    test::WriteFile(dir.file("none.LOG"), test::BuildLog(spec));
    const ChildResult r =
        test::RunChild(kProgram, {"none.LOG", "--step", "0.5"}, {.cwd = dir.path()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err,
              "borewise-convert: note: 'none.LOG': the log has no curves: its table is one row of "
              "depths for every output depth of its range (--info shows how many rows)\n" +
                  kOne);
    const ChildResult info =
        test::RunChild(kProgram, {"--info", "--step", "0.5", "none.LOG"}, {.cwd = dir.path()});
    EXPECT_NE(info.out.find("\nrows: 201\n"), std::string::npos) << info.out;
    const std::string table = Text(dir.file("none.txt"));
    EXPECT_NE(table.find("  1100.000\r\n"), std::string::npos);
}

// A block device is a disk: a typo must never overwrite one. The device node is made in the
// test's folder, so no real disk is named.
TEST(OutputTargets, BlockDeviceIsRefused) {
    TempDir dir;
    test::WriteFile(dir.file("well.LOG"), test::BuildLog(test::FaultWellLog()));
    if (::mknod(dir.file("disk").c_str(), S_IFBLK | 0600, makedev(7, 250)) != 0) {
        GTEST_SKIP() << "cannot make a block device node here (needs root outside a container)";
    }
    const ChildResult r = Shell(dir.path(), "$P -o disk well.LOG");
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_EQ(r.err, Failed("'well.LOG': 'disk': cannot write the table: it is a block device; "
                            "refused to protect the disk"));
}

// A killed run leaves the old table or the whole new one, and no other file, wherever it is
// killed: the table is written into an unnamed file that gets its name only when complete.
TEST(OutputTargets, KillNineAnywhereLeavesTheOldTableOrTheNewOneAndNoStrayFile) {
    TempDir dir;
    const ChildResult made = test::RunChild(
        MAKE_DEMO_LOG_PROGRAM, {"-o", "big.ZH", "--curves", "24", "--size", "20000000"},
        {.cwd = dir.path()});
    ASSERT_EQ(made.exitCode, 0) << Describe(made) << made.err;
    const ChildResult full = Shell(dir.path(), "$P -q -o new.txt big.ZH");
    ASSERT_EQ(full.exitCode, 0) << full.err;
    const std::string whole = Text(dir.file("new.txt"));
    for (const char* delay : {"0", "0.02", "0.05", "0.1", "0.2", "0.3"}) {
        Put(dir.file("t.txt"), "an older table\r\n");
        const ChildResult r =
            Shell(dir.path(), std::string("$P -q -o t.txt big.ZH & pid=$!; sleep ") + delay +
                                  "; kill -9 $pid; wait $pid; true");
        ASSERT_TRUE(r.started && !r.timedOut) << Describe(r);
        EXPECT_EQ(ListFolder(dir.path()), (std::vector<std::string>{"big.ZH", "new.txt", "t.txt"}))
            << "killed after " << delay << " s";
        const std::string now = Text(dir.file("t.txt"));
        EXPECT_TRUE(now == "an older table\r\n" || now == whole)
            << "killed after " << delay << " s: " << now.size() << " bytes";
    }
}

// The calls of `calls` that a run of `script` makes, in order, as strace saw them; nullopt
// where strace cannot trace. A link that found its name taken is left out: only the one that
// succeeded matters.
std::optional<std::string> TracedCalls(const std::string& dir, const std::string& script,
                                       std::initializer_list<const char*> calls) {
    std::string names;
    for (const char* call : calls) names += std::string(names.empty() ? "" : ",") + call;
    const ChildResult r = Shell(dir, "strace -f -qq -e trace=" + names + " -o trace.txt " + script);
    if (r.exitCode != 0 || !std::filesystem::exists(dir + "/trace.txt")) return std::nullopt;
    std::istringstream lines(Text(dir + "/trace.txt"));
    std::string seen;
    for (std::string line; std::getline(lines, line);) {
        for (const char* call : calls) {
            const std::string open = std::string(call) + '(';
            if (line.find(open) == std::string::npos) continue;
            if (line.find("EEXIST") != std::string::npos) continue;
            seen += std::string(call) + ' ';
        }
    }
    return seen;
}

// The order that makes a table durable: the file synced before it takes the target's name, the
// folder synced after, so that a power cut cannot leave an empty table reported as written.
TEST(OutputTargets, TableIsSyncedBeforeItsRenameAndTheFolderAfter) {
    TempDir dir;
    test::WriteFile(dir.file("well.LOG"), test::BuildLog(test::FaultWellLog()));
    Put(dir.file("t.txt"), "old\n");
    const auto calls = {"fsync", "linkat", "rename"};
    const auto replaced = TracedCalls(dir.path(), "$P -q -o t.txt well.LOG", calls);
    if (!replaced) GTEST_SKIP() << "strace cannot trace here";
    EXPECT_EQ(*replaced, "fsync linkat rename fsync ");
    std::filesystem::remove(dir.file("t.txt"));
    EXPECT_EQ(TracedCalls(dir.path(), "$P -q -o t.txt well.LOG", calls), "fsync linkat fsync ");
    EXPECT_EQ(TracedCalls(dir.path(), "$P -q --no-sync -o t.txt well.LOG", calls),
              "linkat rename ");
}

// A large table starts its way to the disk while it is still being written, so that the final
// sync waits for little; so does one that replaces a file, which the file system flushes at the
// rename anyway. A throwaway new table (--no-sync) is left to the kernel.
TEST(OutputTargets, LargeTableStartsItsWriteBackBehindTheWriter) {
    TempDir dir;
    // About 10 MB of table: one start of write-back, at the first 8 MiB.
    const ChildResult made = test::RunChild(MAKE_DEMO_LOG_PROGRAM,
                                            {"-o", "big.ZH", "--curves", "24", "--size", "3000000"},
                                            {.cwd = dir.path()});
    ASSERT_EQ(made.exitCode, 0) << Describe(made) << made.err;
    const auto calls = {"sync_file_range", "fsync", "linkat", "rename"};
    struct Case {
        bool newTable;  // t.txt removed first
        const char* script;
        const char* expected;
    };
    const Case cases[] = {
        {true, "$P -q -o t.txt big.ZH", "sync_file_range fsync linkat fsync "},
        {false, "$P -q -o t.txt big.ZH", "sync_file_range fsync linkat rename fsync "},
        {true, "$P -q --no-sync -o t.txt big.ZH", "linkat "},
        {false, "$P -q --no-sync -o t.txt big.ZH", "sync_file_range linkat rename "},
        {false, "$P -q -o /dev/stdout big.ZH > streamed.txt", ""},
    };
    for (const Case& c : cases) {
        if (c.newTable) std::filesystem::remove(dir.file("t.txt"));
        const auto seen = TracedCalls(dir.path(), c.script, calls);
        if (!seen) GTEST_SKIP() << "strace cannot trace here";
        EXPECT_EQ(*seen, c.expected) << c.script << (c.newTable ? ", new table" : "");
    }
    EXPECT_EQ(Text(dir.file("t.txt")), Text(dir.file("streamed.txt")));
}

}  // namespace
}  // namespace bw
