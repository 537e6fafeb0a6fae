// Names and titles in Latin letters: ASCII text is spaced as ICU's transliterator spaces it,
// without building it, and everything else goes through it.
#include <gtest/gtest.h>

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Transliteration.h"

namespace bw {
namespace {

// The transliterator itself, as the converter builds it, for comparison.
class IcuLatinAscii {
  public:
    IcuLatinAscii() {
        UErrorCode status = U_ZERO_ERROR;
        transliterator_.reset(
            icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        EXPECT_FALSE(U_FAILURE(status));
    }
    std::string operator()(const std::string& utf8) const {
        icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
        transliterator_->transliterate(text);
        std::string out;
        text.toUTF8String(out);
        return out;
    }

  private:
    std::unique_ptr<icu::Transliterator> transliterator_;
};

TEST(LatinAscii, WritesChineseAndAccentedTextInAsciiAndSpacesPunctuationLikeIcu) {
    const struct {
        const char* text;
        const char* latin;
    } cases[] = {
        {"曲线", "qu xian"},
        {"中子", "zhong zi"},
        {"电阻率(Ω)", "dian zu lu (Ω)"},
        {"Déjà vu", "Deja vu"},
        {"ＧＲ", "GR"},
        {"GR(API)", "GR (API)"},
        {"RUN 1.DEPTH,M;X!Y?Z:W", "RUN 1. DEPTH, M; X! Y? Z: W"},
        {"A[1]b{2}c", "A [1] b {2} c"},
        {"a)b]c}d", "a) b] c} d"},
        {"2.5 g/cm3 #1 ~A 'x' \"y\" \\z", "2.5 g/cm3 #1 ~A 'x' \"y\" \\z"},
        {"", ""},
    };
    const IcuLatinAscii icu;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LatinAscii(c.text), c.latin);
        EXPECT_EQ(icu(c.text), c.latin);
    }
}

// The spacing of ASCII text is the transliterator's own: every text of one or two printable
// characters, and random longer ones rich in the characters its rules are about.
TEST(LatinAscii, AsciiTextIsSpacedExactlyAsTheTransliteratorSpacesIt) {
    const IcuLatinAscii icu;
    auto expectSame = [&icu](const std::string& text) {
        const std::optional<std::string> spaced = SpacedAscii(text);
        ASSERT_TRUE(spaced.has_value()) << text;
        ASSERT_EQ(*spaced, icu(text)) << "'" << text << "'";
    };
    for (char a = 0x20; a < 0x7F; ++a) {
        expectSame(std::string(1, a));
        for (char b = 0x20; b < 0x7F; ++b) expectSame(std::string{a, b});
    }
    std::mt19937 random(2026);
    const std::string often = "aZ.,:;?!)]}([{ -'0/";
    for (int k = 0; k < 3000; ++k) {
        std::string text;
        const auto length = 3 + random() % 14;
        for (std::size_t i = 0; i < length; ++i) {
            text += random() % 2 == 0 ? often[random() % often.size()]
                                      : static_cast<char>(0x20 + random() % 95);
        }
        expectSame(text);
    }
}

TEST(LatinAscii, LeavesAnyTextBeyondPrintableAsciiToTheTransliterator) {
    for (const char* text : {"é", "\t", "A\x7F", "中", "\x80"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(SpacedAscii(text).has_value());
    }
}

std::string Utf8(const std::u32string& text) {
    std::string out;
    icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(text.data()),
                                  static_cast<std::int32_t>(text.size()))
        .toUTF8String(out);
    return out;
}

// ICU's Han-Latin is cut down to the rules of a text's own characters; the cut must write what
// the whole transliterator writes. Every character of the blocks its rules cover, in runs of
// 200 (each run a cut of its own), side by side and some between spaces.
TEST(LatinAscii, RulesCutToATextsCharactersWriteWhatTheWholeTransliteratorWrites) {
    const IcuLatinAscii icu;
    const std::pair<char32_t, char32_t> blocks[] = {
        {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xF900, 0xFAFF}, {0x20000, 0x2A6DF},
        {0x2A700, 0x2EBEF}, {0x30000, 0x3134F}, {0x3000, 0x303F}, {0xFF00, 0xFFEF}};
    std::u32string run;
    int runs = 0;
    auto check = [&](const std::u32string& text) {
        const std::string utf8 = Utf8(text);
        const std::optional<std::string> cut = detail::LatinAsciiByCutRules(utf8);
        ASSERT_TRUE(cut.has_value());
        ASSERT_EQ(*cut, icu(utf8))
            << "run " << runs << " from U+" << std::hex << static_cast<unsigned>(text[0]);
    };
    for (const auto& [first, last] : blocks) {
        for (char32_t c = first; c <= last; ++c) {
            run += c;
            if (run.size() == 200 || c == last) {
                check(run);
                // Between spaces too, for one run in eight: the reference is slow.
                if (runs % 8 == 0) {
                    std::u32string spaced;
                    for (const char32_t k : run) spaced += {k, U' '};
                    check(spaced);
                }
                ++runs;
                run.clear();
            }
        }
    }
}

// The rules that look at a neighbour (重 before 庆 is "chong", else "zhong"), ASCII and
// punctuation around Chinese, and the characters met one text after another, as a LAS header
// brings them.
TEST(LatinAscii, ChineseInContextWritesWhatTheWholeTransliteratorWrites) {
    const IcuLatinAscii icu;
    const std::vector<std::string> pieces = {
        "重", "庆", "藏", "文", "沈", "阳", "秘", "鲁", "中", "子", "曲线", "电阻率", " ", "  ",
        "A",  "z",  "1",  ".",  ",",  "(",  ")",  "：", "（", "）", "é",    "Ω",      "-"};
    std::mt19937 random(11);
    for (int k = 0; k < 3000; ++k) {
        std::string text;
        const auto length = 1 + random() % 7;
        for (std::size_t i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
        ASSERT_EQ(detail::LatinAsciiByCutRules(text), icu(text)) << text;
        ASSERT_EQ(LatinAscii(text), icu(text)) << text;
    }
    EXPECT_FALSE(detail::WholeTransliteratorBuilt());
}

// Every character on its own: each of the BMP (but the surrogates) and each assigned one beyond
// it, private use aside, with one in 64 of the rest (nothing in the rules or their filters
// holds those), a plane at a time with one cut of the rules for the plane. The whole
// transliterator tries its 1,500 sets at every character, which makes the reference the slow
// part.
TEST(LatinAscii, EveryCharacterAloneWritesWhatTheWholeTransliteratorWrites) {
    const IcuLatinAscii icu;
    for (char32_t plane = 0; plane <= 0x10; ++plane) {
        std::vector<char32_t> characters;
        std::vector<std::string> texts;
        for (char32_t c = plane << 16; c <= (plane << 16 | 0xFFFF); ++c) {
            const auto type = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(c)));
            const bool other = type == U_UNASSIGNED || type == U_PRIVATE_USE_CHAR;
            if ((c >= 0xD800 && c <= 0xDFFF) || (plane > 0 && other && c % 64 != 0)) continue;
            characters.push_back(c);
            texts.push_back(Utf8(std::u32string(1, c)));
        }
        const std::optional<std::vector<std::string>> latin = detail::LatinAsciiByCutRules(texts);
        ASSERT_TRUE(latin.has_value());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            ASSERT_EQ((*latin)[i], icu(texts[i]))
                << "U+" << std::hex << static_cast<unsigned>(characters[i]);
        }
    }
    EXPECT_FALSE(detail::WholeTransliteratorBuilt());
}

// Random short texts of the characters whose rules look at their neighbours or whose steps see
// runs of them: Latin letters and marks (the marks after Latin letters and digits go), letters
// with rules of their own, ideographs and what normalizes to them, full- and half-width forms,
// punctuation that spacing looks at, and letters and marks of other scripts, which
// Latin-ASCII leaves alone and which end its runs.
TEST(LatinAscii, RandomTextsWriteWhatTheWholeTransliteratorWrites) {
    const std::u32string alphabet =
        U"aAzZn0 9.,:;?!()[]{}'\"-/"  // ASCII
        U"\u00A0\u00AD©«¡¼×ÄéñøÆßþ"   // Latin-1
        U"ǄǅǆŉıŁĳȷƁẞǰḍỳﬁⅷ①"           // with rules of their own, or decomposing
        U"\u0300\u0301\u0308\u0315\u031B\u0323\u0327\u0340\u0344\u0345\u035C"  // marks
        U"\u20DD\u302A\u3099\u0901\u05B4\u0E31"      // marks of other scripts
        U"中国重庆行长乐一〇々㐀\U00020000"          // Han
        U"\uF900\uF91D\uFA10\U0002F800\u2F00\u2E80"  // compatibility ideographs, radicals
        U"\u3192\u3220\u3231\u3280\u32C0\u3358\u33E0\u338F\U0001F210\U0001F240\U0001F250"
        U"ＡａＺ０！（）［＼｛～｟￠￥￦￩￫"           // full-width
        U"｡｢､･ｶﾞﾟﾡ￨"                                  // half-width
        U"、。「」『【〔《〈・〜‘’“”…—·\u3000\u2003"  // punctuation, spaces
        U"αΩάЖй한\u1100カガが𝐀🄐😀";                    // other scripts
    std::mt19937 random(72);
    std::vector<std::string> texts;
    for (int k = 0; k < 6000; ++k) {
        std::u32string text;
        const auto length = 1 + random() % 12;
        for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
        texts.push_back(Utf8(text));
    }
    const IcuLatinAscii icu;
    const std::optional<std::vector<std::string>> latin = detail::LatinAsciiByCutRules(texts);
    ASSERT_TRUE(latin.has_value());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string expected = icu(texts[i]);
        ASSERT_EQ((*latin)[i], expected) << texts[i];
        ASSERT_EQ(LatinAscii(texts[i]), expected) << texts[i];
    }
    EXPECT_FALSE(detail::WholeTransliteratorBuilt());
}

}  // namespace
}  // namespace bw
