// Runs the built borewise-convert with the plot options: plots beside the tables or alone,
// named like the tables, and refused as usage errors by a tool built without plots.

#include <gtest/gtest.h>

#include <filesystem>

#include "LogBuilder.h"
#include "RunProgram.h"

namespace bw {
namespace {

using test::ProgramResult;

// Path of the built tool, given to the compiler as BOREWISE_CONVERT_PROGRAM; every test here runs
// that binary as a separate process.
const std::string kTool = BOREWISE_CONVERT_PROGRAM;

// Returns at most the first count bytes of a file, enough to check a format signature; a shorter
// file gives all its bytes instead of reading past its end.
std::string Head(const std::string& path, std::size_t count) {
    const auto bytes = test::ReadFile(path);
    return std::string(bytes.begin(),
                       bytes.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes.size())));
}

// Each test gets a fresh temporary folder holding a.LOG and b.ZH, both the same built log, and
// runs the tool with that folder as its working directory, so relative names land inside it.
class CliPlot : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto log = test::BuildLog(test::FaultWellLog());
        test::WriteFile(dir.file("a.LOG"), log);
        test::WriteFile(dir.file("b.ZH"), log);
    }
    ProgramResult Run(const std::vector<std::string>& args) {
        return test::RunProgram(kTool, args, dir.path());
    }
    test::TempDir dir;
};

#ifdef BOREWISE_WITH_PLOT

TEST_F(CliPlot, APlotBesideTheTable) {
    const ProgramResult r = Run({"--plot", "a.pdf", "a.LOG"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "borewise-convert: 1 converted, 1 plotted, 0 failed\n");
    // '%PDF-' here and \x89PNG below are the standard first bytes of PDF and PNG files.
    EXPECT_EQ(Head(dir.file("a.pdf"), 5), "%PDF-");
    // The table is still written beside its input, ending in .txt by default.
    EXPECT_TRUE(std::filesystem::exists(dir.file("a.txt")));
}

TEST_F(CliPlot, PlotsAloneNamedLikeTheTablesInTheFolder) {
    std::filesystem::create_directory(dir.file("plots"));
    const ProgramResult r =
        Run({"--plot-only", "-d", "plots", "--plot-format", "png", "a.LOG", "b.ZH", "c.LOG"});
    // A missing INPUT makes the exit status 1 but does not stop the other inputs being plotted.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "borewise-convert: error: 'c.LOG': cannot open: No such file or directory\n"
              "borewise-convert: 2 plotted, 1 failed\n");
    // No .txt appears anywhere: --plot-only writes no tables, and the plots go into the -d folder,
    // named after their inputs.
    EXPECT_EQ(test::ListFolder(dir.path()),
              (std::vector<std::string>{"a.LOG", "b.ZH", "plots/", "plots/a.png", "plots/b.png"}));
    EXPECT_EQ(Head(dir.file("plots/a.png"), 4), "\x89PNG");
}

TEST_F(CliPlot, APlotNeverReplacesAnInputOrItsTable) {
    test::WriteFile(dir.file("w.svg"), test::BuildLog(test::FaultWellLog()));
    const auto before = test::ReadFile(dir.file("w.svg"));
    // The plot file named here is the INPUT itself; the run must fail for that file and leave its
    // bytes untouched.
    ProgramResult r = Run({"--plot-only", "--plot", "w.svg", "w.svg"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(test::ReadFile(dir.file("w.svg")), before);
    EXPECT_NE(r.err.find("0 plotted, 1 failed"), std::string::npos);

    r = Run({"--format", "csv", "--plot", "a.csv", "a.LOG"});
    EXPECT_EQ(r.exitCode, 2);  // .csv is no plot
    r = Run({"--plot-format", "svg", "-o", "a.svg", "a.LOG"});
    // This clash is found per file while running, so it gives exit status 1 with an error rather
    // than the usage status 2.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("'a.svg': the plot would overwrite the table of 'a.LOG'"),
              std::string::npos);
}

// The drawing is a module beside the tool, loaded for the first plot. A tool whose module is
// missing still converts, and the plot fails with the module's path.
TEST_F(CliPlot, APlotWithoutTheDrawingModuleFailsAndTheTableIsWritten) {
    // A copy of the tool in a bin folder looks for its drawing module relative to itself, under
    // the test folder's lib/borewise, which does not exist.
    std::filesystem::create_directory(dir.file("bin"));
    std::filesystem::copy_file(kTool, dir.file("bin/borewise-convert"));
    std::filesystem::permissions(dir.file("bin/borewise-convert"),
                                 std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    const ProgramResult r = test::RunProgram(dir.file("bin/borewise-convert"),
                                             {"--plot", "a.pdf", "a.LOG"}, dir.path());
    EXPECT_EQ(r.exitCode, 1);
    // The canonical path is used because the tool reports the fully resolved module path.
    const std::string module =
        std::filesystem::canonical(dir.path()).string() + "/lib/borewise/borewise-plot.so";
    // rfind from position 0 checks only the start of the text; the loader's own reason follows it.
    EXPECT_EQ(r.err.rfind("borewise-convert: error: 'a.LOG': '" + module +
                              "': cannot load the plot drawing: ",
                          0),
              0u)
        << r.err;
    EXPECT_NE(r.err.find("borewise-convert: 1 converted, 0 plotted, 1 failed\n"), std::string::npos)
        << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir.file("a.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.pdf")));
}

// --no-clobber keeps the plots too; with --plot-only an existing table does not count, since
// none would be written.
TEST_F(CliPlot, NoClobberKeepsExistingPlotsAndTables) {
    test::WriteFile(dir.file("a.png"), std::vector<std::uint8_t>{'o', 'l', 'd'});
    test::WriteFile(dir.file("b.txt"), std::vector<std::uint8_t>{'o', 'l', 'd'});
    // -j 1 keeps the skip messages in input order.
    ProgramResult r = Run({"--no-clobber", "-j", "1", "--plot-format", "png", "a.LOG", "b.ZH"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err,
              "borewise-convert: skipped 'a.LOG': its plot 'a.png' exists (--no-clobber)\n"
              "borewise-convert: skipped 'b.ZH': its table 'b.txt' exists (--no-clobber)\n"
              "borewise-convert: 0 converted, 0 plotted, 2 skipped, 0 failed\n");
    EXPECT_EQ(test::ListFolder(dir.path()),
              (std::vector<std::string>{"a.LOG", "a.png", "b.ZH", "b.txt"}));
    EXPECT_EQ(Head(dir.file("a.png"), 3), "old");

    // With --plot-only, b.txt no longer blocks b.ZH, so b.png is written and the old table stays.
    r = Run({"--no-clobber", "-j", "1", "--plot-only", "--plot-format", "png", "a.LOG", "b.ZH"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err,
              "borewise-convert: skipped 'a.LOG': its plot 'a.png' exists (--no-clobber)\n"
              "borewise-convert: 1 plotted, 1 skipped, 0 failed\n");
    EXPECT_EQ(Head(dir.file("b.png"), 4), "\x89PNG");
    EXPECT_EQ(Head(dir.file("b.txt"), 3), "old");
}

#else

// Without plot support, --plot is a usage error with status 2 and writes nothing, while a plain
// conversion still works.
TEST_F(CliPlot, AToolWithoutPlotsRefusesThemAndStillConverts) {
    ProgramResult r = Run({"--plot", "a.pdf", "a.LOG"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err,
              "borewise-convert: this borewise-convert is built without plots; --plot and "
              "--plot-format are not available\n"
              "Try 'borewise-convert --help' for more information.\n");
    EXPECT_EQ(test::ListFolder(dir.path()), (std::vector<std::string>{"a.LOG", "b.ZH"}));
    r = Run({"a.LOG"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("a.txt")));
}

#endif

}  // namespace
}  // namespace bw
