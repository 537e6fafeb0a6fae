#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

/// The smallest and the largest magnitude in a row of floats, as their bits without the sign
/// (which order them as the magnitudes do; NaN and infinities lie above 0x7f800000 - 1).
struct MagnitudeRange {
    std::uint32_t least = 0x7fffffffu;  ///< for an empty row, above every magnitude
    std::uint32_t most = 0;
};

/// The magnitude range of `values`, four at a time where the processor has SSE2.
inline MagnitudeRange RowMagnitudes(std::span<const float> values) {
    MagnitudeRange range;
    std::size_t i = 0;
#if defined(__SSE2__)
    if (values.size() >= 4) {
        const __m128i signless = _mm_set1_epi32(0x7fffffff);
        // Below 2^31, so signed comparisons order them. SSE2 has no minimum of 32-bit lanes:
        // a compare and a blend.
        const auto lower = [](__m128i a, __m128i b) {
            const __m128i less = _mm_cmplt_epi32(a, b);
            return _mm_or_si128(_mm_and_si128(less, a), _mm_andnot_si128(less, b));
        };
        const auto higher = [](__m128i a, __m128i b) {
            const __m128i more = _mm_cmpgt_epi32(a, b);
            return _mm_or_si128(_mm_and_si128(more, a), _mm_andnot_si128(more, b));
        };
        const auto load = [&](std::size_t at) {
            return _mm_and_si128(_mm_castps_si128(_mm_loadu_ps(values.data() + at)), signless);
        };
        __m128i least[2] = {signless, signless};
        __m128i most[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
        // Two chains side by side, so that each compare need not wait for the one before.
        for (; i + 8 <= values.size(); i += 8) {
            const __m128i a = load(i);
            const __m128i b = load(i + 4);
            least[0] = lower(a, least[0]);
            most[0] = higher(a, most[0]);
            least[1] = lower(b, least[1]);
            most[1] = higher(b, most[1]);
        }
        for (; i + 4 <= values.size(); i += 4) {
            const __m128i a = load(i);
            least[0] = lower(a, least[0]);
            most[0] = higher(a, most[0]);
        }
        alignas(16) std::uint32_t lanes[2][4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), lower(least[0], least[1]));
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), higher(most[0], most[1]));
        for (int k = 0; k < 4; ++k) {
            range.least = std::min(range.least, lanes[0][k]);
            range.most = std::max(range.most, lanes[1][k]);
        }
    }
#endif
    for (; i < values.size(); ++i) {
        const std::uint32_t m = std::bit_cast<std::uint32_t>(values[i]) & 0x7fffffffu;
        range.least = std::min(range.least, m);
        range.most = std::max(range.most, m);
    }
    return range;
}

/// True when no value of the row is a NaN or an infinity.
inline bool AllFinite(std::span<const float> values) {
    return RowMagnitudes(values).most < 0x7f800000u;
}

}  // namespace bw
