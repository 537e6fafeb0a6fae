/*
 * Formats a float for display by first taking its exact decimal expansion, then rounding that
 * digit string by hand to 7 significant digits, so no double rounding through binary arithmetic
 * can occur. NaN, infinities and zero are answered before any digits are produced. The sign is
 * dropped while the digits are formed and added back at the end. The rounded digits are then laid
 * out either in plain notation or as a mantissa with an "E" exponent.
 */
#include "DisplayText.h"

#include <charconv>
#include <cmath>
#include <string>

namespace bw {
namespace {

constexpr int kPrecision = 7;

}  // namespace

std::string DisplayText(float value, char decimalSeparator) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    // Negative zero compares equal to zero, so it also gives "0" without a sign.
    if (value == 0.0f) return "0";

    // The exact decimal expansion of a float has at most ~112 significant digits; 150 gives
    // every digit, so the rounding below sees the true value.
    char exact[200];
    const double magnitude = std::fabs(static_cast<double>(value));
    const auto res = std::to_chars(exact, exact + sizeof exact, magnitude,
                                   std::chars_format::scientific, 150);
    std::string text(exact, res.ptr);
    const auto ePos = text.find('e');
    int exponent = std::stoi(text.substr(ePos + 1));
    std::string digits;
    for (std::size_t i = 0; i < ePos; ++i) {
        if (text[i] != '.') digits += text[i];
    }

    // Round half away from zero to 7 significant digits, as the display conversion does.
    std::string kept = digits.substr(0, kPrecision);
    // Precision 150 guarantees over 150 digits, so index 7 always exists. A carry through all
    // nines shifts the decimal point: digits 99999995… with exponent 0 become kept "1000000" with
    // exponent 1.
    if (digits[kPrecision] >= '5') {
        int i = kPrecision - 1;
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') {
            kept[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i < 0) {
            kept.insert(kept.begin(), '1');
            kept.pop_back();
            ++exponent;
        } else {
            ++kept[static_cast<std::size_t>(i)];
        }
    }
    while (kept.size() > 1 && kept.back() == '0') kept.pop_back();

    std::string out = value < 0 ? "-" : "";
    // Plain notation covers exponents -4 through 6. For example, 1.5e15 gives kept "15" with
    // exponent 15, and so "1.5E+15".
    if (exponent >= -4 && exponent < kPrecision) {
        if (exponent < 0) {
            out += '0';
            out += decimalSeparator;
            // Exponent -3 with kept "25" gives "0.0025".
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += kept;
        } else {
            const auto intDigits = static_cast<std::size_t>(exponent + 1);
            // Exponent 3 with kept "12" pads to "1200". Exponent 1 with kept "125" splits into
            // "12.5".
            if (kept.size() <= intDigits) {
                out += kept;
                out.append(intDigits - kept.size(), '0');
            } else {
                out += kept.substr(0, intDigits);
                out += decimalSeparator;
                out += kept.substr(intDigits);
            }
        }
    } else {
        out += kept[0];
        if (kept.size() > 1) {
            out += decimalSeparator;
            out += kept.substr(1);
        }
        out += 'E';
        out += exponent < 0 ? '-' : '+';
        out += std::to_string(std::abs(exponent));
    }
    return out;
}

}  // namespace bw
