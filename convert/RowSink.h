#pragma once

#include <span>

namespace bw {

/// Receives the data rows of one resampling pass, whatever the table's format.
class RowSink {
  public:
    virtual ~RowSink() = default;
    /// One data row: its output depth and the values of the selected curves in ascending curve
    /// index. The row is complete when the call returns.
    virtual void Row(float depth, std::span<const float> values) = 0;
};

}  // namespace bw
