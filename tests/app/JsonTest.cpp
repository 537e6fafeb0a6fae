/*
 * Checks the JSON helpers: JsonString escapes text and writes bytes outside valid UTF-8 as \xNN,
 * IsJsonNumber accepts a whole string only if it follows the JSON number grammar, and the
 * JsonObject builder emits fields in call order, quoting a Number value that fails that grammar.
 */
#include <gtest/gtest.h>

#include "Json.h"

namespace bw::cli {
namespace {

TEST(Json, StringsAreEscapedAndAlwaysValidUtf8) {
    struct Case {
        std::string text;
        std::string json;
    };
    // The case with a NUL byte builds its string with an explicit length of 4, since a C string
    // literal would end at the first byte.
    const Case cases[] = {
        {"", R"("")"},
        {"GR", R"("GR")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"a\\b", R"("a\\b")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\x00\x01\x1f\x7f", 4), R"("\u0000\u0001\u001f\u007f")"},
        {"/", R"("/")"},
        // Valid UTF-8 passes unchanged, except the two separators that end a line in scripts.
        {"深度 ü €", R"("深度 ü €")"},
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
        {"a\u2028b\u2029", R"("a\u2028b\u2029")"},
        // Bytes outside valid UTF-8 are shown as \xNN, like everywhere else in the tool.
        {"\xFF\x01", R"("\\xFF\u0001")"},
        {"\xC9\xEE", R"("\\xC9\\xEE")"},                    // GB2312 bytes that were not decoded
        {"\xC0\xAF", R"("\\xC0\\xAF")"},                    // an overlong '/'
        {"\xED\xA0\x80", R"("\\xED\\xA0\\x80")"},           // a surrogate
        {"\xF4\x90\x80\x80", R"("\\xF4\\x90\\x80\\x80")"},  // above U+10FFFF
        {"\xE6\xB7", R"("\\xE6\\xB7")"},                    // cut short
    };
    // Streaming the input names the failing case in the report.
    for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

TEST(Json, NumbersFollowTheJsonGrammar) {
    for (const char* good :
         {"0", "-0", "1000", "1249.875", "0.125", "-3.5", "1.5E+15", "1E-5", "2e10"}) {
        EXPECT_TRUE(IsJsonNumber(good)) << good;
    }
    // Each bad text breaks one rule of the grammar: a leading zero, a missing digit after '.', 'e'
    // or a sign, a leading '+', a space at either end, or letters.
    for (const char* bad :
         {"", "-", "01", "1.", ".5", "+1", "1E", "1e+", "NAN", "INF", "1,5", " 1", "1 ", "0x10"}) {
        EXPECT_FALSE(IsJsonNumber(bad)) << bad;
    }
}

TEST(Json, ObjectsKeepTheirOrderAndStayValid) {
    // The inner object is rendered to text first and goes in through Raw, which inserts it
    // unquoted.
    const std::string inner = JsonObject().Integer("index", 0).String("name", "GR").Text();
    const std::string object = JsonObject()
                                   .String("path", "a\"b")
                                   .Number("depth", "1249.875")
                                   .Number("odd", "NAN")
                                   .Integer("size", -12)
                                   .Raw("curves", JsonArray({inner}))
                                   .Raw("problems", JsonArray({}))
                                   .Text();
    // "NAN" fails IsJsonNumber, so Number writes it as a quoted string and the object stays valid
    // JSON; JsonArray({}) gives [].
    EXPECT_EQ(object, R"({"path":"a\"b","depth":1249.875,"odd":"NAN","size":-12,)"
                      R"("curves":[{"index":0,"name":"GR"}],"problems":[]})");
}

}  // namespace
}  // namespace bw::cli
