#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OpenLog.h"
#include "OutputFormat.h"
#include "PlotModel.h"

namespace bw::cli {

/// The program's name as it introduces every message.
inline constexpr const char* kProgramName = "borewise-convert";

/// "-" as an INPUT is standard input; as -o/--output, standard output.
inline constexpr const char* kStandardStream = "-";

/// Everything the command line asked for. Unset optionals mean "as the window proposes".
struct CliOptions {
    std::optional<std::string> output;             ///< -o: the one table to write
    std::optional<std::string> outputDir;          ///< -d: the folder for every table
    std::optional<std::string> start;              ///< --start, passed on as typed
    std::optional<std::string> end;                ///< --end, passed on as typed
    std::optional<std::string> step;               ///< --step, passed on as typed
    std::optional<UnitMode> mode;                  ///< --metric or --decimetre
    bool tab = false;                              ///< --tab
    bool concise = false;                          ///< --concise
    OutputFormat format = OutputFormat::Table;     ///< --format
    bool byteOrderMark = true;                     ///< cleared by --no-bom
    LasEncoding lasEncoding = LasEncoding::Ascii;  ///< --las-encoding
    bool csvMnemonics = false;                     ///< --csv-mnemonics
    std::optional<std::string> mnemonicsFile;      ///< --mnemonics
    /// The mnemonics of --mnemonics, read by RunCli before any INPUT; null without the option.
    std::shared_ptr<const MnemonicMap> mnemonics;
    std::optional<int> decimals;                   ///< --decimals: LAS and CSV values
    std::optional<std::vector<std::string>> curveNames;  ///< --curves, all lists joined
    std::optional<std::vector<int>> curveIndexes;        ///< --curve-indexes, all lists joined
    std::optional<std::int16_t> count;                   ///< --count
    bool info = false;                                   ///< --info
    int jobs = 0;  ///< -j: threads in all; 0 means one per core
    bool quiet = false;                                  ///< -q
    bool noSync = false;                                 ///< --no-sync
    bool csvSafe = false;                                ///< --csv-safe
    std::vector<std::string> inputs;                     ///< the INPUT operands, in order
    // Conveniences for scripts and batches.
    bool json = false;       ///< --json: --info as one JSON object per INPUT
    bool strict = false;     ///< --strict: a warning fails its file
    bool noClobber = false;  ///< --no-clobber: an existing table is kept and its INPUT skipped
    bool verbose = false;    ///< -v: a line for every table written

    // Plots, drawn beside the tables (or instead of them) when the tool is built with plots.
    std::optional<std::string> plot;             ///< --plot: the one plot to write
    std::optional<plot::PlotFormat> plotFormat;  ///< --plot-format: a plot per INPUT
    bool plotOnly = false;                       ///< --plot-only: plots, no tables

    /// True when the command line asks for plots.
    bool WantsPlots() const { return plot.has_value() || plotFormat.has_value(); }

    bool operator==(const CliOptions&) const = default;
};

/// What the command line asks the program to do.
enum class Action { Convert, Info, Help, Version, UsageError };

/// The parsed command line, or the reason it was refused.
struct ParseOutcome {
    Action action = Action::UsageError;
    CliOptions options;
    std::string error;  ///< for UsageError: what was wrong, without the program name
};

/// Parses `args` (args[0] is the program name) with getopt_long. Checks the syntax of every
/// value and how the options combine; it touches no file.
ParseOutcome ParseCommandLine(const std::vector<std::string>& args);

/// The --help text.
std::string HelpText();

/// The --version text: version, copyright and licence.
std::string VersionText();

/// The two lines printed for a usage error.
std::string UsageErrorText(const std::string& error);

}  // namespace bw::cli
