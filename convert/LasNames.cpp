#include "LasNames.h"

#include <algorithm>

#include "CurveTerms.h"
#include "Transliteration.h"

namespace bw {
namespace {

// How surely a mnemonic names its curve; surer ones are claimed first (see UniqueColumnNames).
enum Rank : int { kUserRank, kOwnNameRank, kTermRank, kLatinRank };

bool IsPrintableAscii(char c) {
    return c >= 0x20 && c <= 0x7E;
}

bool IsAsciiAlnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A byte that may stand in a mnemonic: LAS forbids spaces, full stops and colons there; commas
// separate fields in later LAS versions, and '#' and '~' start comments and sections.
bool IsMnemonicByte(char c) {
    return c > 0x20 && c <= 0x7E && c != '.' && c != ':' && c != ',' && c != '#' && c != '~';
}

// The name as the user types it in a mnemonic file: UTF-8, with what does not decode as "\xNN"
// as --info shows it.
std::string LookupKey(const std::vector<TextPiece>& pieces) {
    std::string key;
    for (const TextPiece& p : pieces) key += p.Printable() ? p.utf8 : EscapeBytes(p.bytes);
    return key;
}

// The Latin transliteration of the characters that decode; the others part words.
std::string Latin(const std::vector<TextPiece>& pieces) {
    std::string text;
    for (const TextPiece& p : pieces) text += p.Printable() ? p.utf8 : std::string(" ");
    return LatinAscii(text);
}

// `latin` with only the characters `keep` accepts, every run of others one space, no blanks
// around it.
template <typename Keep>
std::string Collapsed(std::string_view latin, Keep keep) {
    std::string out;
    bool gap = false;
    for (const char c : latin) {
        if (keep(c) && c != ' ') {
            if (gap && !out.empty()) out += ' ';
            gap = false;
            out += c;
        } else {
            gap = true;
        }
    }
    return out;
}

std::string LatinMnemonic(std::string_view latin) {
    std::string out;
    for (const char c : latin) {
        if (!IsAsciiAlnum(c)) continue;
        out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (out.size() > kMaxMnemonicLength) out.resize(kMaxMnemonicLength);
    return out;
}

// The text in `encoding` as it is, with what would break a header line as "\xNN".
std::string Encoded(const std::vector<TextPiece>& pieces, LasEncoding encoding, bool escapeColon) {
    std::string out;
    for (const TextPiece& p : pieces) {
        if (!p.Printable() || (escapeColon && p.bytes == ":")) {
            out += EscapeBytes(p.bytes);
        } else {
            out += encoding == LasEncoding::Gb18030 ? std::string(p.bytes) : p.utf8;
        }
    }
    return out;
}

std::string Description(std::string_view raw, std::string_view trimmed,
                        const std::vector<TextPiece>& pieces, LasEncoding encoding, int index) {
    if (trimmed.empty()) return "curve " + std::to_string(index);
    if (encoding != LasEncoding::Ascii) return Encoded(pieces, encoding, true);
    // Some readers end a section at any '~', not only at the start of a line.
    const bool plain = std::all_of(trimmed.begin(), trimmed.end(), [](char c) {
        return IsPrintableAscii(c) && c != ':' && c != '\\' && c != '~';
    });
    if (plain) return std::string(trimmed);
    const std::string words = Collapsed(Latin(pieces), IsAsciiAlnum);
    return words.empty() ? EscapeBytes(raw) : words + " " + EscapeBytes(raw);
}

}  // namespace

bool IsValidMnemonic(std::string_view text) {
    return !text.empty() && text.size() <= kMaxMnemonicLength &&
           std::all_of(text.begin(), text.end(), IsMnemonicByte);
}

std::vector<LasCurve> LasCurves(const std::vector<std::string>& names,
                                const std::vector<int>& indexes, const MnemonicMap* user,
                                LasEncoding encoding) {
    std::vector<ColumnNameWish> wishes;
    std::vector<std::string> descriptions;
    for (const int index : indexes) {
        const std::string& raw = names[static_cast<std::size_t>(index)];
        const std::string_view trimmed = TrimSpaces(raw);
        const std::vector<TextPiece> pieces = SplitGb18030(trimmed);
        const std::string key = LookupKey(pieces);
        ColumnNameWish wish{.name = {}, .usable = true, .index = index, .rank = kUserRank};
        const auto mapped = user != nullptr ? user->find(key) : MnemonicMap::const_iterator();
        if (user != nullptr && mapped != user->end()) {
            wish.name = mapped->second;
        } else if (!trimmed.empty() &&
                   std::all_of(trimmed.begin(), trimmed.end(), IsMnemonicByte)) {
            wish.name = trimmed;
            wish.rank = kOwnNameRank;
        } else if (const CurveTerm* term = FindCurveTerm(key)) {
            wish.name = term->mnemonic;
            wish.rank = kTermRank;
        } else {
            wish.name = LatinMnemonic(Latin(pieces));
            wish.rank = kLatinRank;
            wish.usable = !wish.name.empty();
        }
        descriptions.push_back(Description(raw, trimmed, pieces, encoding, index));
        wishes.push_back(std::move(wish));
    }
    const std::vector<std::string> mnemonics =
        UniqueColumnNames(wishes, "DEPT", kMaxMnemonicLength);
    std::vector<LasCurve> curves;
    for (std::size_t k = 0; k < indexes.size(); ++k) {
        curves.push_back({mnemonics[k], std::move(descriptions[k])});
    }
    return curves;
}

std::vector<std::string> AllMnemonics(const std::vector<std::string>& names,
                                      const MnemonicMap* user) {
    std::vector<int> indexes(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) indexes[i] = static_cast<int>(i);
    std::vector<std::string> mnemonics;
    for (LasCurve& curve : LasCurves(names, indexes, user)) {
        mnemonics.push_back(std::move(curve.mnemonic));
    }
    return mnemonics;
}

std::string LasTitleValue(std::string_view raw, LasEncoding encoding) {
    const std::vector<TextPiece> pieces = SplitGb18030(TrimSpaces(raw));
    if (encoding != LasEncoding::Ascii) return Encoded(pieces, encoding, false);
    return Collapsed(Latin(pieces), IsPrintableAscii);
}

std::string LasOtherLine(std::string_view raw, LasEncoding encoding) {
    const std::string_view trimmed = TrimSpaces(raw);
    std::string line;
    if (encoding == LasEncoding::Ascii) {
        for (const char c : trimmed) {
            line += IsPrintableAscii(c) && c != '\\' ? std::string(1, c)
                                                     : EscapeBytes(std::string_view(&c, 1));
        }
    } else {
        line = Encoded(SplitGb18030(trimmed), encoding, false);
    }
    if (!line.empty() && (line.front() == '~' || line.front() == '#')) {
        line = EscapeBytes(line.substr(0, 1)) + line.substr(1);
    }
    return line;
}

}  // namespace bw
