#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ConversionSettings.h"
#include "LogHeader.h"
#include "OutputBuffer.h"
#include "Resampler.h"
#include "RowSink.h"

namespace bw {

/// The kinds of file a run can write. All of them take their rows from the same resampling pass.
enum class OutputFormat { Table, Las, Csv };

/// The name users give the format: "table", "las" or "csv".
std::string_view FormatName(OutputFormat format);

/// The format called `name` (as FormatName spells it), or nothing.
std::optional<OutputFormat> ParseOutputFormat(std::string_view name);

/// The file-name extension that outputs of `format` get, with its dot: ".txt", ".las", ".csv".
std::string_view DefaultExtension(OutputFormat format);

/// What a writer needs to know about the run besides the settings.
struct OutputContext {
    std::string logPath;             ///< the log, for messages
    std::string textA;               ///< raw header text
    std::string textB;               ///< raw header text
    std::vector<std::string> names;  ///< the name of every curve by index, raw bytes
    std::int16_t selectedCount = 0;  ///< the count the table prints
    bool csvByteOrderMark = true;    ///< CSV: start with the UTF-8 byte order mark
    bool csvSafe = false;            ///< CSV: defuse text cells that begin a formula
    std::string lasDate;             ///< LAS: the DATE entry; empty for today's local date
    /// LAS: the folder for the temporary row store; empty for $TMPDIR (or /tmp).
    std::string spoolDir;
};

/// One whole output file: what precedes the rows, the rows, and what follows them. A run calls
/// Begin, hands the pass Rows(), then calls Finish with what the pass reports.
class OutputWriter {
  public:
    virtual ~OutputWriter() = default;
    /// Writes what precedes the rows.
    virtual void Begin() = 0;
    /// Where the resampler hands the rows.
    virtual RowSink& Rows() = 0;
    /// Completes the file once the pass has ended.
    virtual void Finish(const PassResult& pass) = 0;
};

/// Throws bw::Error, naming `logPath`, when a file of `format` cannot faithfully hold a run with
/// `settings` of a log with `header`. Called before any output is touched.
void CheckOutputFormat(OutputFormat format, const ConversionSettings& settings,
                       const LogHeader& header, const std::string& logPath);

/// The writer of `format`, writing into `out` (which must outlive it).
std::unique_ptr<OutputWriter> MakeOutputWriter(OutputFormat format, OutputBuffer& out,
                                               const ConversionSettings& settings,
                                               OutputContext context);

/// One column's wish for a name: `name` when `usable`, otherwise a name made from `index`.
struct ColumnNameWish {
    std::string name;
    bool usable = false;
    int index = 0;
};

/// Column names that differ from each other and from `reserved` without regard to ASCII case.
/// Usable names are kept in order of appearance; a repeat gets "_2" (or the next free number)
/// appended, and an unusable name becomes "C" and the two-digit curve index ("C07"), with a
/// number appended too if that is taken.
std::vector<std::string> UniqueColumnNames(const std::vector<ColumnNameWish>& wishes,
                                           std::string_view reserved);

/// `text` without the spaces at its start and end.
std::string_view TrimSpaces(std::string_view text);

}  // namespace bw
