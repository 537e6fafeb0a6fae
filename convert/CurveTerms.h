#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace bw {

/// How values of a curve are placed across its plot track.
enum class ScaleKind {
    Linear,       ///< evenly from left to right
    Logarithmic,  ///< by decades; only positive values have a place
    Relative,     ///< linear, but the curve has no absolute zero: its range comes from the data
};

/// The scale a curve is customarily drawn on.
struct CurveScale {
    ScaleKind kind = ScaleKind::Linear;
    double left = 0.0;   ///< value at the left edge of the track (ignored for Relative)
    double right = 0.0;  ///< value at the right edge; below `left` for a reversed scale
};

/// One term of the logging vocabulary: a curve name as Chinese logs write it, what it stands
/// for in LAS files, and the scale its plots customarily use.
struct CurveTerm {
    /// The name in UTF-8, at most two characters (a 4-byte slot); empty for a curve known
    /// only by its mnemonic, which then serves plots alone and never names a LAS mnemonic.
    std::string_view name;
    std::string_view mnemonic;        ///< its standard LAS mnemonic, upper case ASCII
    std::optional<CurveScale> scale;  ///< its customary plot scale; none: fitted to the data
};

/// Every known term, named ones in the order the README lists them.
std::span<const CurveTerm> CurveTerms();

/// The term named `name` (UTF-8, without blanks around it), or null; an empty name has none.
const CurveTerm* FindCurveTerm(std::string_view name);

/// The term with a customary scale that a log's curve name stands for: the name decoded for
/// display equals its mnemonic (ignoring the case of ASCII letters) or its name. Null when
/// none does.
const CurveTerm* FindUsualCurve(std::string_view rawName);

}  // namespace bw
