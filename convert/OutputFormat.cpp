/*
 * Gives each output format its user name, file extension, share of progress, pre-run check and
 * writer; the table writer is defined here and wraps TableWriter. A run gets its writer from
 * MakeOutputWriter, calls Begin, hands the pass Rows() and then calls Finish.
 */
#include "OutputFormat.h"

#include "CsvWriter.h"
#include "LasWriter.h"
#include "TableWriter.h"

namespace bw {
namespace {

// The text table through its five operations, so that its bytes are those of every other way of
// writing it.
class TableOutput final : public OutputWriter {
  public:
    // The buffer and settings are held by reference and must outlive the writer; rows_ formats
    // into the same buffer that Begin writes to.
    TableOutput(OutputBuffer& out, const ConversionSettings& settings, OutputContext context)
        : out_(out), settings_(settings), context_(std::move(context)), rows_(out, settings) {}

    // textB is written before textA; both go out before any row reaches rows_.
    void Begin() override {
        WriteTitleLines(out_, context_.textB, context_.textA);
        WriteHeaderBlock(out_, settings_, context_.selectedCount, context_.names);
    }
    RowSink& Rows() override { return rows_; }
    // The table has nothing after its rows, so the pass result is not used.
    void Finish(const PassResult&) override {}
    // The maker captures this, so the writers it makes read this object's settings_ and must not
    // outlive it; each table row is formatted alone, which lets blocks of rows be formatted apart.
    RowWriterMaker RowWriters() const override {
        return [this](OutputBuffer& out) { return std::make_unique<TableWriter>(out, settings_); };
    }

  private:
    OutputBuffer& out_;
    const ConversionSettings& settings_;
    OutputContext context_;
    TableWriter rows_;
};

}  // namespace

// Table, and any value outside the enum, falls through to "table".
std::string_view FormatName(OutputFormat format) {
    switch (format) {
        case OutputFormat::Las:
            return "las";
        case OutputFormat::Csv:
            return "csv";
        case OutputFormat::Table:
            break;
    }
    return "table";
}

// The match is exact and case-sensitive: "LAS" gives nothing.
std::optional<OutputFormat> ParseOutputFormat(std::string_view name) {
    for (const OutputFormat f : {OutputFormat::Table, OutputFormat::Las, OutputFormat::Csv}) {
        if (name == FormatName(f)) return f;
    }
    return std::nullopt;
}

std::string_view DefaultExtension(OutputFormat format) {
    switch (format) {
        case OutputFormat::Las:
            return ".las";
        case OutputFormat::Csv:
            return ".csv";
        case OutputFormat::Table:
            break;
    }
    return ".txt";
}

// With LAS at 50, the pass reports 0 to 50 percent and Finish the other half.
int PassShare(OutputFormat format) {
    // Formatting a row kept back costs about as much as reading and resampling it.
    return format == OutputFormat::Las ? 50 : 100;
}

// Only LAS has a check here; the other formats accept any settings.
void CheckOutputFormat(OutputFormat format, const ConversionSettings& settings,
                       const LogHeader& header, const std::string& logPath) {
    if (format == OutputFormat::Las) CheckLasDepthUnit(settings, header, logPath);
}

std::unique_ptr<OutputWriter> MakeOutputWriter(OutputFormat format, OutputBuffer& out,
                                               const ConversionSettings& settings,
                                               OutputContext context) {
    switch (format) {
        case OutputFormat::Las:
            return std::make_unique<LasWriter>(out, settings, std::move(context));
        case OutputFormat::Csv:
            return std::make_unique<CsvWriter>(out, settings, std::move(context));
        case OutputFormat::Table:
            break;
    }
    return std::make_unique<TableOutput>(out, settings, std::move(context));
}

}  // namespace bw
