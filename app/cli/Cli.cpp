#include "Cli.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>

#include "Console.h"
#include "Error.h"
#include "FileSettings.h"
#include "Info.h"
#include "InputMessage.h"
#include "Interrupt.h"
#include "OpenLog.h"
#include "Options.h"
#include "OutputPath.h"
#include "OutputPlan.h"
#include "RunConversion.h"

namespace bw::cli {
namespace {

// More threads than this only add memory and contention, whatever -j asks for.
constexpr std::size_t kMaxThreads = 256;

struct Outcome {
    bool converted = false;
    bool started = false;  ///< false for files a stop request kept from starting
    bool skipped = false;  ///< --no-clobber found its table already there
    std::string error;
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

// What the user is told about a setting the run changed, or nothing for a value the user did
// not type (Open's proposals are the tool's own).
std::optional<std::string> AdjustmentNote(const SettingAdjustment& a, const CliOptions& options) {
    using Field = SettingAdjustment::Field;
    using Reason = SettingAdjustment::Reason;
    const bool typed = a.field == Field::Start ? options.start.has_value()
                       : a.field == Field::End ? options.end.has_value()
                                               : options.step.has_value();
    if (!typed) return std::nullopt;
    const std::string option = a.field == Field::Start ? "--start"
                               : a.field == Field::End ? "--end"
                                                       : "--step";
    const std::string head = option + " " + a.typed;
    switch (a.reason) {
        case Reason::BeforeLogStart:
            return head + " is before the log's start; using " + a.used;
        case Reason::BeyondLogEnd:
            return head + " is beyond the log's end; using " + a.used;
        case Reason::NotAfterStart:
            return head + " is not after the start; using the log's end " + a.used;
        case Reason::BelowMinimumStep:
            break;
    }
    return head + " is below the table's minimum; using " + a.used;
}

Outcome ConvertOne(const PlannedFile& file, const CliOptions& options, Console& console,
                   bool showProgress) {
    Outcome outcome;
    outcome.started = true;
    if (file.refusal) {
        outcome.error = *file.refusal;
        return outcome;
    }
    // Conveniences for scripts and batches: an existing table is kept as it is.
    if (options.noClobber) {
        struct stat st {};
        if (::lstat(file.output.c_str(), &st) == 0) {
            outcome.skipped = true;
            if (!options.quiet) {
                console.Message(Prefixed("skipped ", QuotePath(file.input) + ": its table " +
                                                         QuotePath(file.output) +
                                                         " exists (--no-clobber)"));
            }
            return outcome;
        }
    }
    try {
        // The window starts in decimetre mode, and every INPUT is treated as the first log opened.
        OpenResult opened = OpenLogFile(file.input, UnitMode::Decimetre, '.');
        const RunRequest request = RequestForFile(options, opened, file.input, file.output);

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

int RunBatch(const CliOptions& options) {
    const std::vector<PlannedFile> plan = PlanOutputs(
        options.inputs, options.output, options.outputDir, DefaultExtension(options.format));
    const bool showProgress = !options.quiet && ::isatty(STDERR_FILENO) == 1;
    Console console(STDERR_FILENO, showProgress);

    const InterruptGuard interrupts;
    std::vector<Outcome> outcomes(plan.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < plan.size() && StopSignal() == 0; i = next++) {
            outcomes[i] = ConvertOne(plan[i], options, console, showProgress);
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t wanted = options.jobs > 0 ? static_cast<std::size_t>(options.jobs) : cores;
    const std::size_t threads = std::min({wanted, plan.size(), kMaxThreads});
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // the system has no more threads to give; the ones running share the work
        }
    }
    work();
    for (auto& t : pool) t.join();

    // Failures are listed together at the end, in the order of the INPUTs, so that a long batch
    // ends with everything that needs attention in one place.
    const bool interrupted = StopSignal() != 0;
    std::size_t converted = 0;
    std::size_t failed = 0;
    std::size_t skipped = 0;
    for (const auto& o : outcomes) {
        if (o.converted) {
            ++converted;
        } else if (o.skipped) {
            ++skipped;
        } else if (o.started) {
            ++failed;
            console.Message(Prefixed("error: ", o.error));
        }
    }
    const std::string summary = std::to_string(converted) + " converted, " +
                                (skipped > 0 ? std::to_string(skipped) + " skipped, " : "") +
                                std::to_string(failed) + " failed";
    if (interrupted) {
        const std::size_t left = plan.size() - converted - skipped - failed;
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
            const OpenResult opened = OpenLogFile(input, UnitMode::Decimetre, '.');
            std::optional<std::uint64_t> size;
            struct stat st {};
            if (::stat(input.c_str(), &st) == 0) size = static_cast<std::uint64_t>(st.st_size);
            if (options.json) {
                // JSON Lines: one object per log, one per line.
                WriteStdout(DescribeLogJson(opened, size, options.mnemonics.get()));
            } else {
                // A blank line between logs keeps each record a paragraph of its own.
                WriteStdout((first ? "" : "\n") + DescribeLog(opened, size, options.mnemonics.get()));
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

int RunCli(const std::vector<std::string>& args) {
    ParseOutcome parsed = ParseCommandLine(args);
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
    const int status = RunBatch(parsed.options);
    // Everything is written and every temporary file removed: now end as the signal would have.
    if (const int signal = StopSignal()) EndBySignal(signal);
    return status;
}

}  // namespace bw::cli
