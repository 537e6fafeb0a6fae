#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace bw {

/// The most characters FormatValue can write for a float, known from its sign and exponent alone:
/// cheap enough to ask of every value in a pass that only needs to know the widest text.
class ValueWidthBound {
  public:
    /// Bounds for FormatValue(out, value, decimals).
    explicit ValueWidthBound(int decimals);

    /// At least the length of FormatValue's text of `value`, and 0 for NaN and infinities
    /// (which FormatValue does not write). With fixed decimals it is the length of the
    /// largest magnitude of the value's binade; for the shortest texts it follows from the
    /// distance between neighbouring floats there, which sets how many decimals can be needed.
    std::size_t operator()(float value) const {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        // A power of two (or zero) has a nearer neighbour below it, so its text can be longer
        // than its binade's bound: it has an exact entry of its own.
        const std::uint32_t powerOfTwo = (bits & 0x7fffffu) == 0 ? 512u : 0u;
        return bound_[(bits >> 23) | powerOfTwo];
    }

  private:
    // Indexed by sign and exponent (the top 9 bits), plus 512 for a power of two.
    std::array<std::uint8_t, 1024> bound_{};
};

}  // namespace bw
