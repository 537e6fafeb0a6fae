#pragma once

#include <string>
#include <string_view>

#include "OutputWriter.h"

namespace bw {

/// The user's mnemonics from the text of a mnemonic file, `path` naming it in messages. One
/// "name=MNEMONIC" per line, in UTF-8: the name up to the first '=', the mnemonic after it, each
/// without the blanks around it; an undecodable byte of a name is typed as --info shows it
/// ("\xFF"). Empty lines, lines whose first non-blank is '#', and '#' and what follows it after
/// the mnemonic are comments. Throws bw::Error, naming the line, for a line without '=', an empty
/// name, a name given twice or a mnemonic that IsValidMnemonic refuses.
MnemonicMap ParseMnemonicFile(std::string_view text, const std::string& path);

/// The user's mnemonics from the file `path`; throws bw::Error when it cannot be read or parsed.
MnemonicMap ReadMnemonicFile(const std::string& path);

}  // namespace bw
