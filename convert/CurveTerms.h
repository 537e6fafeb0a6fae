#pragma once

#include <span>
#include <string_view>

namespace bw {

/// One term of the logging vocabulary: a curve name as Chinese logs write it and what it stands
/// for in LAS files. A record, so that more facts about a curve can join it.
struct CurveTerm {
    std::string_view name;      ///< the name in UTF-8, at most two characters (a 4-byte slot)
    std::string_view mnemonic;  ///< its standard LAS mnemonic
};

/// Every known term, in the order the README lists them.
std::span<const CurveTerm> CurveTerms();

/// The term named `name` (UTF-8, without blanks around it), or null.
const CurveTerm* FindCurveTerm(std::string_view name);

}  // namespace bw
