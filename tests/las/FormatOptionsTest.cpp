/*
 * Checks how ParseCommandLine reads the output format options and which options of another format
 * it refuses, and with what message. It also checks that HelpText names the formats' terms, how
 * OutputPathFor and PlanOutputs give an input the chosen format's extension, and that
 * MakeRunRequest carries the parsed options into a RunRequest. Each test runs a table of cases
 * through the same call, building the argument list with Args.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileSettings.h"
#include "Options.h"
#include "OutputPlan.h"

namespace bw::cli {
namespace {

// Puts the program name first, as the first argument, so the parser reads the given words as the
// arguments after it.
std::vector<std::string> Args(const std::vector<std::string>& words) {
    std::vector<std::string> args{"borewise-convert"};
    args.insert(args.end(), words.begin(), words.end());
    return args;
}

TEST(FormatOptions, FormatAndByteOrderMarkAreParsed) {
    struct Case {
        std::vector<std::string> words;
        OutputFormat format;
        bool byteOrderMark;
    };
    // The cases expect table with a byte order mark when no format is given, and both
    // "--format=csv" and "--format csv" to work. They expect a later --format to win over an
    // earlier one, --no-bom to be accepted before the --format csv it needs, and "--form" to act
    // as --format.
    const Case cases[] = {
        {{"a.LOG"}, OutputFormat::Table, true},
        {{"--format", "table", "--tab", "--concise", "--count", "3", "a.LOG"},
         OutputFormat::Table,
         true},
        {{"--format", "las", "a.LOG"}, OutputFormat::Las, true},
        {{"--format=csv", "a.LOG"}, OutputFormat::Csv, true},
        {{"--format", "csv", "--no-bom", "a.LOG"}, OutputFormat::Csv, false},
        {{"--no-bom", "--format", "las", "--format", "csv", "a.LOG"}, OutputFormat::Csv, false},
        {{"--form", "las", "a.LOG"}, OutputFormat::Las, true},
    };
    for (const Case& c : cases) {
        const ParseOutcome got = ParseCommandLine(Args(c.words));
        // Stops at a failed parse and shows the parser's error, so the fields below are never read
        // from a refused command line.
        ASSERT_EQ(got.action, Action::Convert) << got.error;
        EXPECT_EQ(got.options.format, c.format) << c.words[0];
        EXPECT_EQ(got.options.byteOrderMark, c.byteOrderMark) << c.words[0];
    }
}

// An option that the chosen format does not read is refused rather than silently ignored.
TEST(FormatOptions, OptionsOfAnotherFormatAreRefused) {
    struct Case {
        std::vector<std::string> words;
        const char* error;
    };
    // Format names match by case, so 'LAS' is refused. "--format a.LOG" takes the input name as
    // the format word, and a lone --no-bom is refused because the format is then table.
    const Case cases[] = {
        {{"--format", "xml", "a.LOG"},
         "--format: 'xml' is not an output format; need table, las or csv"},
        {{"--format", "LAS", "a.LOG"},
         "--format: 'LAS' is not an output format; need table, las or csv"},
        {{"--format", "las", "--tab", "a.LOG"}, "--tab applies to --format table only, not las"},
        {{"--format", "csv", "--concise", "a.LOG"},
         "--concise applies to --format table only, not csv"},
        {{"--count", "2", "--format", "las", "a.LOG"},
         "--count applies to --format table only, not las"},
        {{"--no-bom", "a.LOG"}, "--no-bom applies to --format csv only"},
        {{"--format", "las", "--no-bom", "a.LOG"}, "--no-bom applies to --format csv only"},
        {{"--format", "a.LOG"},
         "--format: 'a.LOG' is not an output format; need table, las or csv"},
    };
    for (const Case& c : cases) {
        const ParseOutcome got = ParseCommandLine(Args(c.words));
        // Streams the expected message so that a wrong action shows which case failed.
        EXPECT_EQ(got.action, Action::UsageError) << c.error;
        EXPECT_EQ(got.error, c.error);
    }
}

TEST(FormatOptions, HelpDocumentsTheFormats) {
    const std::string help = HelpText();
    for (const char* text : {"--format FORMAT", "--no-bom", "(.las, .csv)", "LAS 2.0", "metres (M)",
                             "use --metric", "C07", "GR_2", "-999.25", "STEP is the output step, exactly",
                             "--decimals N", "start + i x step", "shortest form",
                             "\\xNN", "QUXIAN", "CNL", "RFC 4180", "byte order mark"}) {
        EXPECT_NE(help.find(text), std::string::npos) << text;
    }
}

TEST(FormatOptions, DefaultOutputNameTakesTheFormatsExtension) {
    struct Case {
        std::string input;
        std::optional<std::string> output, dir;
        std::string extension, want;
    };
    // The cases expect the extension to replace only the last suffix ("w.x.ZH" gives "w.x.las")
    // and to be added when there is none. A folder keeps the base name, and a given output name is
    // used as it stands.
    const Case cases[] = {
        {"a/w.LOG", {}, {}, ".txt", "a/w.txt"},
        {"a/w.LOG", {}, {}, ".las", "a/w.las"},
        {"a/w", {}, {}, ".csv", "a/w.csv"},
        {"a/w.x.ZH", {}, "out", ".las", "out/w.x.las"},
        {"a/w.LOG", "given.txt", {}, ".las", "given.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OutputPathFor(c.input, c.output, c.dir, c.extension), c.want) << c.input;
    }
    // One input with no output name or folder gives one planned output, named as OutputPathFor
    // would name it.
    const auto plan = PlanOutputs({"a/w.LOG"}, {}, {}, ".csv");
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].output, "a/w.csv");
}

TEST(FormatOptions, RunRequestCarriesTheFormat) {
    const ParseOutcome parsed = ParseCommandLine(Args({"--format", "csv", "--no-bom", "a.LOG"}));
    ASSERT_EQ(parsed.action, Action::Convert) << parsed.error;
    // Without LAS options the request keeps their defaults: no date, ASCII encoding and no
    // mnemonic map.
    const RunRequest r = MakeRunRequest(parsed.options, FieldTexts{}, {true}, "a.csv");
    EXPECT_EQ(r.format, OutputFormat::Csv);
    EXPECT_FALSE(r.csvByteOrderMark);
    EXPECT_TRUE(r.lasDate.empty());
    EXPECT_FALSE(r.csvMnemonics);
    EXPECT_EQ(r.lasEncoding, LasEncoding::Ascii);
    EXPECT_EQ(r.mnemonics, nullptr);

    ParseOutcome las = ParseCommandLine(Args({"--format", "las", "--las-encoding", "gb18030",
                                              "--mnemonics", "m.txt", "a.LOG"}));
    ASSERT_EQ(las.action, Action::Convert) << las.error;
    // The map is set on the parsed options rather than read from m.txt, and the request must carry
    // it through.
    las.options.mnemonics = std::make_shared<const MnemonicMap>(MnemonicMap{{"GR", "GRC"}});
    const RunRequest l = MakeRunRequest(las.options, FieldTexts{}, {true}, "a.las");
    EXPECT_EQ(l.lasEncoding, LasEncoding::Gb18030);
    ASSERT_NE(l.mnemonics, nullptr);
    EXPECT_EQ(l.mnemonics->at("GR"), "GRC");

    const ParseOutcome csv = ParseCommandLine(Args({"--format", "csv", "--csv-mnemonics", "a.LOG"}));
    EXPECT_TRUE(MakeRunRequest(csv.options, FieldTexts{}, {true}, "a.csv").csvMnemonics);
}

}  // namespace
}  // namespace bw::cli
