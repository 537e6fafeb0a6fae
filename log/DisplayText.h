#pragma once

#include <string>

namespace bw {

/// Formats a header value for display: at most 7 significant digits, trailing zeros dropped,
/// plain notation for 0 and for magnitudes from 0.0001 below 10^7, scientific ("1.5E+15",
/// "1E-5") otherwise. `decimalSeparator` is the user's; the command-line tool passes '.'.
std::string DisplayText(float value, char decimalSeparator);

}  // namespace bw
