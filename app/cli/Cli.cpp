#include "Cli.h"

#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include "Console.h"
#include "ConversionSettings.h"
#include "CurveSelection.h"
#include "Error.h"
#include "FileSettings.h"
#include "FloatEnvironment.h"
#include "Info.h"
#include "InputMessage.h"
#include "Interrupt.h"
#include "OpenLog.h"
#include "Options.h"
#include "OutputPath.h"
#include "OutputPlan.h"
#include "RunConversion.h"
#include "TerminalText.h"

namespace bw::cli {
namespace {

// More threads than this only add memory and contention, whatever -j asks for.
constexpr std::size_t kMaxThreads = 256;

struct Outcome {
    bool converted = false;
    bool started = false;  ///< false for files a stop request kept from starting
    bool skipped = false;  ///< --no-clobber found its table already there
    std::string error;
    std::optional<plot::PlotRequest> plot;  ///< the plot to draw once the tables are done
    bool plotted = false;
    std::string plotError;
};

void WriteStdout(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// Output that did not reach its reader (a full disk, a closed pipe) must not end in success.
bool FinishStdout() {
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return true;
    const int err = errno;
    const std::string text = std::string(kProgramName) +
                             ": error: cannot write to standard output: " + SystemReason(err) +
                             "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    return false;
}

std::string Prefixed(const std::string& kind, const std::string& message) {
    return std::string(kProgramName) + ": " + kind + message;
}

// The plot of one log: the same curves and depth window as its table.
plot::PlotRequest PlotRequestFor(const RunRequest& request, const OpenedLog& log,
                                 const PlannedFile& plotFile, const CliOptions& options) {
    const ConversionSettings settings = SettingsForRun(request, log);
    plot::PlotRequest p;
    p.logPath = log.path;
    p.top = settings.WindowStart;
    p.bottom = settings.WindowEnd;
    p.curves = SelectedIndexes(settings, static_cast<std::size_t>(ListedCurveCount(log.header)));
    p.outputPath = plotFile.output;
    p.format = options.plotFormat
                   ? *options.plotFormat
                   : plot::PlotFormatForPath(plotFile.output).value_or(plot::PlotFormat::Pdf);
    return p;
}

// What the user is told about a setting the run changed, or nothing for a value the user did
// not type (Open's proposals are the tool's own).
std::optional<std::string> AdjustmentNote(const SettingAdjustment& a, const CliOptions& options) {
    using Field = SettingAdjustment::Field;
    const bool typed = a.field == Field::Start ? options.start.has_value()
                       : a.field == Field::End ? options.end.has_value()
                                               : options.step.has_value();
    if (!typed) return std::nullopt;
    return DescribeAdjustment(a, a.field == Field::Start ? "--start"
                                 : a.field == Field::End ? "--end"
                                                         : "--step");
}

// A log without curves has frames of no bytes: its depth range alone decides the rows, and a
// few hundred bytes can give a table of gigabytes. Legitimate, but worth knowing before it runs.
constexpr const char* kNoCurvesNote =
    "the log has no curves: its table is one row of depths for every output depth of its range "
    "(--info shows how many rows)";

// "-" is standard input, read once as a stream.
OpenResult OpenInput(const std::string& input) {
    if (input == kStandardStream) {
        return OpenLogStream(input, STDIN_FILENO, UnitMode::Decimetre, '.');
    }
    return OpenLogFile(input, UnitMode::Decimetre, '.');
}

// "-" is standard output, written in place like /dev/stdout.
std::string OutputTarget(const std::string& output) {
    return output == kStandardStream ? "/dev/stdout" : output;
}

Outcome ConvertOne(const PlannedFile& file, const PlannedFile* plotFile, const CliOptions& options,
                   Console& console, bool showProgress, unsigned threads) {
    Outcome outcome;
    outcome.started = true;
    if (plotFile != nullptr && plotFile->refusal) outcome.plotError = *plotFile->refusal;
    if (file.refusal && !options.plotOnly) {
        outcome.error = *file.refusal;
        return outcome;
    }
    // Conveniences for scripts and batches: an existing table or plot is kept as it is. Only
    // the files this run would write count: --plot-only writes no table.
    if (options.noClobber) {
        auto exists = [](const std::string& path) {
            struct stat st {};
            return ::lstat(path.c_str(), &st) == 0;
        };
        const char* kind = nullptr;
        const std::string* kept = nullptr;
        if (!options.plotOnly && exists(file.output)) {
            kind = "table";
            kept = &file.output;
        } else if (plotFile != nullptr && !plotFile->refusal && exists(plotFile->output)) {
            kind = "plot";
            kept = &plotFile->output;
        }
        if (kept != nullptr) {
            outcome.skipped = true;
            if (!options.quiet) {
                console.Message(Prefixed("skipped ", QuotePath(file.input) + ": its " + kind + " " +
                                                         QuotePath(*kept) +
                                                         " exists (--no-clobber)"));
            }
            return outcome;
        }
    }
    try {
        // The window starts in decimetre mode, and every INPUT is treated as the first log opened.
        OpenResult opened = OpenInput(file.input);
        RunRequest request = RequestForFile(options, opened, file.input, OutputTarget(file.output));
        request.threads = threads;
        if (plotFile != nullptr && !plotFile->refusal) {
            outcome.plot = PlotRequestFor(request, opened.log, *plotFile, options);
        }
        if (options.plotOnly) return outcome;
        if (opened.view.curveNames.empty()) {
            console.Message(Prefixed("note: ", AboutInput(file.input, kNoCurvesNote)));
        }

        const int ticket = console.BeginFile(ExtractFileName(file.input));
        ProgressFn show;
        if (showProgress) show = [&](int percent) { console.SetPercent(ticket, percent); };
        const ProgressFn progress = StoppingProgress(std::move(show));
        RunReport report;
        try {
            report = RunConversion(request, opened.log, progress);
        } catch (...) {
            console.EndFile(ticket);
            throw;
        }
        console.EndFile(ticket);
        // Shown even with -q: the output is not what was typed.
        for (const auto& adjustment : report.adjustments) {
            if (auto note = AdjustmentNote(adjustment, options)) {
                console.Message(Prefixed("note: ", AboutInput(file.input, *note)));
            }
        }
        for (const auto& warning : report.warnings) {
            console.Message(Prefixed("warning: ", AboutInput(file.input, warning.message)));
        }
        if (options.verbose) {
            console.Message(Prefixed("wrote ", QuotePath(file.output) + ": " +
                                                   std::to_string(report.rows) + " rows, " +
                                                   std::to_string(report.bytes) + " bytes"));
        }
        outcome.converted = true;
    } catch (const Error& e) {
        outcome.error = AboutInput(file.input, e.what());
    } catch (const std::exception& e) {
        outcome.error = AboutInput(file.input, std::string("unexpected failure: ") + e.what());
    }
    return outcome;
}

// Draws the plots the batch prepared, one after another on this thread (the drawing library
// wants its application object on the thread that made it), until a stop is asked for.
void DrawPlots(std::vector<Outcome>& outcomes, const std::vector<PlannedFile>& plan,
               const PlotWriter& plotWriter) {
    for (std::size_t i = 0; i < outcomes.size() && StopSignal() == 0; ++i) {
        Outcome& o = outcomes[i];
        if (!o.plot) continue;
        try {
            plotWriter(*o.plot);
            o.plotted = true;
        } catch (const Error& e) {
            o.plotError = AboutInput(plan[i].input, e.what());
        } catch (const std::exception& e) {
            o.plotError = AboutInput(plan[i].input, std::string("unexpected failure: ") + e.what());
        }
    }
}

int RunBatch(const CliOptions& options, const PlotWriter& plotWriter) {
    const std::vector<PlannedFile> plan = PlanOutputs(
        options.inputs, options.output, options.outputDir, DefaultExtension(options.format));
    std::vector<PlannedFile> plotPlan;
    if (options.WantsPlots()) {
        const auto extension = options.plotFormat ? plot::PlotExtension(*options.plotFormat)
                                                  : std::string_view(".pdf");
        plotPlan = PlanOutputs(options.inputs, options.plot, options.outputDir, extension);
        // A plot must never replace the table written beside it.
        for (std::size_t i = 0; i < plotPlan.size(); ++i) {
            if (!options.plotOnly && !plotPlan[i].refusal && plotPlan[i].output == plan[i].output) {
                plotPlan[i].refusal = QuotePath(plotPlan[i].output) +
                                      ": the plot would overwrite the table of " +
                                      QuotePath(plan[i].input);
            }
        }
    }
    const bool showProgress = !options.quiet && ::isatty(STDERR_FILENO) == 1;
    Console console(STDERR_FILENO, showProgress);

    const InterruptGuard interrupts;
    std::vector<Outcome> outcomes(plan.size());
    std::atomic<std::size_t> next{0};
    auto work = [&](unsigned fileThreads) {
        for (std::size_t i = next++; i < plan.size() && StopSignal() == 0; i = next++) {
            outcomes[i] = ConvertOne(plan[i], plotPlan.empty() ? nullptr : &plotPlan[i], options,
                                     console, showProgress, fileThreads);
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t wanted =
        std::min(options.jobs > 0 ? static_cast<std::size_t>(options.jobs) : cores, kMaxThreads);
    // -j bounds every thread of the batch: files take them first, one each, and the threads
    // left over go to the files running, to format their rows.
    const std::size_t threads = std::min(wanted, plan.size());
    auto threadsOf = [&](std::size_t t) {
        const std::size_t spare = wanted - std::max<std::size_t>(threads, 1);
        const std::size_t share = threads == 0 ? 0 : spare / threads + (t < spare % threads);
        return static_cast<unsigned>(1 + share);
    };
    // Guarded by doneMutex; the last file thread to end wakes the main thread at once.
    std::size_t finished = 0;
    std::mutex doneMutex;
    std::condition_variable done;
    std::vector<std::thread> pool;
    std::vector<pthread_t> handles;
    for (std::size_t t = 0; t < threads; ++t) {
        try {
            pool.emplace_back([&, t] {
                work(threadsOf(t));
                const std::lock_guard lock(doneMutex);
                ++finished;
                done.notify_one();
            });
            handles.push_back(pool.back().native_handle());
        } catch (const std::system_error&) {
            break;  // the system has no more threads to give; the ones running share the work
        }
    }
    if (pool.empty()) {
        work(static_cast<unsigned>(wanted));
    } else {
        // The main thread only watches: a stop signal may reach any thread, while a worker may
        // wait in a system call (a FIFO no one reads, a stalled pipe); it wakes them until they
        // have all seen the stop.
        // A signal does not end the wait, so it looks for a stop every 20 ms.
        std::unique_lock lock(doneMutex);
        while (finished < pool.size()) {
            done.wait_for(lock, std::chrono::milliseconds(20));
            if (StopSignal() != 0) WakeThreads(handles);
        }
    }
    for (auto& t : pool) t.join();
    if (options.WantsPlots()) DrawPlots(outcomes, plan, plotWriter);

    // Failures are listed together at the end, in the order of the INPUTs, so that a long batch
    // ends with everything that needs attention in one place.
    const bool interrupted = StopSignal() != 0;
    std::size_t converted = 0;
    std::size_t plotted = 0;
    std::size_t failed = 0;
    std::size_t skipped = 0;
    std::size_t started = 0;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const Outcome& o = outcomes[i];
        if (!o.started) continue;
        ++started;
        if (o.skipped) {
            ++skipped;
            continue;
        }
        bool bad = false;
        if (o.converted) {
            ++converted;
        } else if (!options.plotOnly || !o.error.empty()) {
            bad = true;
            console.Message(Prefixed("error: ", o.error));
        }
        // A plot a stop request kept from being drawn is not a failure of its log.
        const bool plotDue = options.WantsPlots() && o.error.empty();
        if (o.plotted) {
            ++plotted;
        } else if (plotDue && !o.plotError.empty()) {
            bad = true;
            console.Message(Prefixed("error: ", o.plotError));
        } else if (plotDue && !interrupted) {
            bad = true;
            console.Message(Prefixed("error: ", AboutInput(plan[i].input, "plot: not drawn")));
        }
        if (bad) ++failed;
    }
    std::string summary = options.plotOnly ? "" : std::to_string(converted) + " converted, ";
    if (options.WantsPlots()) summary += std::to_string(plotted) + " plotted, ";
    if (skipped > 0) summary += std::to_string(skipped) + " skipped, ";
    summary += std::to_string(failed) + " failed";
    if (interrupted) {
        const std::size_t left = plan.size() - started;
        console.Message(
            Prefixed("interrupted: ", summary + ", " + std::to_string(left) + " not started"));
        return 128 + StopSignal();
    }
    if (!options.quiet) console.Message(Prefixed("", summary));
    return failed == 0 ? kExitOk : kExitFailed;
}

int RunInfo(const CliOptions& options) {
    Console console(STDERR_FILENO, false);
    bool first = true;
    int failed = 0;
    for (const auto& input : options.inputs) {
        try {
            OpenResult opened = OpenInput(input);
            std::optional<std::uint64_t> size;
            struct stat st {};
            const int statResult =
                input == kStandardStream ? ::fstat(STDIN_FILENO, &st) : ::stat(input.c_str(), &st);
            if (statResult == 0 && S_ISREG(st.st_mode)) {
                size = static_cast<std::uint64_t>(st.st_size);
            }
            const std::optional<std::uint64_t> rows = CountRows(opened, options);
            if (options.json) {
                // JSON Lines: one object per log, one per line.
                WriteStdout(DescribeLogJson(opened, size, rows, options.mnemonics.get()));
            } else {
                // A blank line between logs keeps each record a paragraph of its own.
                WriteStdout((first ? "" : "\n") +
                            DescribeLog(opened, size, rows, options.mnemonics.get()));
            }
            first = false;
        } catch (const Error& e) {
            std::fflush(stdout);
            console.Message(Prefixed("error: ", AboutInput(input, e.what())));
            ++failed;
        }
    }
    if (!FinishStdout()) ++failed;
    return failed == 0 ? kExitOk : kExitFailed;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, const PlotWriter& plotWriter) {
    ParseOutcome parsed = ParseCommandLine(args);
    // A closed pipe is the error of the write that meets it, never the end of a batch.
    std::signal(SIGPIPE, SIG_IGN);
    // One reading for the whole batch, before any INPUT: a mistake in the file is one usage
    // error rather than the same failure for every log.
    if (parsed.action == Action::Convert || parsed.action == Action::Info) {
        if (const auto problem = LoadMnemonics(parsed.options)) {
            const std::string text = UsageErrorText(*problem);
            std::fwrite(text.data(), 1, text.size(), stderr);
            return kExitUsage;
        }
    }
    switch (parsed.action) {
        case Action::Help:
            WriteStdout(HelpText());
            return FinishStdout() ? kExitOk : kExitFailed;
        case Action::Version:
            WriteStdout(VersionText());
            return FinishStdout() ? kExitOk : kExitFailed;
        case Action::UsageError: {
            const std::string text = UsageErrorText(parsed.error);
            std::fwrite(text.data(), 1, text.size(), stderr);
            return kExitUsage;
        }
        case Action::Info:
            return RunInfo(parsed.options);
        case Action::Convert:
            break;
    }
    if (parsed.options.outputDir) {
        if (auto problem = CheckOutputDir(*parsed.options.outputDir)) {
            const std::string text = UsageErrorText(*problem);
            std::fwrite(text.data(), 1, text.size(), stderr);
            return kExitUsage;
        }
    }
    if (parsed.options.WantsPlots() && !plotWriter) {
        const std::string text = UsageErrorText(
            "this borewise-convert is built without plots; --plot and --plot-format are not "
            "available");
        std::fwrite(text.data(), 1, text.size(), stderr);
        return kExitUsage;
    }
    const int status = RunBatch(parsed.options, plotWriter);
    // Everything is written and every temporary file removed: now end as the signal would have.
    if (const int signal = StopSignal()) EndBySignal(signal);
    return status;
}

}  // namespace bw::cli
