/*
 * Turns the command-line words into a ParseOutcome. GNU getopt_long walks a private copy of the
 * arguments against kLongOptions and kShortOptions, and each recognised option is checked and
 * stored in CliOptions as it arrives. The words left after the options become the INPUTs. Rules
 * that involve the whole line are checked next: clashing options, options only one format reads,
 * standard input and plot combinations. The first problem found ends parsing as a usage error with
 * one message. Help and version stop the walk at once, and the help, version and usage-error texts
 * are built here too.
 */
#include "Options.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>

#include "About.h"
#include "ConversionSettings.h"
#include "ExactGrid.h"
#include "NumberFormat.h"
#include "Error.h"
#include "TerminalText.h"

namespace bw::cli {
namespace {

// Long-only options get values above the range of characters.
enum : int {
    // Starting at 256 keeps every long-only code clear of the character codes getopt returns for
    // short options; OptionName and DescribeBadOption tell short options from long-only ones by
    // testing for a value below 256.
    kStart = 256,
    kEnd,
    kStep,
    kMetric,
    kDecimetre,
    kTab,
    kConcise,
    kCurves,
    kCurveIndexes,
    kCount,
    kInfo,
    kVersion,
    kFormat,
    kNoBom,
    // Conveniences for scripts and batches.
    kJson,
    kStrict,
    kNoClobber,
    kMnemonics,
    kLasEncoding,
    kCsvMnemonics,
    kDecimals,
    kNoSync,
    kCsvSafe,
    // Plot options.
    kPlot,
    kPlotFormat,
    kPlotOnly,
};

// getopt_long and the loops in OptionName and DescribeBadOption all stop at the all-null last
// entry, so it must stay last. An entry whose val is a character pairs the long name with that
// letter in kShortOptions.
const option kLongOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"output-dir", required_argument, nullptr, 'd'},
    {"start", required_argument, nullptr, kStart},
    {"end", required_argument, nullptr, kEnd},
    {"step", required_argument, nullptr, kStep},
    {"metric", no_argument, nullptr, kMetric},
    {"decimetre", no_argument, nullptr, kDecimetre},
    {"tab", no_argument, nullptr, kTab},
    {"concise", no_argument, nullptr, kConcise},
    {"curves", required_argument, nullptr, kCurves},
    {"curve-indexes", required_argument, nullptr, kCurveIndexes},
    {"count", required_argument, nullptr, kCount},
    {"info", no_argument, nullptr, kInfo},
    {"jobs", required_argument, nullptr, 'j'},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {"format", required_argument, nullptr, kFormat},
    {"no-bom", no_argument, nullptr, kNoBom},
    // Conveniences for scripts and batches.
    {"json", no_argument, nullptr, kJson},
    {"strict", no_argument, nullptr, kStrict},
    {"no-clobber", no_argument, nullptr, kNoClobber},
    {"verbose", no_argument, nullptr, 'v'},
    {"mnemonics", required_argument, nullptr, kMnemonics},
    {"las-encoding", required_argument, nullptr, kLasEncoding},
    {"csv-mnemonics", no_argument, nullptr, kCsvMnemonics},
    {"decimals", required_argument, nullptr, kDecimals},
    {"no-sync", no_argument, nullptr, kNoSync},
    {"csv-safe", no_argument, nullptr, kCsvSafe},
    // Plot options.
    {"plot", required_argument, nullptr, kPlot},
    {"plot-format", required_argument, nullptr, kPlotFormat},
    {"plot-only", no_argument, nullptr, kPlotOnly},
    {nullptr, 0, nullptr, 0},
};

// A leading ':' makes getopt report a missing value apart from an unknown option.
constexpr const char* kShortOptions = ":o:d:j:qhv";

// The option as users know it, for messages: "-o/--output", "--start".
std::string OptionName(int val) {
    // The first entry with a matching code wins: kStart gives "--start" and 'o' gives
    // "-o/--output". A code missing from the table gives "?".
    for (const option* o = kLongOptions; o->name != nullptr; ++o) {
        if (o->val != val) continue;
        std::string name = "--" + std::string(o->name);
        if (val < 256) name = std::string("-") + static_cast<char>(val) + "/" + name;
        return name;
    }
    return "?";
}

// The window reads these texts only at Execute; reading them here as well turns a typing error
// into one usage error instead of the same failure for every INPUT.
std::optional<std::string> CheckSettingText(const std::string& text) {
    // The parsed float is thrown away; only whether TextToFloat, with '.' as the decimal
    // separator, throws an Error matters, and that error's message becomes the complaint. No value
    // means the text is acceptable.
    try {
        (void)TextToFloat(text, '.');
        return std::nullopt;
    } catch (const Error& e) {
        return std::string(e.what());
    }
}

// Strict decimal integer: optional '-', digits, nothing else.
template <typename T>
std::optional<T> ParseInteger(std::string_view text) {
    // Empty text is refused before from_chars runs. from_chars takes no '+' and no leading blanks,
    // so "+5" and " 5" fail. "5x" fails because the parse stops before the end. A value outside
    // T's range, such as "40000" for std::int16_t, fails with result_out_of_range.
    if (text.empty()) return std::nullopt;
    T value{};
    const char* last = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), last, value);
    if (ec != std::errc() || ptr != last) return std::nullopt;
    return value;
}

// Only spaces and tabs are removed, and only at the two ends; inner blanks and other whitespace
// stay in the name.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Only ASCII letters are folded to lower case, so "UTF-8" and "Gb18030" match. A spelling such as
// "utf8" without the hyphen does not match and gives no value.
std::optional<LasEncoding> ParseLasEncoding(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (lower == "ascii") return LasEncoding::Ascii;
    if (lower == "utf-8") return LasEncoding::Utf8;
    if (lower == "gb18030") return LasEncoding::Gb18030;
    return std::nullopt;
}

// An empty list gives no items, which is how "--curve-indexes ''" selects no curve. Otherwise
// there is one item more than there are commas, and empty items are kept: "a,,b" gives "a", "",
// "b", and "a," gives "a", "". The views point into `list`, so the caller's text must outlive
// them.
std::vector<std::string_view> SplitCommas(std::string_view list) {
    std::vector<std::string_view> items;
    if (list.empty()) return items;
    for (;;) {
        const auto comma = list.find(',');
        items.push_back(list.substr(0, comma));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return items;
}

// What getopt refused, in words: an unknown or ambiguous option, or a value where none belongs.
// `word` is the argument getopt last finished with; `shortOption` is getopt's optopt.
std::string DescribeBadOption(const std::string& word, int shortOption) {
    // A code from 1 to 255 is read as a refused short option's character. Larger codes and 0 mean
    // getopt named no short option, and the word itself is examined.
    const bool isShort = shortOption > 0 && shortOption < 256;
    // Matching mirrors getopt's abbreviation rule. An exact name stops the search with that one
    // match; otherwise every option the name is a prefix of is collected. For example, "--no"
    // collects no-bom, no-clobber and no-sync, and "--curve" collects curves and curve-indexes.
    if (word.rfind("--", 0) == 0) {
        const std::string_view body = std::string_view(word).substr(2);
        const auto eq = body.find('=');
        const std::string_view name = body.substr(0, eq);
        std::vector<const option*> matches;
        for (const option* o = kLongOptions; o->name != nullptr; ++o) {
            const std::string_view full = o->name;
            if (full == name) {
                matches.assign(1, o);
                break;
            }
            if (!name.empty() && full.rfind(name, 0) == 0) matches.push_back(o);
        }
        // A short option refused inside a group ("-qx") leaves an earlier word here; only a
        // long option with the same code is the one refused.
        const bool sameOption = matches.size() == 1 && (!isShort || matches[0]->val == shortOption);
        // Covers a value attached to a flag, whether spelt in full or by a unique prefix:
        // "--tab=1" or "--ta=1" both name '--tab'.
        if (sameOption && eq != std::string_view::npos && matches[0]->has_arg == no_argument) {
            return "option '--" + std::string(matches[0]->name) + "' takes no value";
        }
        // Ambiguity is reported only when getopt named no short option; otherwise the short-option
        // message below is the right one.
        if (matches.size() > 1 && !isShort) {
            std::string names;
            for (const option* o : matches) {
                names += (names.empty() ? "--" : ", --") + std::string(o->name);
            }
            return "option '" + word + "' is ambiguous; it could be " + names;
        }
        if (!isShort) return "unknown option '" + word + "'";
    }
    // For a group such as "-qx" this names just the refused letter: "unknown option '-x'".
    if (isShort) return std::string("unknown option '-") + static_cast<char>(shortOption) + "'";
    return "unknown option '" + word + "'";
}

// How the plot options combine with each other and with the rest.
std::optional<std::string> CheckPlotOptions(const CliOptions& o) {
    // The checks run in this order, and only the first one that fails is reported.
    if (o.plot && o.plotFormat) return "--plot and --plot-format cannot be used together";
    if (o.plotOnly && !o.WantsPlots()) {
        return "--plot-only needs --plot FILE or --plot-format FORMAT";
    }
    if (o.plotOnly && o.output) return "-o/--output names a table, but --plot-only writes none";
    if (o.info && o.WantsPlots()) return "--info cannot be used with plots";
    if (o.plot && o.inputs.size() > 1) {
        return "--plot names one plot, but " + std::to_string(o.inputs.size()) +
               " INPUTs are given; use --plot-format for several";
    }
    // Compares the texts as typed, so two different spellings of one path are not caught here.
    if (o.plot && o.output && *o.plot == *o.output) {
        return "--plot and -o/--output name the same file";
    }
    return std::nullopt;
}

}  // namespace

// Returns on the first problem, so after a usage error `outcome.options` may be only partly
// filled; callers should read it only for Convert or Info.
ParseOutcome ParseCommandLine(const std::vector<std::string>& args) {
    ParseOutcome outcome;
    CliOptions& o = outcome.options;
    // Setting the action and the message together lets every check below end with a single `return
    // fail(...)`.
    auto fail = [&](std::string message) {
        outcome.action = Action::UsageError;
        outcome.error = std::move(message);
        return outcome;
    };

    // getopt_long permutes its argv and keeps global state; give it a private copy and make it
    // start afresh (optind 0 resets GNU getopt completely), so the parser can run many times.
    std::vector<std::string> storage = args;
    // getopt treats argv[0] as the program name and starts at index 1, so an empty list still
    // needs a first word for every real argument to be seen.
    if (storage.empty()) storage.emplace_back(kProgramName);
    std::vector<char*> argv;
    // The pointers stay valid because `storage` is not resized after this loop. getopt_long
    // reorders `argv`, not `storage`, so later reads must go through `argv`.
    for (auto& s : storage) argv.push_back(s.data());
    // The trailing null follows the argv[argc] convention.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(storage.size());
    optind = 0;
    // Turning off getopt's own messages means every complaint comes from this function, worded as
    // fail builds it.
    opterr = 0;

    // `o.mode` keeps only the last of --metric and --decimetre, so these flags record each one
    // separately; giving both is refused after the loop.
    bool metric = false;
    bool decimetre = false;
    // `o.lasEncoding` holds a value even when the option is absent, so this flag is the only
    // record that the user gave it, even as "--las-encoding ascii".
    bool lasEncodingGiven = false;
    for (;;) {
        const int c = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
        if (c == -1) break;
        // Options that take no value leave optarg null, and they see an empty text here; an
        // explicitly empty value such as "-o ''" also arrives empty and is refused where a name is
        // needed.
        const std::string value = optarg != nullptr ? optarg : "";
        switch (c) {
            case 'o':
                if (value.empty()) return fail("-o/--output needs a file name");
                o.output = value;
                break;
            case 'd':
                if (value.empty()) return fail("-d/--output-dir needs a folder");
                o.outputDir = value;
                break;
            case kStart:
            case kEnd:
            case kStep: {
                if (auto problem = CheckSettingText(value)) {
                    return fail(OptionName(c) + ": " + *problem);
                }
                (c == kStart ? o.start : c == kEnd ? o.end : o.step) = value;
                break;
            }
            case kMetric:
                metric = true;
                o.mode = UnitMode::Metric;
                break;
            case kDecimetre:
                decimetre = true;
                o.mode = UnitMode::Decimetre;
                break;
            case kTab:
                o.tab = true;
                break;
            case kConcise:
                o.concise = true;
                break;
            case kCurves: {
                // A repeated --curves appends to the same list; the list is created only on first
                // use, so an absent option stays "no value" (all curves).
                auto& names = o.curveNames ? *o.curveNames : o.curveNames.emplace();
                // "GR, RT" as typed after a comma means GR and RT.
                for (auto item : SplitCommas(value)) names.emplace_back(TrimBlanks(item));
                break;
            }
            case kCurveIndexes: {
                // Even an empty LIST creates the list, so "--curve-indexes ''" is an empty
                // selection rather than the absent default.
                auto& indexes = o.curveIndexes ? *o.curveIndexes : o.curveIndexes.emplace();
                for (auto item : SplitCommas(value)) {
                    const auto index = ParseInteger<int>(item);
                    // "-1" parses but is refused here; "+1", "", " 1" and values beyond int are
                    // already refused by ParseInteger.
                    if (!index || *index < 0) {
                        return fail("--curve-indexes: '" + std::string(item) +
                                    "' is not a curve index; need a whole number from 0 up");
                    }
                    indexes.push_back(*index);
                }
                break;
            }
            case kCount: {
                // The range comes from std::int16_t itself: "-32768" and "32767" are accepted,
                // while "32768" fails as out of range. The message builds its bounds from
                // numeric_limits, so it always matches the check.
                const auto count = ParseInteger<std::int16_t>(value);
                if (!count) {
                    return fail("--count: '" + value + "' is not a whole number from " +
                                std::to_string(std::numeric_limits<std::int16_t>::min()) + " to " +
                                std::to_string(std::numeric_limits<std::int16_t>::max()));
                }
                o.count = *count;
                break;
            }
            case kInfo:
                o.info = true;
                break;
            case kFormat: {
                const auto format = ParseOutputFormat(value);
                if (!format) {
                    return fail("--format: '" + value +
                                "' is not an output format; need table, las or csv");
                }
                o.format = *format;
                break;
            }
            case kNoBom:
                // Recorded regardless of format; the check after the loop refuses it for any
                // format but csv.
                o.byteOrderMark = false;
                break;
            case kMnemonics:
                if (value.empty()) return fail("--mnemonics needs a file name");
                o.mnemonicsFile = value;
                break;
            case kLasEncoding: {
                const auto encoding = ParseLasEncoding(value);
                if (!encoding) {
                    return fail("--las-encoding: '" + value +
                                "' is not a LAS encoding; need ascii, utf-8 or gb18030");
                }
                o.lasEncoding = *encoding;
                lasEncodingGiven = true;
                break;
            }
            case kCsvMnemonics:
                o.csvMnemonics = true;
                break;
            case kDecimals: {
                const auto decimals = ParseInteger<int>(value);
                // The accepted range is 0 through kMaxValueDecimals inclusive; a number outside
                // it, or text that is not a whole number, is refused.
                if (!decimals || *decimals < 0 || *decimals > kMaxValueDecimals) {
                    return fail("--decimals: '" + value + "' is not a number of decimals; need 0 to " +
                                std::to_string(kMaxValueDecimals));
                }
                o.decimals = *decimals;
                break;
            }
            case kNoSync:
                o.noSync = true;
                break;
            case kCsvSafe:
                o.csvSafe = true;
                break;
            // Plot options.
            case kPlot:
                // The value is kept only if PlotFormatForPath finds a format for it; the message
                // lists the endings it accepts.
                if (!plot::PlotFormatForPath(value)) {
                    return fail("--plot: '" + value +
                                "' is not a plot file name; need one ending in .pdf, .png or .svg");
                }
                o.plot = value;
                break;
            case kPlotFormat: {
                const auto format = plot::ParsePlotFormat(value);
                if (!format) {
                    return fail("--plot-format: '" + value +
                                "' is not a plot format; need pdf, png or svg");
                }
                o.plotFormat = *format;
                break;
            }
            case kPlotOnly:
                o.plotOnly = true;
                break;
            case 'j': {
                const auto jobs = ParseInteger<int>(value);
                // Zero and negative counts are refused, so `o.jobs` is at least 1 when set.
                if (!jobs || *jobs < 1) {
                    return fail("-j/--jobs: '" + value +
                                "' is not a number of jobs; need 1 or more");
                }
                o.jobs = *jobs;
                break;
            }
            case 'q':
                o.quiet = true;
                break;
            // Conveniences for scripts and batches.
            case kJson:
                o.json = true;
                break;
            case kStrict:
                o.strict = true;
                break;
            case kNoClobber:
                o.noClobber = true;
                break;
            case 'v':
                o.verbose = true;
                break;
            // Help ends parsing at once, so later options and the INPUTs are never checked; a bad
            // option placed earlier on the line still fails first.
            case 'h':
                outcome.action = Action::Help;
                return outcome;
            case kVersion:
                outcome.action = Action::Version;
                return outcome;
            case ':': {
                // The word may hold grouped short options ("-qo"); name just the one missing it.
                const std::string word = argv[static_cast<std::size_t>(optind - 1)];
                const std::string name = word.rfind("--", 0) == 0
                                             ? word.substr(0, word.find('='))
                                             : std::string("-") + static_cast<char>(optopt);
                return fail("option '" + name + "' needs a value");
            }
            default:
                // Reached for getopt's '?': an unknown or ambiguous option, or a value given to an
                // option that takes none. DescribeBadOption works out which.
                return fail(DescribeBadOption(argv[static_cast<std::size_t>(optind - 1)], optopt));
        }
    }
    // By default GNU getopt_long moves the non-option words behind the options, so INPUTs may be
    // mixed with options on the line; they are read from the reordered `argv`, in order, from
    // optind on ("--" also ends the options).
    for (int i = optind; i < argc; ++i) o.inputs.push_back(argv[static_cast<std::size_t>(i)]);

    // The combination rules run only after every option is read, so the order on the line never
    // decides whether a pair clashes.
    if (metric && decimetre) return fail("--metric and --decimetre cannot be used together");
    if (o.output && o.outputDir) {
        return fail("-o/--output and -d/--output-dir cannot be used together");
    }
    // Options that only one format reads would be silently ignored by the others.
    if (o.format != OutputFormat::Table) {
        const std::string format(FormatName(o.format));
        if (o.tab) return fail("--tab applies to --format table only, not " + format);
        if (o.concise) return fail("--concise applies to --format table only, not " + format);
        if (o.count) return fail("--count applies to --format table only, not " + format);
    }
    // `byteOrderMark` is false only after --no-bom, so this refuses that option for table and las.
    if (!o.byteOrderMark && o.format != OutputFormat::Csv) {
        return fail("--no-bom applies to --format csv only");
    }
    // Conveniences for scripts and batches.
    if (o.json && !o.info) return fail("--json applies to --info only");
    if (o.quiet && o.verbose) return fail("-q/--quiet and -v/--verbose cannot be used together");
    if (o.csvMnemonics && o.format != OutputFormat::Csv) {
        return fail("--csv-mnemonics applies to --format csv only");
    }
    if (lasEncodingGiven && o.format != OutputFormat::Las) {
        return fail("--las-encoding applies to --format las only");
    }
    // Any given --decimals, even 0, is refused for the table.
    if (o.decimals && o.format == OutputFormat::Table) {
        return fail("--decimals applies to --format las and csv only; the table always has 3");
    }
    // The exports take any step above zero, exactly as typed.
    if (o.step && o.format != OutputFormat::Table) {
        try {
            if (ParseDecimal(*o.step).units <= 0) {
                return fail("--step: '" + *o.step + "' is not above zero; " +
                            std::string(FormatName(o.format)) + " needs a positive step");
            }
        } catch (const Error& e) {
            return fail("--step: " + std::string(e.what()));
        }
    }
    if (o.csvSafe && o.format != OutputFormat::Csv) {
        return fail("--csv-safe applies to --format csv only");
    }
    // Checked after the option rules, so a line with a bad option and no INPUT reports the option
    // first.
    if (o.inputs.empty()) return fail("no INPUT given");
    for (const auto& input : o.inputs) {
        if (input.empty()) return fail("an INPUT is an empty text; need a file name");
    }
    // Standard input is a stream: it can be read once, and has no name to propose a table from.
    if (std::count(o.inputs.begin(), o.inputs.end(), kStandardStream) > 1) {
        return fail("INPUT '-' (standard input) is given more than once; it can be read once");
    }
    // With --info nothing is written, so standard input needs no table name then.
    if (!o.info && !o.output && std::count(o.inputs.begin(), o.inputs.end(), kStandardStream) > 0) {
        return fail("INPUT '-' (standard input) needs -o/--output to name its table");
    }
    // Runs after the INPUTs are known, since --plot with several INPUTs is one of its refusals.
    if (auto problem = CheckPlotOptions(o)) return fail(*problem);
    // --info writes no table, so -o may go with several INPUTs there.
    if (o.output && o.inputs.size() > 1 && !o.info) {
        return fail("-o/--output names one table, but " + std::to_string(o.inputs.size()) +
                    " INPUTs are given; use -d/--output-dir for several");
    }
    outcome.action = o.info ? Action::Info : Action::Convert;
    return outcome;
}

// A plain text literal: nothing ties it to kLongOptions, so adding or changing an option also
// needs an edit here.
std::string HelpText() {
    return R"(Usage: borewise-convert [OPTIONS] INPUT...
Converts well logs into text tables, byte for byte as the Borewise window writes them.
The defaults are the window's: the depth window, interval and unit mode that Open proposes
for each log, and every curve.

Output:
  -o, --output FILE        the table to write (one INPUT only); default: INPUT with its
                           extension changed to .txt (.las, .csv), in the INPUT's folder
  -d, --output-dir DIR     write each table into DIR (which must exist), named as above
      --format FORMAT      table (default): the window's text table; las: LAS 2.0;
                           csv: comma-separated values (see "Grids and precision" below)
      --no-bom             csv: leave out the UTF-8 byte order mark at the start
      --csv-mnemonics      csv: the LAS mnemonics (DEPT, GR, CNL ...) in the header row
                           instead of the curve names
      --las-encoding ENC   las: ascii (default): printable ASCII only, as LAS 2.0 asks;
                           utf-8 or gb18030: curve descriptions, WELL, COMP and ~Other hold
                           the names and titles as they are in that encoding (mnemonics stay
                           ASCII); such a file is outside strict LAS 2.0
      --mnemonics FILE     las and csv: your own mnemonics, one name=MNEMONIC per line
                           (UTF-8, # comments), ahead of the built-in ones
      --decimals N         las, csv: write each value with exactly N decimals (0 to 20)
                           instead of its shortest exact form
      --csv-safe           csv: start text cells that begin with =, +, - or @ with an
                           apostrophe, so that a spreadsheet does not run them as formulas
      --no-sync            do not sync tables to the disk (faster for throwaway tables; a
                           power cut soon after may lose them)
Settings (passed on as typed, as if typed into the window):
      --start DEPTH        window start (default: the log's start depth, as Open proposes)
      --end DEPTH          window end (default: the log's end depth, as Open proposes)
      --step STEP          output interval (default: 0.125 in metric mode, otherwise what
                           Open proposes: the log's interval); the table raises a step
                           below 0.125 to 0.125, las and csv take any step above 0
      --metric             metric mode; a log with interval 1 is taken as decimetres and
                           its depths are written in metres
      --decimetre          decimetre mode: depths are written as they are in the log
                           (default: the mode Open selects: metric for an interval below 1,
                           decimetre otherwise; below 1 both modes write the same table)
      --tab                TAB mode: curve columns introduced by a TAB, 10 characters wide
      --concise            concise mode: no descriptive block
      --curves LIST        comma-separated curve names or LAS mnemonics (blanks around each
                           ignored); a name selects every curve that has it; names may be
                           typed in UTF-8 or as --info shows them; Latin letters match
                           regardless of case when nothing matches exactly; a name the log
                           does not have fails that log (default: all curves)
      --curve-indexes LIST comma-separated 0-based curve indexes; an empty LIST selects no
                           curve; an index the log does not have fails that log
                           (--curves and --curve-indexes together select both sets)
      --count N            the curve count printed in the header, -32768 to 32767
                           (default: the number of selected curves)
Plots (QC pictures of the logs, tracks of curves down the depth):
      --plot FILE          draw the plot of the INPUT (one INPUT only) into FILE: PDF, PNG
                           or SVG by its extension; the same curves and depth window as
                           the table
      --plot-format FMT    draw a plot of every INPUT as pdf, png or svg, named like its
                           table with that extension (in -d/--output-dir when given)
      --plot-only          write the plots and no tables
Other:
      --info               print each INPUT's header (key: value lines, then its curves with
                           their LAS mnemonics and the problems found) and convert nothing
      --json               with --info: one JSON object per INPUT, one per line
      --strict             a warning (such as a log that ends early) fails its file: no
                           table is written for it and the exit status is 1
      --no-clobber         keep every existing table and plot: an INPUT whose table (or
                           plot, when asked for) exists is skipped, and the summary counts it
  -j, --jobs N             use N threads in all (default: the number of cores): up to N
                           files at once, and the threads left over format the rows of
                           the files running (one large file with -j 2: two cores)
  -v, --verbose            a line for every table written, with its rows and size
  -q, --quiet              no progress bar and no summary; errors and warnings still show
  -h, --help               this text
      --version            the version, copyright and licence

Every INPUT is tried; a file that fails does not stop the others. Two INPUTs whose tables
would be the same file (symbolic links followed, dangling ones too), and a table that would
overwrite an INPUT, are refused before anything is written. A table that is a regular file
is written to an unnamed (or else a hidden temporary) file, synced to the disk, and put in
place only when complete, so that a crash, a kill or a power cut leaves the old table or
the whole new one. '-o -', /dev/stdout, /dev/fd/N, a pipe, a FIFO (waited for until a
program reads it) and a character device such as /dev/null are written in place, as a
stream; a block device is refused. An INPUT '-' is standard input, read once (with -o).
Warnings (such as a log that ends early) and, at the end, each failure with its reason and
the count of converted and failed files go to standard error.
A setting the tool changed (a step raised to 0.125, a start or end clamped to the log, an
end not after the start moved to the log's end) gives a note there, even with -q.

Grids and precision: the table keeps the window's arithmetic, byte for byte: depths
summed in 32-bit floats from the start, three decimals. LAS and CSV lose nothing: depth i
is start + i x step exactly in decimal, written with the decimals the start and the step
need (0.1524 gives 4); the log's start and interval are read as their shortest decimals,
so its frames lie on that grid too. Where a depth falls on a frame its values are the
frame's as stored, otherwise interpolated linearly between the two frames around it. By
default LAS and CSV take the log's own start, interval and end (in metres for a
decimetre log in metric mode): one row per frame, every value as stored. Values are
written in their shortest form that reads back as the same 32-bit float, or with
--decimals N.

LAS 2.0 (--format las): one line per depth (WRAP NO), CR LF line ends, printable ASCII
only. Depths are taken to be metres (M), except in decimetre mode on a log with interval
1, whose depths are decimetres: that is refused; use --metric. STRT and STOP are the first
and last depths written; STEP is the output step, exactly (with no rows, STRT and STOP
are the window start). NULL is -999.25 and stands for NaN and infinite values. Fields are
right-aligned in one width for the whole file. Mnemonics: your --mnemonics; a name
that is printable ASCII without spaces, '.', ':', ',', '#' or '~' is its own; a Chinese
logging name has its standard mnemonic (中子 CNL, 井径 CAL ...; the README lists them);
any other name its pinyin or Latin letters in capitals (曲线 QUXIAN), at most 8; a name
with nothing to spell becomes C and its two-digit index (C07). A repeat gets _2, _3 ...
(GR_2; case ignored, DEPT taken by the depth). Each curve's description is an ASCII name
as it is, or "curve N" for an empty name; any other name is described by its pinyin and
then every byte of its GB18030 name as \xNN ("zhong zi \xD6\xD0\xD7\xD3"), so the name
can be recovered exactly. WELL is the first title text and COMP the second, in pinyin
when Chinese. DATE is the day of the conversion. ~Other holds both title texts exactly,
bytes outside printable ASCII (and '\') written as \xNN.
CSV (--format csv, RFC 4180): UTF-8 byte order mark (unless --no-bom), a header row of
DEPTH and the curve names in UTF-8 (quoted when needed; empty names as C07, repeats as
GR_2; with --csv-mnemonics DEPT and the LAS mnemonics), then the depth and the values,
unpadded; NaN and infinite values are empty cells. CR LF line ends.

Plots (--plot, --plot-format): depth runs down the page, with gridlines every 1, 5 and 10
units (tenths or tens when the range asks for it); each curve has a track of its own, its
colour, and its name and scale at the top. Usual curves keep their customary scales (GR 0
to 150, resistivities such as RT, LLD, LLS, MSFL, ILD on a logarithmic 0.2 to 2000, SP
fitted to the data); other curves span their 1st to 99th percentile. NaN, infinite and
-999.25 values are gaps. Each pixel row shows the least and the greatest value of its
frames, so a spike of one frame is never lost. The page header shows the titles, the
file, the depth range, the interval and the date. Plots are written after the tables,
need no display, and are complete or not written at all.

Ctrl-C (SIGINT), SIGTERM, SIGHUP or SIGQUIT stops the batch: no new file starts, files
being converted stop and get no table, the summary is printed, and the tool ends by that
signal; a second one ends it at once. A closed standard error (2>&1 | head) only stops the
messages. File names, paths and texts from logs are printed with controls escaped (\xNN,
\uXXXX).

Exit status: 0 when every INPUT was converted, skipped by --no-clobber or shown with
--info, 1 when any failed (with --strict: or had a warning), 2 for a usage error (nothing
converted).

Examples:
  borewise-convert well1.LOG                  writes well1.txt beside it
  borewise-convert -o out/w1.txt well1.LOG
  borewise-convert -d tables --tab logs/*.ZH
  borewise-convert --start 1200 --end 1350 --step 0.5 --curves GR,RT well1.LOG
  borewise-convert --format las --metric -d las logs/*.LOG
  borewise-convert --info well1.LOG
  borewise-convert --plot well1.pdf --curves GR,RT well1.LOG
  borewise-convert --plot-only -d plots --plot-format png logs/*.ZH
)";
}

std::string VersionText() {
    // Hands the shared version text the program name and the BOREWISE_VERSION value.
    return bw::VersionText(kProgramName, BOREWISE_VERSION);
}

std::string UsageErrorText(const std::string& error) {
    // The message can quote words from the command line, such as file names, so it goes through
    // TerminalSafe before printing. The result ends with a hint line and a newline.
    return std::string(kProgramName) + ": " + TerminalSafe(error) + "\nTry '" + kProgramName +
           " --help' for more information.\n";
}

}  // namespace bw::cli
