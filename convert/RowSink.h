#pragma once

#include <cstdint>
#include <span>

namespace bw {

/// Receives the data rows of one resampling pass, whatever the table's format.
class RowSink {
  public:
    virtual ~RowSink() = default;
    /// One data row: its output depth and the values of the selected curves in ascending curve
    /// index. The row is complete when the call returns.
    virtual void Row(float depth, std::span<const float> values) = 0;
    /// One data row of a pass on an exact decimal grid (ResampleOnGrid): point `index` of the
    /// grid, whose depth is the double nearest its exact value; the grid writes its exact text.
    /// Rows come in order, one for every point from 0 on. By default handed to Row with the
    /// depth rounded to float.
    virtual void GridRow(std::uint64_t index, double depth, std::span<const float> values) {
        (void)index;
        Row(static_cast<float>(depth), values);
    }
};

}  // namespace bw
