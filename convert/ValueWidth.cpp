#include "ValueWidth.h"

#include <cmath>

#include "NumberFormat.h"

namespace bw {
namespace {

// Decimal digits of 2^k: the fewest d with 10^d > 2^k. k × log10(2) stays far enough from a
// whole number for every k a float needs that the double product decides it.
int DigitsOfPowerOfTwo(int k) {
    return static_cast<int>(std::floor(k * std::log10(2.0))) + 1;
}

std::size_t TextLength(float value, int decimals) {
    char text[kMaxValueChars];
    return static_cast<std::size_t>(FormatValue(text, value, decimals) - text);
}

// The longest unsigned text of a value of the binade with biased exponent `biased` (1 to 254,
// or 0 for the subnormals) that is not a power of two.
std::size_t BinadeBound(int biased, int decimals) {
    if (decimals >= 0) {
        // The text grows with the magnitude, so the largest float of the binade writes the longest.
        const auto top =
            std::bit_cast<float>((static_cast<std::uint32_t>(biased) << 23) | 0x7fffffu);
        return TextLength(top, decimals);
    }
    // The binade holds [2^e, 2^(e+1)) with floats u = 2^(e-23) apart (2^-149 below the normals).
    // Every number within u/2 of a value reads back as it, and an open stretch of width u holds a
    // multiple of 10^-d as soon as 10^-d < u: so no value needs more decimals than the fewest d
    // with 10^d > 1/u, and its integer part has no more digits than 2^(e+1).
    const int e = biased == 0 ? -126 : biased - 127;
    const int ulpExponent = e - 23;
    const int integerDigits = e >= 0 ? DigitsOfPowerOfTwo(e + 1) : 1;
    const int decimalsNeeded = ulpExponent >= 0 ? 0 : DigitsOfPowerOfTwo(-ulpExponent);
    return static_cast<std::size_t>(integerDigits + (decimalsNeeded > 0 ? 1 + decimalsNeeded : 0));
}

}  // namespace

ValueWidthBound::ValueWidthBound(int decimals) {
    for (std::uint32_t biased = 0; biased < 255; ++biased) {
        const std::size_t binade = BinadeBound(static_cast<int>(biased), decimals);
        const std::size_t power = TextLength(std::bit_cast<float>(biased << 23), decimals);
        for (const std::uint32_t sign : {0u, 1u}) {
            const std::uint32_t top = (sign << 8) | biased;
            bound_[top] = static_cast<std::uint8_t>(binade + sign);
            bound_[512 | top] = static_cast<std::uint8_t>(power + sign);
        }
    }
}

}  // namespace bw
