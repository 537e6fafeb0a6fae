#pragma once

#include <limits>

namespace bw {

/// `percent` truncated toward zero; percentages beyond int (a tiny window far from the frames)
/// are held at its ends rather than overflowing.
inline int TruncatePercent(long double percent) {
    constexpr long double kMax = std::numeric_limits<int>::max();
    constexpr long double kMin = std::numeric_limits<int>::min();
    if (percent >= kMax) return std::numeric_limits<int>::max();
    if (percent <= kMin) return std::numeric_limits<int>::min();
    return static_cast<int>(percent);
}

/// TruncatePercent(percent), found by two comparisons when it is `last`, as it is for nearly
/// every frame of a pass: on x87 the conversion to int changes the rounding mode twice, which
/// costs more than the rest of a frame's bookkeeping.
inline int TruncatePercentAfter(long double percent, int last) {
    const long double at = last;
    const bool same =
        last >= 0 ? percent >= at && percent < at + 1.0L : percent <= at && percent > at - 1.0L;
    return same ? last : TruncatePercent(percent);
}

}  // namespace bw
