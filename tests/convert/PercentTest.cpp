#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "Percent.h"

namespace bw {
namespace {

// The shortcut must give TruncatePercent's answer whatever the last percent was: at the edges
// of the last one's range, on either side of zero and at the ends of int.
TEST(TruncatePercentAfter, GivesTruncatePercentsAnswerWhateverTheLastOne) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        long double percent;
        int last;
    };
    const Case cases[] = {
        {0.0L, 0},
        {0.999L, 0},
        {1.0L, 0},
        {-0.5L, 0},
        {-1.0L, 0},
        {41.0L, 41},
        {41.999L, 41},
        {42.0L, 41},
        {40.999L, 41},
        {-3.0L, -3},
        {-3.999L, -3},
        {-4.0L, -3},
        {-2.999L, -3},
        {-2.0L, -3},
        {100.0L, 99},
        {99.5L, 100},
        {1e12L, kMax},
        {2147483647.5L, kMax},
        {-1e12L, kMin},
        {-2147483648.5L, kMin},
        {2147483646.9L, kMax},
        {-2147483647.5L, kMin},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TruncatePercentAfter(c.percent, c.last), TruncatePercent(c.percent))
            << "percent " << static_cast<double>(c.percent) << " after " << c.last;
    }
    std::mt19937 random(7);
    std::uniform_real_distribution<double> percent(-300.0, 300.0);
    for (int i = 0; i < 100000; ++i) {
        const long double p = percent(random);
        const int last = TruncatePercent(p + (i % 3 - 1) * 0.75L);
        ASSERT_EQ(TruncatePercentAfter(p, last), TruncatePercent(p))
            << "percent " << static_cast<double>(p) << " after " << last;
    }
}

}  // namespace
}  // namespace bw
