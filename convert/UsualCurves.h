#pragma once

#include <span>
#include <string_view>

namespace bw {

/// How values of a curve are placed across its track.
enum class ScaleKind {
    Linear,       ///< evenly from left to right
    Logarithmic,  ///< by decades; only positive values have a place
    Relative,     ///< linear, but the curve has no absolute zero: its range comes from the data
};

/// A curve every log analyst knows, with the scale it is customarily drawn on. The first two
/// fields are those of a term of the curve vocabulary, so that both can be one record.
struct UsualCurve {
    std::string_view name;      ///< its usual Chinese name in UTF-8, or empty
    std::string_view mnemonic;  ///< the standard mnemonic, upper case ASCII
    ScaleKind kind = ScaleKind::Linear;
    double left = 0.0;   ///< value at the left edge of the track (ignored for Relative)
    double right = 0.0;  ///< value at the right edge; below `left` for a reversed scale
};

/// Every usual curve, in the order of the table.
std::span<const UsualCurve> UsualCurves();

/// The usual curve a log's curve name stands for: the name decoded for display equals a
/// mnemonic (ignoring the case of ASCII letters) or a Chinese name. Null when none does.
const UsualCurve* FindUsualCurve(std::string_view rawName);

}  // namespace bw
