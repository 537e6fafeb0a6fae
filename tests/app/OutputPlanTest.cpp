/*
 * Checks how each INPUT's table path is chosen and how conflicts are refused before any
 * conversion. OutputPathFor derives one path from the input name, -o or -d. PlanOutputs does that
 * for every input and attaches a refusal message to each input whose table collides with another
 * input's table or lands on an input. Those paths are compared after resolving "..", symbolic
 * links, relative paths and hard links. CheckOutputDir validates the -d folder. The file-based
 * tests share a fixture that builds real files in a temporary folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "LogBuilder.h"
#include "OutputPlan.h"

namespace bw::cli {
namespace {

TEST(OutputPlan, TableNamesFollowConfirmOrTheOptions) {
    struct Case {
        const char* input;
        std::optional<std::string> output;
        std::optional<std::string> dir;
        const char* want;
    };
    // Only the last extension of the final name is dropped before ".txt" is added:
    // "/logs/well1.a.ZH" loses ".ZH" and gives "/logs/well1.a.txt". A dot in a folder name does
    // not count, and ".LOG" becomes ".txt". An -o value is used as given. A -d folder keeps the
    // base name, with or without a trailing slash.
    const Case cases[] = {
        {"/logs/well1.LOG", {}, {}, "/logs/well1.txt"},
        {"/logs/well1", {}, {}, "/logs/well1.txt"},
        {"/logs.old/well1", {}, {}, "/logs.old/well1.txt"},
        {"/logs/well1.a.ZH", {}, {}, "/logs/well1.a.txt"},
        {"/logs/well1.", {}, {}, "/logs/well1.txt"},
        {".LOG", {}, {}, ".txt"},
        {"well1.CG", {}, {}, "well1.txt"},
        {"well1.TXT", {}, {}, "well1.txt"},
        // The backslash is an ordinary character of a file name here.
        {"D:\\logs\\well1.LOG", {}, {}, "D:\\logs\\well1.txt"},
        {"/logs/well1.LOG", std::string("x/y.dat"), {}, "x/y.dat"},
        {"/logs/well1.LOG", {}, std::string("out"), "out/well1.txt"},
        {"/logs/well1.LOG", {}, std::string("out/"), "out/well1.txt"},
        {"well1.ZH", {}, std::string("/"), "/well1.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OutputPathFor(c.input, c.output, c.dir), c.want) << c.input;
    }
}

// Two input folders and an output folder, with logs that share base names across extensions and
// folders, so that tables can collide.
class OutputPlanFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folders come first, so the files below have somewhere to go.
        for (const char* name : {"a", "b", "out"})
            std::filesystem::create_directory(dir.file(name));
        for (const char* name :
             {"a/well1.LOG", "a/well1.ZH", "a/well2.LOG", "b/well1.LOG", "a/notes.txt"}) {
            test::WriteFile(dir.file(name), {1, 2, 3});
        }
    }
    // Absolute path inside the temporary folder, so that expected messages use the same text
    // PlanOutputs is given.
    std::string P(const char* name) const { return dir.file(name); }
    test::TempDir dir;
};

TEST_F(OutputPlanFiles, DistinctTablesAreAllowed) {
    const auto plan = PlanOutputs({P("a/well1.LOG"), P("a/well2.LOG"), P("b/well1.LOG")}, {}, {});
    ASSERT_EQ(plan.size(), 3u);
    // refusal is optional, and the streamed *f.refusal is evaluated only when the check fails,
    // that is, only when it holds a message.
    for (const auto& f : plan) EXPECT_FALSE(f.refusal) << *f.refusal;
    EXPECT_EQ(plan[0].output, P("a/well1.txt"));
}

TEST_F(OutputPlanFiles, TwoInputsWithOneTableAreBothRefused) {
    // well1.LOG and well1.ZH both map to a/well1.txt, so both are refused and each message names
    // the other. well2.LOG is unaffected, and the plan keeps the input order.
    const auto plan = PlanOutputs({P("a/well1.LOG"), P("a/well2.LOG"), P("a/well1.ZH")}, {}, {});
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_EQ(plan[0].refusal, "'" + P("a/well1.LOG") + "': not converted: its table '" +
                                   P("a/well1.txt") + "' is also the table of '" + P("a/well1.ZH") +
                                   "'; convert them into different folders with -d/--output-dir");
    EXPECT_FALSE(plan[1].refusal);
    EXPECT_EQ(plan[2].refusal, "'" + P("a/well1.ZH") + "': not converted: its table '" +
                                   P("a/well1.txt") + "' is also the table of '" +
                                   P("a/well1.LOG") +
                                   "'; convert them into different folders with -d/--output-dir");
}

TEST_F(OutputPlanFiles, SameNamesFromTwoFoldersCollideInOneOutputFolder) {
    // With -d out, both well1.LOG inputs map to out/well1.txt.
    const auto plan = PlanOutputs({P("a/well1.LOG"), P("b/well1.LOG")}, {}, P("out"));
    EXPECT_TRUE(plan[0].refusal);
    EXPECT_TRUE(plan[1].refusal);
}

TEST_F(OutputPlanFiles, PathsAreComparedResolved) {
    // The same folder reached through "..", a symbolic link and a relative path.
    std::filesystem::create_directory_symlink(P("a"), P("link"));
    const std::string viaDots = P("b/../a/well1.ZH");
    const std::string viaLink = P("link/well1.LOG");
    auto plan = PlanOutputs({viaDots, viaLink}, {}, {});
    EXPECT_TRUE(plan[0].refusal);
    EXPECT_TRUE(plan[1].refusal);

    // The working directory is restored right after planning, before any check, so later tests
    // never run from inside a/.
    const std::string cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(P("a"));
    plan = PlanOutputs({"well1.LOG", P("a/well1.ZH")}, {}, {});
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(plan[0].refusal);
    EXPECT_TRUE(plan[1].refusal);
}

// A repeated input gets its own wording, which points at the duplicate rather than at -d.
TEST_F(OutputPlanFiles, TheSameInputTwiceIsRefusedAndSaysSo) {
    const auto plan = PlanOutputs({P("a/well1.LOG"), P("a/well1.LOG")}, {}, {});
    const std::string want = "'" + P("a/well1.LOG") + "': not converted: its table '" +
                             P("a/well1.txt") + "' is also the table of '" + P("a/well1.LOG") +
                             "' (the same INPUT given more than once)";
    EXPECT_EQ(plan[0].refusal, want);
    EXPECT_EQ(plan[1].refusal, want);
}

TEST_F(OutputPlanFiles, ATableThatIsAnInputIsRefused) {
    // notes.txt keeps its name, so its table would be the log itself.
    auto plan = PlanOutputs({P("a/notes.txt"), P("a/well2.LOG")}, {}, {});
    EXPECT_EQ(plan[0].refusal, "'" + P("a/notes.txt") + "': not converted: its table '" +
                                   P("a/notes.txt") + "' would overwrite the INPUT itself");
    EXPECT_FALSE(plan[1].refusal);

    // The message quotes the -o path as given, not resolved.
    plan = PlanOutputs({P("a/well2.LOG")}, P("a/../a/well2.LOG"), {});
    EXPECT_EQ(plan[0].refusal, "'" + P("a/well2.LOG") + "': not converted: its table '" +
                                   P("a/../a/well2.LOG") + "' would overwrite the INPUT itself");

    // A hard link is the same file under another name.
    ASSERT_EQ(::link(P("a/well2.LOG").c_str(), P("b/hard.txt").c_str()), 0);
    plan = PlanOutputs({P("a/well2.LOG")}, P("b/hard.txt"), {});
    EXPECT_TRUE(plan[0].refusal);

    // With -d, one INPUT's table can land on another INPUT.
    test::WriteFile(P("out/well1.txt"), {1});
    // With -d, b/well1.LOG's table out/well1.txt is the first INPUT itself, so the message names
    // that input.
    plan = PlanOutputs({P("out/well1.txt"), P("b/well1.LOG")}, {}, P("out"));
    EXPECT_EQ(plan[1].refusal, "'" + P("b/well1.LOG") + "': not converted: its table '" +
                                   P("out/well1.txt") + "' would overwrite the INPUT '" +
                                   P("out/well1.txt") + "'");
}

// nullopt means the folder is usable. A missing path carries the system's error text, and an
// existing non-folder gets its own message.
TEST_F(OutputPlanFiles, OutputFolderMustBeAFolder) {
    EXPECT_EQ(CheckOutputDir(P("out")), std::nullopt);
    EXPECT_EQ(CheckOutputDir(P("missing")),
              "-d/--output-dir: '" + P("missing") + "': No such file or directory");
    EXPECT_EQ(CheckOutputDir(P("a/well1.LOG")),
              "-d/--output-dir: '" + P("a/well1.LOG") + "' is not a folder");
}

}  // namespace
}  // namespace bw::cli
