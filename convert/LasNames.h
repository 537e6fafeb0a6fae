#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "OutputWriter.h"

namespace bw {

/// The longest mnemonic made here: many log applications keep curve mnemonics to 8 characters.
inline constexpr std::size_t kMaxMnemonicLength = 8;

/// One line of the ~Curve section.
struct LasCurve {
    std::string mnemonic;
    std::string description;
};

/// True when `text` can be a LAS mnemonic: 1 to kMaxMnemonicLength printable ASCII characters
/// without spaces, full stops, colons, commas, '#' or '~'.
bool IsValidMnemonic(std::string_view text);

/// The ~Curve lines of the curves `indexes` of the raw (GB18030) `names`.
///
/// Mnemonics, claimed in this order of preference: the `user` mnemonic of the name; the name
/// itself when it is a valid mnemonic (blanks around it aside); the mnemonic of the logging
/// vocabulary (CurveTerms); the name's Latin letters and digits in capitals (pinyin for Chinese:
/// 曲线 gives QUXIAN), cut to kMaxMnemonicLength; for a name with none of these, "C" and its
/// two-digit curve index ("C07"). A mnemonic already taken (ignoring ASCII case, "DEPT" by the
/// depth) gets "_2", "_3" ... appended, cut to fit.
///
/// Descriptions: "curve N" for an empty name; a printable ASCII name without ':', '\' or '~' as
/// it is; in ASCII any other name as its Latin letters and digits ("zhong zi"), a space and every
/// byte of the name as "\xNN", so that the name can be recovered exactly. With UTF-8 or GB18030,
/// the name as it is in that encoding, with ':', control bytes and bytes that do not decode as
/// "\xNN".
std::vector<LasCurve> LasCurves(const std::vector<std::string>& names,
                                const std::vector<int>& indexes, const MnemonicMap* user = nullptr,
                                LasEncoding encoding = LasEncoding::Ascii);

/// The mnemonic of every curve of `names` in a LAS file of all of them, as --info shows them.
std::vector<std::string> AllMnemonics(const std::vector<std::string>& names,
                                      const MnemonicMap* user = nullptr);

/// A header title as a ~Well value. In ASCII: its Latin transliteration (pinyin for Chinese),
/// printable ASCII only, blanks collapsed; empty when nothing is left. With UTF-8 or GB18030: the
/// text as it is, control bytes and bytes that do not decode as "\xNN".
std::string LasTitleValue(std::string_view raw, LasEncoding encoding);

/// A header title as a line of ~Other, empty for an empty title. The exact text, blanks around it
/// aside: in ASCII with every byte outside printable ASCII, and '\', as "\xNN"; with UTF-8 or
/// GB18030 as it is, control bytes and bytes that do not decode as "\xNN". A first '~' or '#',
/// which readers take for a section or a comment, is written as "\xNN" too.
std::string LasOtherLine(std::string_view raw, LasEncoding encoding);

}  // namespace bw
