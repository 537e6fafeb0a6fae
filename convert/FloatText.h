#pragma once

#include <cstddef>

namespace bw {

/// Room that WriteShortestFixed and WriteFixedDecimals need: a sign, "0.", 44 zeros and a digit
/// for the smallest float, and slack for the fixed-size copies that place the digits; a sign,
/// 39 digits, a point and 20 decimals at most.
inline constexpr std::size_t kMaxShortestFixedChars = 64;

/// Writes `value` in fixed notation with the fewest digits that read back as exactly the same
/// float: the bytes of std::to_chars(out, out + kMaxShortestFixedChars, value,
/// std::chars_format::fixed), for every bit pattern. Floats from 2^24 up are whole numbers and
/// are written with all the digits of their exact value, as the library writes them (1e20f as
/// 100000002004087734272), -0.0 as "-0", NaN and infinity as the library does. `out` needs
/// kMaxShortestFixedChars bytes; bytes within that room past the returned end may be
/// overwritten. Returns the end of what was written.
char* WriteShortestFixed(char* out, float value);

/// Writes `value` with exactly `decimals` decimals (0 to 20), rounded from its exact binary value
/// to nearest, ties to even: the bytes of std::to_chars(out, out + kMaxShortestFixedChars, value,
/// std::chars_format::fixed, decimals), as printf's "%.*f" writes them. `out` needs
/// kMaxShortestFixedChars bytes; returns the end of what was written.
char* WriteFixedDecimals(char* out, float value, int decimals);

}  // namespace bw
