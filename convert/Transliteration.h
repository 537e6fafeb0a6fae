#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bw {

/// One character of a GB18030 text: its bytes and, when they decode, the character in UTF-8.
/// A byte that does not decode is a piece of its own with an empty `utf8`.
struct TextPiece {
    std::string_view bytes;
    std::string utf8;
    /// True for a character that decodes and is not a control character.
    bool Printable() const;
};

/// `raw` split into its GB18030 characters, in order; the pieces' bytes make up `raw` exactly.
std::vector<TextPiece> SplitGb18030(std::string_view raw);

/// Every byte of `bytes` as "\xNN" (two capital hex digits).
std::string EscapeBytes(std::string_view bytes);

/// `utf8` in Latin letters as far as ICU's "Han-Latin; Latin-ASCII" transliterator writes it:
/// Chinese characters as toneless pinyin syllables separated by spaces ("曲线" gives
/// "qu xian"), accented and full-width Latin letters as ASCII. Other characters stay as they are.
std::string LatinAscii(std::string_view utf8);

/// What LatinAscii gives for `text` when it is printable ASCII alone, without the transliterator:
/// the text with the spaces its punctuation rules add (after ".,:;?!)]}" before a letter, and
/// between a letter and "([{"); nullopt for any other byte.
std::optional<std::string> SpacedAscii(std::string_view text);

/// Builds the transliterator that LatinAscii uses for other texts, if it is not built yet, so
/// that a thread with nothing better to do can take that cost ahead of the first name.
void PrepareLatinAscii();

namespace detail {

/// LatinAscii(utf8) by ICU's rules cut down to the characters of `utf8` alone, built afresh;
/// nullopt when the rules cannot be cut or built without ICU's registry of transliterators (a
/// shape of rule not known here). For the tests, which hold the cut to the full transliterator.
std::optional<std::string> LatinAsciiByCutRules(std::string_view utf8);

/// LatinAscii of each of `texts` by one cut of ICU's rules for the characters of them all,
/// built afresh; nullopt as above. For the tests, which hold many short texts to the full
/// transliterator at once.
std::optional<std::vector<std::string>> LatinAsciiByCutRules(const std::vector<std::string>& texts);

/// True once LatinAscii has had to build ICU's full transliterator, from its registry. For the
/// tests, which hold that it never does with the ICU it is built for.
bool WholeTransliteratorBuilt();

}  // namespace detail

}  // namespace bw
