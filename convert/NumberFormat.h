#pragma once

#include <cstddef>
#include <span>

namespace bw {

/// Room that FormatFixed3 needs at most (sign, 39 integer digits, point, 3 decimals, padding).
inline constexpr std::size_t kMaxFixed3Chars = 64;

/// Writes `value` exactly as printf("%*.3f", width, (double)value) does in the C locale, except
/// that a NaN is "+NAN"/"-NAN" and an infinity "+INF"/"-INF" (sign from the sign bit), right-
/// aligned to `width`. Returns the end of what was written; `out` needs kMaxFixed3Chars bytes.
/// Nothing past the returned end is touched. A negative `width` pads nothing, and a `width`
/// above kMaxFixed3Chars counts as kMaxFixed3Chars so that the output always fits.
char* FormatFixed3(char* out, float value, int width);

/// Room per cell that FormatFixed3Cells needs: a separator and the widest number.
inline constexpr std::size_t kMaxFixed3Cell = kMaxFixed3Chars + 1;

/// Writes the cells of a row: each value of `values` as FormatFixed3(out, value, width) writes
/// it, after `*separator` when `separator` is not null. The same bytes, a block at a time: a
/// value that fits its field takes a fixed-width path without division loops or branches on
/// its digits. `out` needs values.size() * kMaxFixed3Cell bytes; bytes within that room past
/// the returned end may be overwritten.
char* FormatFixed3Cells(char* out, std::span<const float> values, int width, const char* separator);

/// Room that FormatValue needs at most.
inline constexpr std::size_t kMaxValueChars = 64;
/// The most decimals FormatValue writes.
inline constexpr int kMaxValueDecimals = 20;
/// Says that FormatValue is to write the shortest digits that read back as the same float.
inline constexpr int kShortestDecimals = -1;

/// Writes a finite `value` in fixed notation, unpadded and never with an exponent: for
/// kShortestDecimals the fewest digits that read back as exactly the same float (those of
/// std::to_chars), otherwise exactly `decimals` decimals (0 to kMaxValueDecimals), rounded from
/// the float's exact value to nearest, ties to even, as printf's "%.*f" does. `out` needs
/// kMaxValueChars bytes, and bytes within that room past the returned end may be overwritten;
/// returns the end of what was written.
char* FormatValue(char* out, float value, int decimals);

}  // namespace bw
