#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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
    std::string lasDate;  ///< LAS: the DATE entry; empty for today's local date
    /// A run with any warning fails with bw::Error and leaves the target as it was.
    bool warningsFail = false;
    LasEncoding lasEncoding = LasEncoding::Ascii;  ///< LAS: how names and titles are written
    bool csvMnemonics = false;  ///< CSV: the LAS mnemonics in the header row, not the names
    /// LAS and CSV: the user's own mnemonics, ahead of the built-in ones; may be null.
    std::shared_ptr<const MnemonicMap> mnemonics;
    /// LAS and CSV: whether startText, endText and stepText were chosen; each one not chosen is
    /// the log's own (its start, its end, its interval), so that by default an export holds
    /// every frame as it is.
    bool startChosen = true;
    bool endChosen = true;
    bool stepChosen = true;
    /// LAS and CSV: decimals of each value, or kShortestDecimals for the shortest exact text.
    int valueDecimals = -1;
    bool csvSafe = false;  ///< CSV: text cells that a spreadsheet would run start with '
    bool sync = true;      ///< sync the table and its folder to the disk before reporting success
    /// Threads the run may use, its own included. With more than one, the rows of a table or CSV
    /// of more than one block are formatted on the others while this one reads and writes; the
    /// bytes, the progress and the warnings are the same.
    unsigned threads = 1;
};

/// What a completed run reports.
struct RunReport {
    std::vector<Warning> warnings;  ///< e.g. a log that ends before the window does
    std::uint64_t rows = 0;         ///< data rows written
    std::uint64_t bytes = 0;        ///< size of the table written
    /// Settings used in place of what was typed (a clamped start or end, a raised step).
    std::vector<SettingAdjustment> adjustments;
    /// Passes begun over the log's frames: 1, or for LAS 2 when its rows were measured first
    /// and 3 when the layout taken on trust failed part way and they were measured after all.
    int framePasses = 1;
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
/// settings the requested format cannot hold. Each value used in place of a text is added to
/// `adjustments` when given.
ConversionSettings SettingsForRun(const RunRequest& request, const OpenedLog& log,
                                  std::vector<SettingAdjustment>* adjustments = nullptr);

/// The exact grid of an export (LAS or CSV) that `request` asks for on `log`, with `settings`
/// from SettingsForRun: the log's own start, end and interval where the request chose none.
/// Each value used in place of a text is added to `adjustments` when given. Throws bw::Error for
/// a grid that cannot be held exactly or a step that is not above zero.
ExactGrid ExportGridForRun(const RunRequest& request, const ConversionSettings& settings,
                           const OpenedLog& log,
                           std::vector<SettingAdjustment>* adjustments = nullptr);

}  // namespace bw
