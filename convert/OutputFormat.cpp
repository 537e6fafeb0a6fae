#include "OutputFormat.h"

#include <charconv>
#include <unordered_set>

#include "CsvWriter.h"
#include "LasWriter.h"
#include "TableWriter.h"

namespace bw {
namespace {

// The text table through its five operations, so that its bytes are those of every other way of
// writing it.
class TableOutput final : public OutputWriter {
  public:
    TableOutput(OutputBuffer& out, const ConversionSettings& settings, OutputContext context)
        : out_(out), settings_(settings), context_(std::move(context)), rows_(out, settings) {}

    void Begin() override {
        WriteTitleLines(out_, context_.textB, context_.textA);
        WriteHeaderBlock(out_, settings_, context_.selectedCount, context_.names);
    }
    RowSink& Rows() override { return rows_; }
    void Finish(const PassResult&) override {}

  private:
    OutputBuffer& out_;
    const ConversionSettings& settings_;
    OutputContext context_;
    TableWriter rows_;
};

std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

std::string IndexName(int index) {
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, index).ptr;
    std::string name = "C";
    if (end - digits < 2) name += '0';
    name.append(digits, static_cast<std::size_t>(end - digits));
    return name;
}

}  // namespace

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

int PassShare(OutputFormat format) {
    // Formatting a row kept back costs about as much as reading and resampling it.
    return format == OutputFormat::Las ? 50 : 100;
}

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

std::vector<std::string> UniqueColumnNames(const std::vector<ColumnNameWish>& wishes,
                                           std::string_view reserved) {
    std::unordered_set<std::string> taken{UpperAscii(reserved)};
    std::vector<std::string> names(wishes.size());
    std::vector<bool> named(wishes.size(), false);
    // Every name that can stay is claimed first, so that a made-up name never takes a real one
    // that comes later.
    for (std::size_t i = 0; i < wishes.size(); ++i) {
        if (wishes[i].usable && taken.insert(UpperAscii(wishes[i].name)).second) {
            names[i] = wishes[i].name;
            named[i] = true;
        }
    }
    for (std::size_t i = 0; i < wishes.size(); ++i) {
        if (named[i]) continue;
        const std::string base = wishes[i].usable ? wishes[i].name : IndexName(wishes[i].index);
        std::string name = base;
        for (int n = 2; !taken.insert(UpperAscii(name)).second; ++n) {
            name = base + "_" + std::to_string(n);
        }
        names[i] = name;
    }
    return names;
}

std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace bw
