#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ConversionSettings.h"
#include "OutputBuffer.h"
#include "RowSink.h"

namespace bw {

/// Lines 1 and 2 of the text table: `textB`, then `textA`, each copied byte for byte.
void WriteTitleLines(OutputBuffer& out, std::string_view textB, std::string_view textA);

/// From the settings line to the column heading line. `names` holds the name of every curve by
/// index; the selected ones (settings.Selected) are printed, while `selectedCount` is printed as
/// the count whatever the marks say.
void WriteHeaderBlock(OutputBuffer& out, const ConversionSettings& settings,
                      std::int16_t selectedCount, const std::vector<std::string>& names);

/// The depth cell that starts a data row: three decimals in 13 characters, in both layouts.
void WriteDepthCell(OutputBuffer& out, float depth);

/// One value cell: `separator` and 10 characters in TAB mode, 13 characters otherwise.
void WriteValueCell(OutputBuffer& out, bool tabMode, char separator, float value);

/// The line end of a data row.
void EndDataRow(OutputBuffer& out);

/// The rows of the text table, written through the cell operations above.
class TableWriter final : public RowSink {
  public:
    /// Writes rows into `out` with the layout of `settings`.
    TableWriter(OutputBuffer& out, const ConversionSettings& settings)
        : out_(out), tabMode_(settings.TabMode), separator_(settings.Separator) {}
    void Row(float depth, std::span<const float> values) override;

  private:
    OutputBuffer& out_;
    bool tabMode_;
    char separator_;
};

}  // namespace bw
