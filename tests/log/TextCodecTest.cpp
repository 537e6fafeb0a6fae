#include <gtest/gtest.h>

#include "TextCodec.h"

namespace bw {
namespace {

TEST(TextCodec, DecodesGb18030AndShowsWhatDoesNotDecode) {
    struct Case {
        std::string raw;
        std::string shown;
        bool clean;
    };
    const Case cases[] = {
        {"GR", "GR", true},
        {"", "", true},
        {"\xC9\xEE\xB6\xC8", "深度", true},
        {"\xC9\xEE\xFF", "深\\xFF", false},       // 0xFF is never a lead byte
        {"\xC9", "\\xC9", false},                 // a lead byte cut off at the end
        {"A\nB", "A\\x0AB", false},               // control bytes stay visible
        {"GR  ", "GR  ", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeForDisplay(c.raw), c.shown);
        EXPECT_EQ(DecodesCleanly(c.raw), c.clean);
    }
}

}  // namespace
}  // namespace bw
