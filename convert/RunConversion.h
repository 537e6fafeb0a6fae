#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Error.h"
#include "OpenLog.h"
#include "OutputBuffer.h"
#include "OutputFormat.h"
#include "Resampler.h"

namespace bw {

/// Everything one run needs besides the open log: what the window's controls hold at Execute.
struct RunRequest {
    std::string outputPath;  ///< Edit2
    std::string startText;   ///< Edit3, as typed
    std::string endText;     ///< Edit4, as typed
    std::string stepText;    ///< Edit5, as typed
    UnitMode mode = UnitMode::Decimetre;
    bool tabMode = false;            ///< CheckBox1
    bool conciseMode = false;        ///< CheckBox2
    std::vector<bool> selected;      ///< check mark per curve index; missing entries are clear
    std::int16_t selectedCount = 0;  ///< the count of the last Confirm, printed in the header
    char decimalSeparator = '.';     ///< accepted in the three texts besides the full stop
    OutputFormat format = OutputFormat::Table;  ///< the kind of file to write
    bool csvByteOrderMark = true;               ///< CSV: start with the UTF-8 byte order mark
    bool csvSafe = false;  ///< CSV: text cells that a spreadsheet would run start with '
    bool sync = true;      ///< sync the table and its folder to the disk before reporting success
    std::string lasDate;   ///< LAS: the DATE entry; empty for today's local date
};

/// What a completed run reports.
struct RunReport {
    std::vector<Warning> warnings;  ///< e.g. a log that ends before the window does
    std::uint64_t rows = 0;         ///< data rows written
    std::uint64_t bytes = 0;        ///< size of the table written
};

/// Runs one conversion of `log` into `request.outputPath`: checks the settings, writes the whole
/// table into a temporary file beside the target and renames it over the target only when it is
/// complete. Throws bw::Error on the first failure; the target is then as it was.
/// The log is closed (its header stays) once frames have been read, whether the run succeeds or
/// not, since frames cannot be read twice. A failure found before the first frame is read (a bad
/// setting, an output that cannot be written) leaves the log open at its first frame, so the run
/// can be repeated after the fix. Safe to call from several threads on different logs.
RunReport RunConversion(const RunRequest& request, OpenedLog& log, const ProgressFn& progress = {});

/// A table converted into memory, with what the run reports.
struct MemoryTable {
    std::string bytes;
    RunReport report;
};

/// The same run as RunConversion, with the table written into memory; `request.outputPath` is
/// not used. The same checks, the same bytes, the same rules for closing the log.
MemoryTable ConvertToMemory(const RunRequest& request, OpenedLog& log,
                            const ProgressFn& progress = {});

/// The same run again, with the table handed to `sink` in large blocks.
RunReport ConvertToSink(const RunRequest& request, OpenedLog& log, ByteSink& sink,
                        const ProgressFn& progress = {});

/// The settings `request` gives for the header of `log`: its texts read and checked, its
/// options and marks taken over. Throws bw::Error for a bad text, a header the run cannot use or
/// settings the requested format cannot hold.
ConversionSettings SettingsForRun(const RunRequest& request, const OpenedLog& log);

}  // namespace bw
