#include "RunConversion.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "FloatEnvironment.h"
#include "LasWriter.h"
#include "OutputFile.h"
#include "OutputPath.h"
#include "RowPipeline.h"
#include "Transliteration.h"

namespace bw {
namespace {

void RequireOpenLog(const OpenedLog& log) {
    if (log.IsOpen()) return;
    if (log.path.empty()) throw Error("cannot convert: no log file is open; open one first");
    throw Error(QuotePath(log.path) +
                ": cannot convert: the log is not open (a finished run closes it); open it again");
}

// The log is closed once its frames have been read, since they cannot be read a second time;
// a failure before that leaves it at its first frame, ready for a second try.
template <typename Body>
RunReport ClosingLogAfterFrames(OpenedLog& log, Body&& body) {
    try {
        RunReport report = body();
        log.Close();
        return report;
    } catch (...) {
        if (log.IsOpen() && log.reader->Position() != kHeaderSize) log.Close();
        throw;
    }
}

// True when a title or curve name of `header` has a byte beyond ASCII.
bool HasNonAsciiText(const LogHeader& header) {
    const auto beyondAscii = [](std::string_view text) {
        return std::any_of(text.begin(), text.end(),
                           [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    };
    if (beyondAscii(header.TextA) || beyondAscii(header.TextB)) return true;
    const std::vector<std::string> names = CurveNames(header);
    return std::any_of(names.begin(), names.end(), beyondAscii);
}

// What a run works out before it touches the output.
struct RunPlan {
    ConversionSettings settings;
    ExactGrid grid;  // LAS and CSV only
    std::vector<SettingAdjustment> adjustments;
};

RunPlan PlanRun(const RunRequest& request, const OpenedLog& log) {
    RunPlan plan;
    // An export keeps only its grid's adjustments: the table's floor on the step is not its.
    std::vector<SettingAdjustment> tableAdjustments;
    plan.settings = SettingsForRun(request, log, &tableAdjustments);
    if (request.format == OutputFormat::Table) {
        plan.adjustments = std::move(tableAdjustments);
    } else {
        plan.grid = ExportGridForRun(request, plan.settings, log, &plan.adjustments);
    }
    return plan;
}

// Writes the whole table in the requested format; the caller has checked the log and planned
// the run. A LAS writer that cannot measure its rows first (the log is a stream, read once)
// keeps them in `spoolDir` (empty: the system's temporary folder). `sinkNeverWaits` says that a
// write to `sink` cannot wait for a reader (a regular file), so any thread may make it.
RunReport WriteTable(const RunRequest& request, const RunPlan& plan, OpenedLog& log, ByteSink& sink,
                     bool sinkNeverWaits, const ProgressFn& progress, const std::string& spoolDir) {
    const ConversionSettings& settings = plan.settings;
    const std::vector<int> selected =
        SelectedIndexes(settings, static_cast<std::size_t>(ListedCurveCount(log.header)));
    // LAS needs its row count and widest value before the first row. Where what is written can
    // be taken back, the rows go straight out in the layout nearly every log has: a row for
    // every point of the grid and every value within the narrowest field. A log that does not
    // fit it, and a log whose output cannot be taken back, is measured by a pass of its own
    // first and its rows then go straight out; a stream's rows are kept until the pass has
    // ended.
    const bool las = request.format == OutputFormat::Las;
    const bool measurable = las && log.reader->CanRestartFrames();
    const bool trusting = measurable && sink.CanRewind();
    // The progress covers the whole run in phases: the measuring pass and the pass that writes,
    // or the pass and the writing of the rows kept back, so that the bar neither sits at 100%
    // while rows are still being written nor jumps back, not even when a layout taken on trust
    // fails and the run measures after all.
    std::optional<int> lastShown;
    auto show = [&progress, &lastShown](int percent) {
        // Scaling makes neighbours equal; each percentage is told once, as the pass does.
        if (lastShown == percent) return;
        lastShown = percent;
        progress(percent);
    };
    auto phase = [&](int from, int to) -> ProgressFn {
        if (!progress) return {};
        // A pass tells percentages beyond 0 to 100 for frames outside a narrow window, as far
        // as int reaches; held at the ends, they keep the bar within the phase and the
        // scaling within int.
        return [&show, from, to](int percent) {
            show(from + std::clamp(percent, 0, 100) * (to - from) / 100);
        };
    };
    // One pass over the frames into the writer of the format.
    auto writeRows = [&](const std::optional<LasRowLayout>& lasRows, const ProgressFn& passProgress,
                         const ProgressFn& finishProgress, std::jthread* preparing) {
        OutputBuffer out(sink);
        OutputContext context{.logPath = log.path,
                              .textA = log.header.TextA,
                              .textB = log.header.TextB,
                              .names = CurveNames(log.header),
                              .selectedCount = request.selectedCount,
                              .csvByteOrderMark = request.csvByteOrderMark,
                              .csvMnemonics = request.csvMnemonics,
                              .csvSafe = request.csvSafe,
                              .lasDate = request.lasDate,
                              .lasEncoding = request.lasEncoding,
                              .mnemonics = request.mnemonics,
                              .lasRows = lasRows,
                              .spoolDir = spoolDir,
                              .finishProgress = finishProgress,
                              .grid = plan.grid,
                              .valueDecimals = request.valueDecimals};
        const auto writer = MakeOutputWriter(request.format, out, settings, std::move(context));
        writer->Begin();
        if (preparing != nullptr && preparing->joinable()) preparing->join();
        const RowWriterMaker rowWriters = request.threads > 1 ? writer->RowWriters() : nullptr;
        // The table keeps the window's arithmetic; the exports lie on an exact grid. Rows on a
        // layout taken on trust that go to other threads are checked as they are read, so that
        // a miss ends the pass at the same row as the one writer, which checks them itself.
        auto resample = [&](RowSink& rows) {
            if (request.format == OutputFormat::Table) {
                return ResampleFrames(settings, log, rows, passProgress);
            }
            if (lasRows && lasRows->provisional && rowWriters) {
                const std::unique_ptr<RowSink> guard =
                    GuardLasLayout(plan.grid, *lasRows, request.valueDecimals, rows);
                return ResampleOnGrid(plan.grid, selected, log, *guard, passProgress);
            }
            return ResampleOnGrid(plan.grid, selected, log, rows, passProgress);
        };
        // LAS and CSV cells are wider than the table's and of any length (shortest values):
        // blocks of a quarter of the table's rows keep their text, and the memory of the blocks
        // in flight, near the table's.
        const std::size_t blockRows =
            request.format == OutputFormat::Table
                ? 0
                : std::max<std::size_t>(DefaultBlockRows(selected.size()) / 4, 1);
        const PassResult pass =
            rowWriters ? RunPipelinedPass(out, rowWriters, selected.size(),
                                          PipelineShape{.threads = request.threads,
                                                        .blockRows = blockRows,
                                                        .writeOnAnyThread = sinkNeverWaits},
                                          resample)
                       : resample(writer->Rows());
        writer->Finish(pass);
        out.Flush();

        RunReport report;
        report.rows = pass.rows;
        report.bytes = out.Size();
        report.adjustments = plan.adjustments;
        if (pass.dataEndedAt) {
            report.warnings.push_back(Warning{
                QuotePath(log.path) + ": frames: the file ends before the frame at depth " +
                ShortestText(*pass.dataEndedAt) + "; the table stops at the last whole frame"});
        }
        return report;
    };

    if (!measurable) {
        const int firstShare = PassShare(request.format);
        return writeRows(std::nullopt, phase(0, las ? firstShare : 100),
                         las ? phase(firstShare, 100) : ProgressFn{}, nullptr);
    }
    if (trusting) {
        try {
            RunReport report =
                writeRows(LasRowLayout{.rows = plan.grid.points, .provisional = true},
                          phase(0, 100), {}, nullptr);
            report.framePasses = 1;
            return report;
        } catch (const LasLayoutMiss&) {
            // The rows written so far are dropped: the file begins again, from a log read again.
            sink.Rewind();
            log.reader->RestartFrames();
        }
    }
    // Names and titles beyond ASCII need the transliterator, whose building takes a good part
    // of a second: a second thread builds it while this one measures the rows.
    std::jthread preparing;
    if (request.threads > 1 && HasNonAsciiText(log.header)) {
        try {
            preparing = std::jthread([] { PrepareLatinAscii(); });
        } catch (const std::system_error&) {
            // No thread to be had: the first name builds it.
        }
    }
    // After a failed trust the measuring and the writing share what is left of the bar.
    const int from = lastShown.value_or(0);
    const int measured = from + (100 - from) * kLasMeasureShare / 100;
    const LasRowLayout lasRows =
        MeasureLasRows(plan.grid, selected, log, request.valueDecimals, phase(from, measured));
    log.reader->RestartFrames();
    RunReport report = writeRows(lasRows, phase(measured, 100), {}, &preparing);
    report.framePasses = trusting ? 3 : 2;
    return report;
}

// For a run that takes warnings as errors: every warning of `report` in one error, before the
// table is put in place.
// What a strict run says of a setting it had to change; only settings the user chose count,
// since the log's own are never worth a note.
std::optional<std::string> StrictAdjustmentText(const RunRequest& request,
                                                const SettingAdjustment& a) {
    using Field = SettingAdjustment::Field;
    const bool chosen = a.field == Field::Start ? request.startChosen
                        : a.field == Field::End ? request.endChosen
                                                : request.stepChosen;
    if (!chosen) return std::nullopt;
    return DescribeAdjustment(a, a.field == Field::Start ? "the start"
                                 : a.field == Field::End ? "the end"
                                                         : "the step");
}

void FailOnWarnings(const RunRequest& request, const OpenedLog& log, const RunReport& report) {
    if (!request.warningsFail) return;
    const std::string about = QuotePath(log.path) + ": ";
    std::string reasons;
    auto add = [&reasons](std::string_view reason) {
        if (!reasons.empty()) reasons += " / ";
        reasons += reason;
    };
    // A changed setting is a warning too: the output is not what was asked for.
    for (const SettingAdjustment& a : report.adjustments) {
        if (auto text = StrictAdjustmentText(request, a)) add(*text);
    }
    for (const Warning& w : report.warnings) {
        std::string_view message = w.message;
        if (message.rfind(about, 0) == 0) message.remove_prefix(about.size());
        add(message);
    }
    if (reasons.empty()) return;
    throw Error(about + "no table written, since warnings count as errors: " + reasons);
}

}  // namespace

ConversionSettings SettingsForRun(const RunRequest& request, const OpenedLog& log,
                                  std::vector<SettingAdjustment>* adjustments) {
    const LogHeader& h = log.header;
    ValidateLogHeader(h, log.path);
    ConversionSettings settings = ReadConversionSettings(
        request.startText, request.endText, request.stepText, request.mode, h.StartDepth,
        h.EndDepth, h.SampleInterval, request.decimalSeparator, adjustments);
    settings.TabMode = request.tabMode;
    settings.ConciseMode = request.conciseMode;
    settings.Selected = request.selected;
    CheckOutputFormat(request.format, settings, h, log.path);
    return settings;
}

ExactGrid ExportGridForRun(const RunRequest& request, const ConversionSettings& settings,
                           const OpenedLog& log, std::vector<SettingAdjustment>* adjustments) {
    // The texts as typed, with the window's decimal separator read as a point.
    auto chosen = [&](bool isChosen, const std::string& text) -> std::optional<std::string> {
        if (!isChosen) return std::nullopt;
        std::string plain = text;
        for (char& c : plain) {
            if (c == request.decimalSeparator) c = '.';
        }
        return plain;
    };
    const GridChoice choice{.start = chosen(request.startChosen, request.startText),
                            .end = chosen(request.endChosen, request.endText),
                            .step = chosen(request.stepChosen, request.stepText),
                            .mode = settings.Mode};
    const std::string what = request.format == OutputFormat::Las ? "LAS output" : "CSV output";
    return MakeExportGrid(choice, log.header, log.path, what, adjustments);
}

RunReport RunConversion(const RunRequest& request, OpenedLog& log, const ProgressFn& progress) {
    const FloatEnvironment env;
    RequireOpenLog(log);
    // Everything that can be checked is checked before the output is touched.
    const RunPlan plan = PlanRun(request, log);
    OutputFile file(request.outputPath, log.fileId, request.sync);
    return ClosingLogAfterFrames(log, [&] {
        // The run's own file (not a stream) can be emptied and written again.
        FdSink sink(file.Fd(), request.outputPath, file.WantsEarlyWriteBack(), !file.Direct());
        // Beside the output, whose disk must hold the result anyway; a device or pipe has no
        // such folder.
        std::string spoolDir;
        if (!file.Direct()) {
            spoolDir = ExtractFilePath(request.outputPath);
            if (spoolDir.empty()) spoolDir = ".";
        }
        RunReport report = WriteTable(request, plan, log, sink, !file.Direct(), progress, spoolDir);
        FailOnWarnings(request, log, report);
        file.Commit();
        return report;
    });
}

RunReport ConvertToSink(const RunRequest& request, OpenedLog& log, ByteSink& sink,
                        const ProgressFn& progress) {
    const FloatEnvironment env;
    RequireOpenLog(log);
    const RunPlan plan = PlanRun(request, log);
    return ClosingLogAfterFrames(log, [&] {
        RunReport report = WriteTable(request, plan, log, sink, false, progress, "");
        FailOnWarnings(request, log, report);
        return report;
    });
}

MemoryTable ConvertToMemory(const RunRequest& request, OpenedLog& log, const ProgressFn& progress) {
    MemoryTable table;
    StringSink sink(table.bytes);
    table.report = ConvertToSink(request, log, sink, progress);
    return table;
}

}  // namespace bw
