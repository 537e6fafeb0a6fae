// Names and titles in Latin letters: ASCII text is spaced as ICU's transliterator spaces it,
// without building it, and everything else goes through it.
#include <gtest/gtest.h>

#include <unicode/translit.h>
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
}

}  // namespace
}  // namespace bw
