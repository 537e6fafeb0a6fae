#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ConversionSettings.h"
#include "ExactGrid.h"
#include "OutputBuffer.h"
#include "OutputWriter.h"

namespace bw {

/// The header row's cell names: "DEPTH", then each selected curve's name (curve `indexes` of
/// the raw `names`) decoded from GB18030 to UTF-8 without the spaces around it. A repeated name
/// gets "_2", "_3" ... (names compared ignoring ASCII case, "DEPTH" included), an empty name
/// becomes "C" and its two-digit curve index.
std::vector<std::string> CsvColumnNames(const std::vector<std::string>& names,
                                        const std::vector<int>& indexes);

/// The header row's cell names for --csv-mnemonics: "DEPT", then the LAS mnemonics that a LAS
/// file of the same curves gets (LasCurves), with the `user` mnemonics (may be null).
std::vector<std::string> CsvMnemonicNames(const std::vector<std::string>& names,
                                          const std::vector<int>& indexes, const MnemonicMap* user);

/// `text` as one CSV field: in double quotes, with its quotes doubled, when it holds a comma, a
/// double quote, a CR or an LF; as it is otherwise.
std::string CsvField(std::string_view text);

/// `text` with an apostrophe in front when it begins with '=', '+', '-' or '@', which a
/// spreadsheet would run as a formula; other text unchanged. For --csv-safe text cells only.
std::string DefusedCsvText(std::string_view text);

/// The data rows of a CSV file: the depth of a grid row written exactly from `grid`, of any
/// other row in its shortest exact form, then each value in its shortest exact form (or
/// `decimals` decimals), unpadded; a value that is not a finite number is an empty cell. Each
/// row stands alone, so blocks of rows can be written apart.
class CsvRows final : public RowSink {
  public:
    /// Writes rows into `out`.
    CsvRows(OutputBuffer& out, const ExactGrid& grid, int decimals)
        : out_(out), grid_(grid), decimals_(decimals) {}
    void Row(float depth, std::span<const float> values) override;
    void GridRow(std::uint64_t index, double depth, std::span<const float> values) override;

  private:
    void Values(std::span<const float> values);

    OutputBuffer& out_;
    ExactGrid grid_;
    int decimals_;
    std::vector<char> cells_;  // a row of three decimals as the table's cells, before squeezing
};

/// A CSV file (RFC 4180): an optional UTF-8 byte order mark, the header row (names, or the
/// LAS mnemonics when the context asks for them), then one row per point of the context's exact
/// grid with its depth written exactly and each value in its shortest exact form (or the
/// context's fixed decimals), unpadded; a value that is not a finite number is an empty cell.
/// Every line ends with CR LF.
class CsvWriter final : public OutputWriter {
  public:
    /// Writes into `out` the selected curves of `settings`, named from `context`.
    CsvWriter(OutputBuffer& out, const ConversionSettings& settings, OutputContext context);
    void Begin() override;
    RowSink& Rows() override { return rows_; }
    void Finish(const PassResult&) override {}
    RowWriterMaker RowWriters() const override;

  private:
    OutputBuffer& out_;
    std::vector<std::string> header_;
    bool byteOrderMark_;
    bool safe_;
    ExactGrid grid_;
    int decimals_;
    CsvRows rows_;
};

namespace detail {
/// Copies the `size` bytes at `in` to `out` without their blanks and returns the end; with
/// `vectors`, 64 bytes at a time where the processor can (AVX-512 VBMI2). The byte at the end
/// may be overwritten.
char* SqueezeBlanks(char* out, const char* in, std::size_t size, bool vectors);
}  // namespace detail

}  // namespace bw
