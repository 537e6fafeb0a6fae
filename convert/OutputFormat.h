#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ConversionSettings.h"
#include "LogHeader.h"
#include "OutputBuffer.h"
#include "OutputWriter.h"

namespace bw {

/// The kinds of file a run can write. All of them take their rows from the same resampling pass.
enum class OutputFormat { Table, Las, Csv };

/// The name users give the format: "table", "las" or "csv".
std::string_view FormatName(OutputFormat format);

/// The format called `name` (as FormatName spells it), or nothing.
std::optional<OutputFormat> ParseOutputFormat(std::string_view name);

/// The file-name extension that outputs of `format` get, with its dot: ".txt", ".las", ".csv".
std::string_view DefaultExtension(OutputFormat format);

/// The share of a run, in percent, that the pass over the frames takes in `format` when its
/// writer holds the rows back (LAS from a stream) and writes them all in Finish, which takes
/// the rest; 100 for a writer that writes each row as it comes.
int PassShare(OutputFormat format);

/// Throws bw::Error, naming `logPath`, when a file of `format` cannot faithfully hold a run with
/// `settings` of a log with `header`. Called before any output is touched.
void CheckOutputFormat(OutputFormat format, const ConversionSettings& settings,
                       const LogHeader& header, const std::string& logPath);

/// The writer of `format`, writing into `out` (which must outlive it).
std::unique_ptr<OutputWriter> MakeOutputWriter(OutputFormat format, OutputBuffer& out,
                                               const ConversionSettings& settings,
                                               OutputContext context);

}  // namespace bw
