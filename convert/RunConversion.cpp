#include "RunConversion.h"

#include <charconv>

#include "FloatEnvironment.h"
#include "OutputFile.h"
#include "OutputPath.h"

namespace bw {
namespace {

std::string DepthText(float value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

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

// Writes the whole table in the requested format; the caller has checked the log and read the
// settings. A LAS writer keeps its rows in `spoolDir` (empty: the system's temporary folder).
RunReport WriteTable(const RunRequest& request, const ConversionSettings& settings, OpenedLog& log,
                     ByteSink& sink, const ProgressFn& progress, const std::string& spoolDir) {
    OutputBuffer out(sink);
    OutputContext context{.logPath = log.path,
                          .textA = log.header.TextA,
                          .textB = log.header.TextB,
                          .names = CurveNames(log.header),
                          .selectedCount = request.selectedCount,
                          .csvByteOrderMark = request.csvByteOrderMark,
                          .csvSafe = request.csvSafe,
                          .lasDate = request.lasDate,
                          .spoolDir = spoolDir};
    const auto writer = MakeOutputWriter(request.format, out, settings, std::move(context));
    writer->Begin();
    const PassResult pass = ResampleFrames(settings, log, writer->Rows(), progress);
    writer->Finish(pass);
    out.Flush();

    RunReport report;
    report.rows = pass.rows;
    report.bytes = out.Size();
    if (pass.dataEndedAt) {
        report.warnings.push_back(
            Warning{QuotePath(log.path) + ": frames: the file ends before the frame at depth " +
                    DepthText(*pass.dataEndedAt) + "; the table stops at the last whole frame"});
    }
    return report;
}

}  // namespace

ConversionSettings SettingsForRun(const RunRequest& request, const OpenedLog& log) {
    const LogHeader& h = log.header;
    ValidateLogHeader(h, log.path);
    ConversionSettings settings = ReadConversionSettings(
        request.startText, request.endText, request.stepText, request.mode, h.StartDepth,
        h.EndDepth, h.SampleInterval, request.decimalSeparator);
    settings.TabMode = request.tabMode;
    settings.ConciseMode = request.conciseMode;
    settings.Selected = request.selected;
    CheckOutputFormat(request.format, settings, h, log.path);
    return settings;
}

RunReport RunConversion(const RunRequest& request, OpenedLog& log, const ProgressFn& progress) {
    const FloatEnvironment env;
    RequireOpenLog(log);
    // Everything that can be checked is checked before the output is touched.
    const ConversionSettings settings = SettingsForRun(request, log);
    OutputFile file(request.outputPath, log.fileId, request.sync);
    return ClosingLogAfterFrames(log, [&] {
        FdSink sink(file.Fd(), request.outputPath);
        // Beside the output, whose disk must hold the result anyway; a device or pipe has no
        // such folder.
        std::string spoolDir;
        if (!file.Direct()) {
            spoolDir = ExtractFilePath(request.outputPath);
            if (spoolDir.empty()) spoolDir = ".";
        }
        RunReport report = WriteTable(request, settings, log, sink, progress, spoolDir);
        file.Commit();
        return report;
    });
}

RunReport ConvertToSink(const RunRequest& request, OpenedLog& log, ByteSink& sink,
                        const ProgressFn& progress) {
    const FloatEnvironment env;
    RequireOpenLog(log);
    const ConversionSettings settings = SettingsForRun(request, log);
    return ClosingLogAfterFrames(
        log, [&] { return WriteTable(request, settings, log, sink, progress, ""); });
}

MemoryTable ConvertToMemory(const RunRequest& request, OpenedLog& log, const ProgressFn& progress) {
    MemoryTable table;
    StringSink sink(table.bytes);
    table.report = ConvertToSink(request, log, sink, progress);
    return table;
}

}  // namespace bw
