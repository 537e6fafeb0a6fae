#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OutputWriter.h"

namespace bw::cli {

/// The curves asked for on the command line; with neither list every curve is selected.
struct CurveChoice {
    std::optional<std::vector<std::string>> names;  ///< --curves
    std::optional<std::vector<int>> indexes;        ///< --curve-indexes
};

/// A raw curve name as the tool prints it: decoded from GB18030, controls escaped.
std::string ShownName(const std::string& raw);

/// True when `typed` names the curve whose raw name is `raw`: the same bytes, or the same text
/// once the raw name is decoded for display (so UTF-8 typed in a terminal finds a GB2312 name,
/// and a name shown with \xNN or \uXXXX escapes can be typed as shown).
bool CurveNameMatches(const std::string& raw, const std::string& typed);

/// The check mark of every curve of a log whose names are `rawNames` (slot order). A typed name
/// selects every curve it matches (CurveNameMatches) or whose LAS mnemonic it is (AllMnemonics,
/// with the `user` mnemonics, may be null); when it matches none exactly, Latin letters are
/// compared without regard to case. Throws bw::Error, naming `path`, for a name the log does not
/// have or an index past its curves.
std::vector<bool> SelectCurves(const std::vector<std::string>& rawNames, const CurveChoice& choice,
                               const std::string& path, const MnemonicMap* user = nullptr);

}  // namespace bw::cli
