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

}  // namespace bw
