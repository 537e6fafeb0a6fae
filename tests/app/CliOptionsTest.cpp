/*
 * Checks the command-line parser, the help text and the usage-error text of borewise-convert.
 * ParseCommandLine takes the whole argument vector, program name first, and returns a ParseOutcome
 * whose action says whether to convert, show info, show help or version, or report a usage error
 * with an error text. Accepted lines are compared with default CliOptions changed by each case, so
 * a new field needs a default and must be covered by CliOptions equality. Refused lines must give
 * UsageError with the exact message. HelpText must mention every option and exit status, and
 * UsageErrorText wraps a message with the program name and a pointer to --help.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Options.h"

namespace bw::cli {
namespace {

// Builds an argument vector as a program receives it: the program name first, then the given words
// unchanged.
std::vector<std::string> Args(const std::vector<std::string>& words) {
    // The first entry is the program name, and the cases' words follow it, so a case with no words
    // still gives a one-entry vector.
    std::vector<std::string> args{"borewise-convert"};
    args.insert(args.end(), words.begin(), words.end());
    return args;
}

// Brackets each word so failure messages show empty words and blanks; for example {"--end", ""}
// prints [--end][].
std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& w : words) text += "[" + w + "]";
    return text;
}

// Each case lists the words after the program name, a change to the default options, the expected
// INPUTs and the action. Inputs default to a.LOG and the action to Convert, so most cases name
// only what differs.
TEST(CliOptions, AcceptedCommandLinesGiveTheseOptions) {
    struct Case {
        std::vector<std::string> words;
        std::function<void(CliOptions&)> expect;  // changes from the defaults, INPUTs aside
        std::vector<std::string> inputs = {"a.LOG"};
        Action action = Action::Convert;
    };
    // Rules these cases pin down: a value may be the next word or follow '='; options may come
    // after the INPUTs; a later single-value option replaces an earlier one; a unique prefix such
    // as --met stands for the full option; and help or version wins over everything else, even a
    // following unknown option.
    const Case cases[] = {
        {{"a.LOG"}, [](CliOptions&) {}},
        {{"-o", "x.txt", "a.LOG"}, [](CliOptions& o) { o.output = "x.txt"; }},
        {{"--output=x.txt", "a.LOG"}, [](CliOptions& o) { o.output = "x.txt"; }},
        {{"a.LOG", "--output", "x.txt"}, [](CliOptions& o) { o.output = "x.txt"; }},
        {{"-d", "out", "a.LOG", "b.ZH"},
         [](CliOptions& o) { o.outputDir = "out"; },
         {"a.LOG", "b.ZH"}},
        {{"--output-dir=out/", "a.LOG"}, [](CliOptions& o) { o.outputDir = "out/"; }},
        // Setting texts are kept exactly as typed, blanks included.
        {{"--start", "1234", "--end=1500", "--step", " 0.5 ", "a.LOG"},
         [](CliOptions& o) {
             o.start = "1234";
             o.end = "1500";
             o.step = " 0.5 ";
         }},
        {{"--start", "-5", "--end", "+1e3", "a.LOG"},
         [](CliOptions& o) {
             // A word starting with '-' or '+' right after --start or --end is taken as its value,
             // not as an option.
             o.start = "-5";
             o.end = "+1e3";
         }},
        {{"--start", "1", "--start", "2", "a.LOG"}, [](CliOptions& o) { o.start = "2"; }},
        {{"--metric", "a.LOG"}, [](CliOptions& o) { o.mode = UnitMode::Metric; }},
        {{"--decimetre", "a.LOG"}, [](CliOptions& o) { o.mode = UnitMode::Decimetre; }},
        {{"--met", "a.LOG"}, [](CliOptions& o) { o.mode = UnitMode::Metric; }},
        {{"--tab", "--concise", "a.LOG"},
         [](CliOptions& o) {
             o.tab = true;
             o.concise = true;
         }},
        {{"--curves", "GR,CALI", "--curves=RT", "a.LOG"},
         [](CliOptions& o) {
             // Each --curves adds its comma-split names to the list, in order, instead of
             // replacing the earlier list.
             o.curveNames = std::vector<std::string>{"GR", "CALI", "RT"};
         }},
        {{"--curves", "GR,,", "a.LOG"},
         [](CliOptions& o) {
             // Empty pieces from trailing commas are kept as empty names, which can select an
             // empty slot; --curve-indexes refuses empty pieces instead.
             o.curveNames = std::vector<std::string>{"GR", "", ""};
         }},
        {{"--curves=", "a.LOG"}, [](CliOptions& o) { o.curveNames = std::vector<std::string>{}; }},
        // Blanks around each name are not part of it.
        {{"--curves", " GR, \tRT ,中子 ", "a.LOG"},
         [](CliOptions& o) {
             // Non-ASCII names are kept as the typed UTF-8 bytes; only the blanks and tabs around
             // them go.
             o.curveNames = std::vector<std::string>{"GR", "RT", "中子"};
         }},
        {{"--mnemonics", "m.txt", "a.LOG"}, [](CliOptions& o) { o.mnemonicsFile = "m.txt"; }},
        {{"--format", "las", "--las-encoding", "utf-8", "a.LOG"},
         [](CliOptions& o) {
             // --las-encoding is accepted only with --format las; lower-case utf-8 gives
             // LasEncoding::Utf8.
             o.format = OutputFormat::Las;
             o.lasEncoding = LasEncoding::Utf8;
         }},
        {{"--format", "las", "--las-encoding=GB18030", "a.LOG"},
         [](CliOptions& o) {
             // Encoding names are accepted in upper case too, as GB18030 shows; ascii leaves the
             // default encoding, so the next case changes only the format.
             o.format = OutputFormat::Las;
             o.lasEncoding = LasEncoding::Gb18030;
         }},
        {{"--format", "las", "--las-encoding", "ascii", "a.LOG"},
         [](CliOptions& o) { o.format = OutputFormat::Las; }},
        {{"--format", "csv", "--csv-mnemonics", "a.LOG"},
         [](CliOptions& o) {
             // --csv-mnemonics is accepted only together with --format csv.
             o.format = OutputFormat::Csv;
             o.csvMnemonics = true;
         }},
        {{"--curve-indexes", "0,2", "--curve-indexes", "5", "a.LOG"},
         [](CliOptions& o) {
             // Like --curves, repeated --curve-indexes lists are appended: 0,2 and then 5 give 0,
             // 2, 5.
             o.curveIndexes = std::vector<int>{0, 2, 5};
         }},
        {{"--curve-indexes", "", "a.LOG"},
         [](CliOptions& o) { o.curveIndexes = std::vector<int>{}; }},
        {{"--count", "-3", "a.LOG"}, [](CliOptions& o) { o.count = std::int16_t{-3}; }},
        {{"--count=32767", "a.LOG"}, [](CliOptions& o) { o.count = std::int16_t{32767}; }},
        {{"--count", "-32768", "a.LOG"}, [](CliOptions& o) { o.count = std::int16_t{-32768}; }},
        {{"-j", "4", "a.LOG"}, [](CliOptions& o) { o.jobs = 4; }},
        {{"-j4", "a.LOG"}, [](CliOptions& o) { o.jobs = 4; }},
        {{"--jobs=2", "a.LOG"}, [](CliOptions& o) { o.jobs = 2; }},
        {{"-qj2", "a.LOG"},
         [](CliOptions& o) {
             // Short flags can be bundled: -qj2 is -q plus -j, with the rest of the word, 2, as
             // its value, just as -j4 means -j 4.
             o.quiet = true;
             o.jobs = 2;
         }},
        {{"--quiet", "a.LOG"}, [](CliOptions& o) { o.quiet = true; }},
        {{"--", "-odd.LOG"}, [](CliOptions&) {}, {"-odd.LOG"}},
        {{"--strict", "--no-clobber", "-v", "a.LOG"},
         [](CliOptions& o) {
             // Each of these flags sets one boolean; -v is the short form of --verbose.
             o.strict = true;
             o.noClobber = true;
             o.verbose = true;
         }},
        {{"--verbose", "a.LOG"}, [](CliOptions& o) { o.verbose = true; }},
        {{"--info", "--json", "a.LOG"},
         [](CliOptions& o) {
             // --info changes the action to Info and also stays set in the options; --json is
             // refused without it.
             o.info = true;
             o.json = true;
         },
         {"a.LOG"},
         Action::Info},
        // --info converts nothing, so -o with several INPUTs is no contradiction there.
        {{"--info", "a.LOG", "b.ZH", "-o", "x"},
         [](CliOptions& o) {
             // The -o value is still kept in the options even though --info writes no table.
             o.info = true;
             o.output = "x";
         },
         {"a.LOG", "b.ZH"},
         Action::Info},
        // Plots.
        {{"--plot", "w.PDF", "a.LOG"}, [](CliOptions& o) { o.plot = "w.PDF"; }},
        {{"--plot-only", "--plot=p/w.svg", "a.LOG"},
         [](CliOptions& o) {
             // Options may come in any order: --plot-only before --plot still parses, so the
             // checks between options run only after every word is read.
             o.plot = "p/w.svg";
             o.plotOnly = true;
         }},
        {{"-d", "out", "--plot-format", "png", "a.LOG", "b.ZH"},
         [](CliOptions& o) {
             // Unlike --plot FILE, --plot-format suits several INPUTs, here with an output folder;
             // png gives bw::plot::PlotFormat::Png.
             o.outputDir = "out";
             o.plotFormat = bw::plot::PlotFormat::Png;
         },
         {"a.LOG", "b.ZH"}},
        {{"-h"}, [](CliOptions&) {}, {}, Action::Help},
        {{"--help", "--bogus"}, [](CliOptions&) {}, {}, Action::Help},
        {{"a.LOG", "--version"}, [](CliOptions&) {}, {}, Action::Version},
    };
    for (const auto& c : cases) {
        // Each case parses a fresh argument vector; the outcome carries the action, the options
        // and any error text.
        const ParseOutcome got = ParseCommandLine(Args(c.words));
        // ASSERT stops the test at the first wrong action and prints the parser's error text
        // beside the words.
        ASSERT_EQ(got.action, c.action) << Joined(c.words) << ": " << got.error;
        // Help and Version carry no options worth comparing, so only their action is checked.
        if (c.action == Action::Help || c.action == Action::Version) continue;
        // The expected options start from the defaults, take the case's changes and then its INPUT
        // list, which every case states or inherits.
        CliOptions want;
        c.expect(want);
        want.inputs = c.inputs;
        // This relies on CliOptions equality covering every field; a field left out of it would
        // let a wrong value pass.
        EXPECT_EQ(got.options, want) << Joined(c.words);
    }
}

// Each refused line must give UsageError and exactly this message, so rewording any parser message
// means changing its case here.
TEST(CliOptions, RefusedCommandLinesSayWhy) {
    struct Case {
        std::vector<std::string> words;
        const char* error;
    };
    // These cases also show that a bundle such as -qx names only the unknown letter, that an
    // ambiguous prefix lists every option it could be, that number checks quote the word as typed
    // even when it is empty, and that the -o check counts the INPUTs given.
    const Case cases[] = {
        {{}, "no INPUT given"},
        {{"-q"}, "no INPUT given"},
        {{"--bogus", "a"}, "unknown option '--bogus'"},
        {{"-x", "a"}, "unknown option '-x'"},
        {{"-qx", "a"}, "unknown option '-x'"},
        {{"--c", "a"},
         "option '--c' is ambiguous; it could be --concise, --curves, --curve-indexes, --count, "
         "--csv-mnemonics, --csv-safe"},
        {{"--curve", "GR", "a"},
         "option '--curve' is ambiguous; it could be --curves, --curve-indexes"},
        {{"--tab=1", "a"}, "option '--tab' takes no value"},
        {{"--quiet=yes", "a"}, "option '--quiet' takes no value"},
        {{"a", "--start"}, "option '--start' needs a value"},
        {{"a", "-o"}, "option '-o' needs a value"},
        {{"a", "-qo"}, "option '-o' needs a value"},
        {{"--start", "abc", "a"}, "--start: 'abc' is not a valid floating point value"},
        {{"--end", "", "a"}, "--end: '' is not a valid floating point value"},
        {{"--start", "1,5", "a"}, "--start: '1,5' is not a valid floating point value"},
        {{"--step", "1e39", "a"}, "--step: '1e39' is out of range for a 32-bit float"},
        {{"--metric", "--decimetre", "a"}, "--metric and --decimetre cannot be used together"},
        {{"-o", "x", "-d", "y", "a"}, "-o/--output and -d/--output-dir cannot be used together"},
        {{"-o", "x", "a", "b"},
         "-o/--output names one table, but 2 INPUTs are given; use -d/--output-dir for several"},
        {{"-o", "", "a"}, "-o/--output needs a file name"},
        {{"-d", "", "a"}, "-d/--output-dir needs a folder"},
        {{"--count", "40000", "a"}, "--count: '40000' is not a whole number from -32768 to 32767"},
        {{"--count", "1.5", "a"}, "--count: '1.5' is not a whole number from -32768 to 32767"},
        {{"--count", "", "a"}, "--count: '' is not a whole number from -32768 to 32767"},
        {{"--curve-indexes", "1,x", "a"},
         "--curve-indexes: 'x' is not a curve index; need a whole number from 0 up"},
        {{"--curve-indexes", "-1", "a"},
         "--curve-indexes: '-1' is not a curve index; need a whole number from 0 up"},
        {{"--curve-indexes", "1,,2", "a"},
         "--curve-indexes: '' is not a curve index; need a whole number from 0 up"},
        {{"-j", "0", "a"}, "-j/--jobs: '0' is not a number of jobs; need 1 or more"},
        {{"--jobs", "many", "a"}, "-j/--jobs: 'many' is not a number of jobs; need 1 or more"},
        {{"a", ""}, "an INPUT is an empty text; need a file name"},
        {{"--json", "a"}, "--json applies to --info only"},
        {{"-q", "-v", "a"}, "-q/--quiet and -v/--verbose cannot be used together"},
        {{"--no", "a"}, "option '--no' is ambiguous; it could be --no-bom, --no-clobber, --no-sync"},
        {{"--strict=yes", "a"}, "option '--strict' takes no value"},
        {{"--mnemonics", "", "a"}, "--mnemonics needs a file name"},
        {{"--format", "las", "--las-encoding", "latin1", "a"},
         "--las-encoding: 'latin1' is not a LAS encoding; need ascii, utf-8 or gb18030"},
        {{"--las-encoding", "utf-8", "a"}, "--las-encoding applies to --format las only"},
        {{"--format", "csv", "--las-encoding", "utf-8", "a"},
         "--las-encoding applies to --format las only"},
        {{"--csv-mnemonics", "a"}, "--csv-mnemonics applies to --format csv only"},
        {{"--format", "las", "--csv-mnemonics", "a"},
         "--csv-mnemonics applies to --format csv only"},
        {{"--decimals", "4", "a"},
         "--decimals applies to --format las and csv only; the table always has 3"},
        {{"--format", "las", "--decimals", "21", "a"},
         "--decimals: '21' is not a number of decimals; need 0 to 20"},
        {{"--format", "csv", "--decimals", "-1", "a"},
         "--decimals: '-1' is not a number of decimals; need 0 to 20"},
        {{"--format", "las", "--step", "0", "a"},
         "--step: '0' is not above zero; las needs a positive step"},
        {{"--format", "csv", "--step", "-0.5", "a"},
         "--step: '-0.5' is not above zero; csv needs a positive step"},
        {{"--format", "csv", "--step", "0.1234567890123456789", "a"},
         "--step: '0.1234567890123456789' is not a decimal number of at most 18 digits"},
        {{"--plot", "w.jpg", "a"},
         "--plot: 'w.jpg' is not a plot file name; need one ending in .pdf, .png or .svg"},
        {{"--plot", "pdf", "a"},
         "--plot: 'pdf' is not a plot file name; need one ending in .pdf, .png or .svg"},
        {{"--plot-format", "gif", "a"},
         "--plot-format: 'gif' is not a plot format; need pdf, png or svg"},
        {{"--plot", "w.pdf", "--plot-format", "pdf", "a"},
         "--plot and --plot-format cannot be used together"},
        {{"--plot-only", "a"}, "--plot-only needs --plot FILE or --plot-format FORMAT"},
        {{"--plot-only", "--plot-format", "pdf", "-o", "x", "a"},
         "-o/--output names a table, but --plot-only writes none"},
        {{"--info", "--plot", "w.pdf", "a"}, "--info cannot be used with plots"},
        {{"--plot", "w.pdf", "a", "b"},
         "--plot names one plot, but 2 INPUTs are given; use --plot-format for several"},
        {{"--plot", "w.svg", "-o", "w.svg", "a"}, "--plot and -o/--output name the same file"},
    };
    for (const auto& c : cases) {
        const ParseOutcome got = ParseCommandLine(Args(c.words));
        // EXPECT rather than ASSERT lets every case run, so one failing run lists all the messages
        // that differ.
        EXPECT_EQ(got.action, Action::UsageError) << Joined(c.words);
        EXPECT_EQ(got.error, c.error) << Joined(c.words);
    }
}

// Looks only for substrings, so the help may be reworded as long as each option's form with its
// value name, the \xNN note and the three exit statuses remain.
TEST(CliOptions, HelpNamesEveryOptionAndTheExitStatuses) {
    const std::string help = HelpText();
    for (const char* name : {"-o, --output FILE",
                             "-d, --output-dir DIR",
                             "--start DEPTH",
                             "--end DEPTH",
                             "--step STEP",
                             "--metric",
                             "--decimetre",
                             "--tab",
                             "--concise",
                             "--curves LIST",
                             "--curve-indexes LIST",
                             "--count N",
                             "--info",
                             "--mnemonics FILE",
                             "--las-encoding ENC",
                             "--csv-mnemonics",
                             "outside strict LAS 2.0",
                             "\\xNN",
                             "-j, --jobs N",
                             "--plot FILE",
                             "--plot-format FMT",
                             "--plot-only",
                             "-q, --quiet",
                             "-v, --verbose",
                             "--json",
                             "--strict",
                             "--no-clobber",
                             "-h, --help",
                             "--version",
                             "Exit status: 0",
                             "1 when any failed",
                             "2 for a usage error"}) {
        EXPECT_NE(help.find(name), std::string::npos) << name;
    }
}

// A usage error prints the program name and the message, then a line pointing to --help, each
// ending in a newline.
TEST(CliOptions, UsageErrorPointsToHelp) {
    EXPECT_EQ(UsageErrorText("no INPUT given"),
              "borewise-convert: no INPUT given\n"
              "Try 'borewise-convert --help' for more information.\n");
}

}  // namespace
}  // namespace bw::cli
