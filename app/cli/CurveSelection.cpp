/*
 * Turns the command line's curve names and indexes into one check mark per curve of a log. Names
 * are compared with raw bytes, decoded text and LAS mnemonics, exactly first and then with Latin
 * letters folded. Indexes are checked against the curve count. With neither list, every curve is
 * marked.
 */
#include "CurveSelection.h"

#include "Error.h"
#include "LasNames.h"
#include "TerminalText.h"
#include "TextCodec.h"

namespace bw::cli {
namespace {

// Lists every curve as the tool prints it (ShownName, quoted) to end an error message; e.g.
// {"GR","DT"} gives "the log has 'GR', 'DT'".
std::string ListForMessage(const std::vector<std::string>& rawNames) {
    if (rawNames.empty()) return "the log has no curves";
    std::string list = "the log has ";
    for (std::size_t i = 0; i < rawNames.size(); ++i) {
        if (i > 0) list += ", ";
        list += "'" + ShownName(rawNames[i]) + "'";
    }
    return list;
}

// Folds only ASCII A to Z (adding 32 maps 'A' to 'a'); every other byte, including each byte of a
// multi-byte character, must match exactly.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::string ShownName(const std::string& raw) {
    return TerminalSafe(DecodeForDisplay(raw));
}

bool CurveNameMatches(const std::string& raw, const std::string& typed) {
    // Tries the raw bytes, then the decoded text, then the escaped text the tool prints, so each
    // of the three forms finds the curve.
    return raw == typed || DecodeForDisplay(raw) == typed || ShownName(raw) == typed;
}

std::vector<bool> SelectCurves(const std::vector<std::string>& rawNames, const CurveChoice& choice,
                               const std::string& path, const MnemonicMap* user) {
    const std::size_t count = rawNames.size();
    if (!choice.names && !choice.indexes) return std::vector<bool>(count, true);

    std::vector<bool> selected(count, false);
    if (choice.names) {
        const std::vector<std::string> mnemonics = AllMnemonics(rawNames, user);
        std::vector<std::string> shown;
        for (const auto& raw : rawNames) shown.push_back(DecodeForDisplay(raw));
        // Exact names and mnemonics first; Latin letters in another case only when nothing
        // matches exactly, so that "gr" still finds a curve named "gr" alone.
        auto mark = [&](const std::string& typed, auto&& equal) {
            bool found = false;
            for (std::size_t i = 0; i < count; ++i) {
                if (equal(rawNames[i], typed) || equal(shown[i], typed) ||
                    equal(mnemonics[i], typed)) {
                    selected[i] = true;
                    found = true;
                }
            }
            return found;
        };
        const auto exact = [](std::string_view a, std::string_view b) { return a == b; };
        for (const auto& typed : *choice.names) {
            // The case-folded pass runs only when the exact pass marked nothing for this name;
            // either pass may mark several curves, and marks from all names add up.
            if (!mark(typed, exact) && !mark(typed, EqualIgnoringCase)) {
                throw Error(QuotePath(path) + ": --curves: no curve is named '" + typed + "'; " +
                            ListForMessage(rawNames));
            }
        }
    }
    if (choice.indexes) {
        for (int index : *choice.indexes) {
            // Checked before the signed index is cast to size_t, so a negative index is reported
            // instead of wrapping; e.g. with 3 curves, index 3 reports indexes 0 to 2.
            if (index < 0 || static_cast<std::size_t>(index) >= count) {
                throw Error(QuotePath(path) + ": --curve-indexes: index " + std::to_string(index) +
                            " is past the last curve; " +
                            (count == 0
                                 ? std::string("the log has no curves")
                                 : "the log has " + std::to_string(count) +
                                       " curves, indexes 0 to " + std::to_string(count - 1)));
            }
            selected[static_cast<std::size_t>(index)] = true;
        }
    }
    return selected;
}

}  // namespace bw::cli
