#pragma once

#include <cstdint>

namespace bw {

/// The eight decimal digits of n < 10^8 as byte values 0 to 9 in one word, the most significant
/// digit in the lowest byte (first in memory on a little-endian machine). Two 4-digit halves,
/// then four 2-digit quarters, then eight digits, each step a multiply-and-shift on all lanes at
/// once: no chain of divisions, and the same instructions whatever the number.
inline std::uint64_t EightDigits(std::uint32_t n) {
    const std::uint32_t high = n / 10000;
    const std::uint64_t halves = high | (std::uint64_t{n - high * 10000} << 32);
    // x * 10486 >> 20 is x / 100 for x below 10^4.
    const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007FULL;
    const std::uint64_t quarters = hundreds | ((halves - hundreds * 100) << 16);
    // x * 103 >> 10 is x / 10 for x below 100.
    const std::uint64_t tens = ((quarters * 103) >> 10) & 0x000F000F000F000FULL;
    return tens | ((quarters - tens * 10) << 8);
}

}  // namespace bw
