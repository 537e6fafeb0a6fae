#pragma once

#include <cstddef>

namespace bw {

/// Room that FormatFixed3 needs at most (sign, 39 integer digits, point, 3 decimals, padding).
inline constexpr std::size_t kMaxFixed3Chars = 64;

/// Writes `value` exactly as printf("%*.3f", width, (double)value) does in the C locale, except
/// that a NaN is "+NAN"/"-NAN" and an infinity "+INF"/"-INF" (sign from the sign bit), right-
/// aligned to `width`. Returns the end of what was written; `out` needs kMaxFixed3Chars bytes.
/// Nothing past the returned end is touched. A negative `width` pads nothing, and a `width`
/// above kMaxFixed3Chars counts as kMaxFixed3Chars so that the output always fits.
char* FormatFixed3(char* out, float value, int width);

}  // namespace bw
