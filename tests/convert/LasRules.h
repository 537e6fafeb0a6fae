/*
 * Checks the bytes of a LAS 2.0 file against a fixed set of rules and can hand back what the file
 * says. The rules cover CR LF line ends, printable ASCII, section order, header syntax, lined-up
 * colons, fixed ~Version and ~Well entries, unique curve mnemonics led by DEPT.M, equal-width
 * right-aligned data fields, and depths that step exactly by STEP. The helpers trim, upper-case
 * and split header lines, and hold fixed-notation numbers as scaled integers so that depth spacing
 * is compared without float rounding. LasRuleViolations collects every breach as it goes. It stops
 * early when the sections or the ~Well entries are out of order, because later checks index those
 * by position; in that case `reading` is left untouched.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace bw::test {

/// What a LAS file says, as far as the rule checker reads it.
struct LasReading {
    std::vector<std::string> mnemonics;          ///< ~Curve, DEPT first
    std::string strt, stop, step, null;          ///< ~Well values as written
    std::map<std::string, std::string> well;     ///< every ~Well value by mnemonic
    std::vector<std::string> other;              ///< the lines of ~Other
    // Each field is trimmed of its padding; data lines that cannot be split into equal fields are
    // left out.
    std::vector<std::vector<std::string>> rows;  ///< ~ASCII fields as written
};

namespace las_rules_detail {

// Only ASCII a to z change, so bytes outside ASCII pass through as they are.
inline std::string Upper(std::string_view text) {
    std::string u(text);
    for (char& c : u) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return u;
}

// Only spaces are trimmed, not tabs.
inline std::string_view Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// A number in fixed notation held exactly: units × 10^-decimals.
struct ExactNumber {
    // The value is units / 10^decimals, so "-12.345" is held as units -12345 and decimals 3.
    std::int64_t units = 0;
    int decimals = 0;
};

// "-12.345" (an optional minus, digits, and optionally a point and digits; no exponent) held
// exactly; nothing for any other text or more than 18 digits.
inline std::optional<ExactNumber> Exact(std::string_view text) {
    // The minus is taken off first, so "-" alone leaves an empty text and is rejected.
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    const auto dot = text.find('.');
    // This rejects ".5" (dot at 0) and "5." (nothing after the dot).
    if (text.empty() || dot == 0 || dot + 1 == text.size()) return std::nullopt;
    ExactNumber n;
    int digits = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == dot) continue;
        // Only the first dot is skipped, so a second dot fails the digit test. Stopping at 18
        // digits keeps units below 10^18, inside int64.
        if (text[i] < '0' || text[i] > '9' || ++digits > 18) return std::nullopt;
        n.units = n.units * 10 + (text[i] - '0');
    }
    if (dot != std::string_view::npos) n.decimals = static_cast<int>(text.size() - dot - 1);
    if (negative) n.units = -n.units;
    return n;
}

// An optional minus, digits, and optionally a point and digits: fixed notation, no exponent.
inline bool IsFixedNumber(std::string_view text) {
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    const auto dot = text.find('.');
    if (text.empty() || dot == 0 || dot + 1 == text.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i != dot && (text[i] < '0' || text[i] > '9')) return false;
    }
    return true;
}

// b - a == step, exactly.
inline bool ExactlyApart(ExactNumber a, ExactNumber b, ExactNumber step) {
    // Both sides are brought to a common number of decimals. For a = 1000.25 (100025, 2), b =
    // 1000.5 (10005, 1) and step 0.25 (25, 2), the scale is 2, b becomes 100050, and 100050 -
    // 100025 == 25 holds.
    const int scale = std::max({a.decimals, b.decimals, step.decimals});
    auto at = [scale](ExactNumber n) {
        for (int d = n.decimals; d < scale; ++d) n.units *= 10;
        return n.units;
    };
    return at(b) - at(a) == at(step);
}

struct HeaderLine {
    std::string mnemonic, unit, value, description;
    // This is the column of the last colon, which the caller compares across lines to check
    // alignment.
    std::size_t colonAt = 0;
};

// MNEM.UNIT VALUE : DESCRIPTION, with the mnemonic free of spaces, dots and colons and the unit
// free of spaces. The description starts after the last colon, so a value may hold colons.
inline std::optional<HeaderLine> ParseHeaderLine(std::string_view line, std::string& problem) {
    HeaderLine h;
    const auto colon = line.rfind(':');
    if (colon == std::string_view::npos) {
        problem = "header line has no colon";
        return std::nullopt;
    }
    h.colonAt = colon;
    // The dot is the first full stop, so the unit cannot hold a dot but the value can. A line
    // whose only dot lies after the colon is rejected.
    const auto dot = line.find('.');
    if (dot == std::string_view::npos || dot > colon) {
        problem = "header line has no full stop before its colon";
        return std::nullopt;
    }
    const std::string_view mnemonic = Trim(line.substr(0, dot));
    // A dot cannot appear here, since the mnemonic ends at the first one.
    if (mnemonic.empty() || mnemonic.find_first_of(" :") != std::string_view::npos) {
        problem = "mnemonic is empty or has a space or a colon";
        return std::nullopt;
    }
    const std::string_view rest = line.substr(dot + 1, colon - dot - 1);
    // The unit ends at the first space. In "STRT.M 1000.0000 : x", the unit is "M" and the value
    // is "1000.0000". "DEPT. 5 : x" gives an empty unit.
    const auto space = rest.find(' ');
    if (space == std::string_view::npos) {
        problem = "no space after the unit";
        return std::nullopt;
    }
    h.mnemonic = mnemonic;
    h.unit = rest.substr(0, space);
    h.value = Trim(rest.substr(space));
    h.description = Trim(line.substr(colon + 1));
    return h;
}

}  // namespace las_rules_detail

/// Checks `bytes` against the rules every LAS 2.0 file written here keeps, line by line, and
/// returns each breach as "line N: what" (empty when the file keeps them all). `reading`, when
/// given, receives what the file says.
inline std::vector<std::string> LasRuleViolations(const std::string& bytes,
                                                  LasReading* reading = nullptr) {
    using namespace las_rules_detail;
    std::vector<std::string> problems;
    auto report = [&](std::size_t line, const std::string& what) {
        problems.push_back("line " + std::to_string(line) + ": " + what);
    };

    // Line ends and characters.
    std::vector<std::string> lines;
    // This is checked on its own because the split below also accepts a last line that has no CR
    // LF.
    if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0) {
        problems.push_back("the file does not end with CR LF");
    }
    // Lines are split only at CR LF, so a lone CR or LF stays inside a line and fails the byte
    // check. A file ending in CR LF yields no empty last line.
    for (std::size_t from = 0; from < bytes.size();) {
        const auto end = bytes.find("\r\n", from);
        const std::size_t stop = end == std::string::npos ? bytes.size() : end;
        lines.push_back(bytes.substr(from, stop - from));
        from = end == std::string::npos ? bytes.size() : end + 2;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (const char c : lines[i]) {
            // Bytes above 126 fail one test or the other whether char is signed or not. Only the
            // first bad byte of a line is reported.
            if (c < 32 || c > 126) {
                report(i + 1, "byte " + std::to_string(static_cast<unsigned char>(c)) +
                                  " is not printable ASCII (or a lone CR or LF)");
                break;
            }
        }
        if (lines[i].empty()) report(i + 1, "empty line");
    }

    // Sections in order: ~V, ~W, ~C, an optional ~O, then ~A last.
    std::string order;
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].empty() && lines[i][0] == '~') {
            // Only the character after "~" counts, so "~Version" gives V. A bare "~" gives '?',
            // which fails the order check.
            order += lines[i].size() > 1 ? lines[i][1] : '?';
            starts.push_back(i);
        }
    }
    if (order != "VWCA" && order != "VWCOA") {
        problems.push_back("sections are '" + order + "', need V, W, C, an optional O, then A");
        // Nothing further is checked, since the lookups below assume these positions.
        return problems;
    }
    auto sectionLines = [&](std::size_t s) {
        // A section runs from the line after its "~" line up to the next "~" line or the end of
        // the file.
        const std::size_t end = s + 1 < starts.size() ? starts[s + 1] : lines.size();
        return std::pair{starts[s] + 1, end};
    };

    // Header sections: the syntax of each line, and the colons lined up.
    std::vector<std::vector<HeaderLine>> sections(3);
    // In both allowed orders, the first three sections are ~V, ~W and ~C.
    for (std::size_t s = 0; s < 3; ++s) {
        const auto [first, end] = sectionLines(s);
        for (std::size_t i = first; i < end; ++i) {
            std::string problem;
            if (auto h = ParseHeaderLine(lines[i], problem)) {
                sections[s].push_back(*h);
            } else {
                report(i + 1, problem + ": '" + lines[i] + "'");
            }
        }
    }
    auto aligned = [&](const std::vector<HeaderLine>& a, const char* what) {
        for (const HeaderLine& h : a) {
            if (h.colonAt != a.front().colonAt) {
                problems.push_back(std::string(what) + ": the colon of " + h.mnemonic +
                                   " is not in line with the others");
            }
        }
    };
    // ~Version and ~Well must share one colon column, while ~Curve may have its own.
    std::vector<HeaderLine> versionAndWell = sections[0];
    versionAndWell.insert(versionAndWell.end(), sections[1].begin(), sections[1].end());
    if (!versionAndWell.empty()) aligned(versionAndWell, "~Version and ~Well");
    if (!sections[2].empty()) aligned(sections[2], "~Curve");

    auto find = [](const std::vector<HeaderLine>& a, const char* mnemonic) -> const HeaderLine* {
        for (const HeaderLine& h : a) {
            if (h.mnemonic == mnemonic) return &h;
        }
        return nullptr;
    };
    const HeaderLine* vers = find(sections[0], "VERS");
    const HeaderLine* wrap = find(sections[0], "WRAP");
    if (vers == nullptr || vers->value != "2.0") problems.push_back("~Version: VERS is not 2.0");
    if (wrap == nullptr || wrap->value != "NO") problems.push_back("~Version: WRAP is not NO");

    std::vector<std::string> wellOrder;
    for (const HeaderLine& h : sections[1]) wellOrder.push_back(h.mnemonic);
    const std::vector<std::string> wantWell = {"STRT", "STOP", "STEP", "NULL", "COMP", "WELL",
                                               "FLD",  "LOC",  "PROV", "SRVC", "DATE", "UWI"};
    // Returning here keeps the positional reads of entries 0 to 3 below valid.
    if (wellOrder != wantWell) {
        problems.push_back("~Well: the entries are not STRT ... UWI in order");
        return problems;
    }
    // The first three entries are STRT, STOP and STEP.
    for (std::size_t i = 0; i < 3; ++i) {
        if (sections[1][i].unit != "M")
            problems.push_back("~Well: " + wantWell[i] + " is not in M");
    }
    const std::string strt = sections[1][0].value;
    const std::string stop = sections[1][1].value;
    const std::string step = sections[1][2].value;
    const std::string null = sections[1][3].value;
    if (null != "-999.25") problems.push_back("~Well: NULL is '" + null + "', need -999.25");

    std::vector<std::string> mnemonics;
    std::set<std::string> seen;
    for (const HeaderLine& h : sections[2]) {
        mnemonics.push_back(h.mnemonic);
        // Mnemonics are compared upper-cased, so "GR" and "gr" count as a repeat.
        if (!seen.insert(Upper(h.mnemonic)).second) {
            problems.push_back("~Curve: mnemonic " + h.mnemonic + " is repeated");
        }
        if (h.mnemonic.find_first_of(",#~") != std::string::npos) {
            problems.push_back("~Curve: mnemonic " + h.mnemonic + " has a delimiter");
        }
    }
    if (sections[2].empty() || sections[2][0].mnemonic != "DEPT" || sections[2][0].unit != "M") {
        problems.push_back("~Curve: the first curve is not DEPT.M");
    }

    // Data: equal-width right-aligned fields, one per curve, numbers in fixed notation or NULL.
    std::vector<std::vector<std::string>> rows;
    // The data section is always the last one, whether or not ~O is present.
    const auto [dataFirst, dataEnd] = sectionLines(order.size() - 1);
    const std::size_t n = mnemonics.size();
    std::optional<std::size_t> width;
    for (std::size_t i = dataFirst; i < dataEnd; ++i) {
        const std::string& line = lines[i];
        // n fields of width w with single spaces between them take n*w + n - 1 characters. For
        // example, 3 fields of width 9 take 29 characters, and (29 + 1) / 3 - 1 = 9.
        if (n == 0 || (line.size() + 1) % n != 0) {
            report(i + 1, "the line cannot hold " + std::to_string(n) + " equal fields");
            continue;
        }
        const std::size_t w = (line.size() + 1) / n - 1;
        // The first line that splits evenly sets the width that every later line must match.
        if (!width) width = w;
        if (w != *width) report(i + 1, "fields are not as wide as on the first data line");
        std::vector<std::string> fields;
        for (std::size_t f = 0; f < n; ++f) {
            const std::string_view field = std::string_view(line).substr(f * (w + 1), w);
            if (f > 0 && line[f * (w + 1) - 1] != ' ') report(i + 1, "fields not separated");
            const std::string_view token = Trim(field);
            // An empty token means the field is all spaces; a trailing space means the value is
            // padded on the right.
            if (token.empty() || field.back() == ' ') {
                report(i + 1, "field " + std::to_string(f + 1) + " is not right-aligned");
            }
            // NULL is matched against its text as written in ~Well, not as a number.
            if (token != null && !IsFixedNumber(token)) {
                report(i + 1, "field '" + std::string(token) +
                                  "' is not a number in fixed notation or NULL");
            }
            fields.emplace_back(token);
        }
        rows.push_back(std::move(fields));
    }

    // STRT, STOP and STEP against the depths: every depth exactly STEP past the one before.
    const auto stepN = Exact(step);
    if (!stepN || stepN->units <= 0) problems.push_back("~Well: STEP is not a number above 0");
    if (rows.empty()) {
        if (strt != stop) problems.push_back("~Well: no rows, but STRT differs from STOP");
    } else {
        // STRT and STOP are compared as text, so "1000.00" would not match a first depth of
        // "1000.0000".
        if (strt != rows.front()[0]) problems.push_back("~Well: STRT is not the first depth");
        if (stop != rows.back()[0]) problems.push_back("~Well: STOP is not the last depth");
        for (std::size_t r = 1; r < rows.size(); ++r) {
            const auto a = Exact(rows[r - 1][0]);
            const auto b = Exact(rows[r][0]);
            // Without a valid STEP, every pair of rows is reported.
            if (!a || !b || !stepN || !ExactlyApart(*a, *b, *stepN)) {
                problems.push_back("data row " + std::to_string(r + 1) + ": depth is not STEP " +
                                   step + " past the one before");
            }
        }
    }
    if (reading != nullptr) {
        *reading = LasReading{mnemonics, strt, stop, step, null, {}, {}, std::move(rows)};
        for (const HeaderLine& h : sections[1]) reading->well[h.mnemonic] = h.value;
        if (order == "VWCOA") {
            const auto [first, end] = sectionLines(3);
            reading->other.assign(lines.begin() + static_cast<std::ptrdiff_t>(first),
                                  lines.begin() + static_cast<std::ptrdiff_t>(end));
        }
    }
    return problems;
}

}  // namespace bw::test
