#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>

#include "Console.h"

namespace bw::cli {
namespace {

TEST(Console, ProgressLineShowsBarPercentAndName) {
    struct Case {
        int percent;
        const char* name;
        int others;
        int columns;
        const char* line;
    };
    const Case cases[] = {
        {45, "well1.LOG", 0, 80, "[##########--------------]  45% well1.LOG"},
        {100, "w.ZH", 2, 80, "[########################] 100% w.ZH (+2)"},
        {-9, "w.ZH", 0, 80, "[------------------------]   0% w.ZH"},
        {150, "w.ZH", 0, 80, "[########################] 100% w.ZH"},
        // A name too long for the terminal keeps its end, where the file name is.
        {0, "abcdefghijklmnop.LOG", 0, 40, "[------------------------]   0% ....LOG"},
        {0, "深度深度深度深度.LOG", 0, 40, "[------------------------]   0% ....LOG"},
        {0, "well1.LOG", 0, 20, "[------------------------]   0% "},
        // Chinese characters take two columns each: twenty characters are 36 columns here, so
        // a 60-column terminal gets the end of the name that fills 24 of its 27 free columns.
        {0, "深度测井数据文件深度测井数据文件.LOG", 0, 60,
         "[------------------------]   0% ...文件深度测井数据文件.LOG"},
        {0, "深度测井.LOG", 1, 60, "[------------------------]   0% 深度测井.LOG (+1)"},
        // A wide character that would straddle the last free column is left out whole.
        {0, "深深深深深深深深深深深深.LOG", 0, 59,
         "[------------------------]   0% ...深深深深深深深深深.LOG"},
        // A hostile name can neither clear the screen nor reorder the line.
        {7, "a\x1b[2J.LOG", 0, 80, "[#-----------------------]   7% a\\x1B[2J.LOG"},
        {7, "a\xe2\x80\xae.LOG", 0, 80, "[#-----------------------]   7% a\\u202E.LOG"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RenderProgressLine(c.percent, c.name, c.others, c.columns), c.line) << c.name;
    }
}

class ConsolePipe : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(::pipe(fds), 0); }
    void TearDown() override {
        if (fds[0] >= 0) ::close(fds[0]);
        if (fds[1] >= 0) ::close(fds[1]);
    }
    // Reads until `wanted` has arrived; gives up after a generous wait so a fault cannot hang.
    std::string ReadUntil(const std::string& wanted) {
        std::string got;
        while (got.find(wanted) == std::string::npos) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0) break;
            char buf[4096];
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }
    std::string ReadRest() {
        ::close(fds[1]);
        fds[1] = -1;
        std::string got;
        char buf[4096];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) {
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }
    int fds[2] = {-1, -1};
};

TEST_F(ConsolePipe, WithoutProgressOnlyMessagesAreWritten) {
    {
        Console console(fds[1], false, std::chrono::milliseconds(0));
        const int t = console.BeginFile("w.LOG");
        console.SetPercent(t, 50);
        console.Message("borewise-convert: warning: x");
        console.EndFile(t);
    }
    EXPECT_EQ(ReadRest(), "borewise-convert: warning: x\n");
}

TEST_F(ConsolePipe, QuickFilesShowNoBar) {
    {
        Console console(fds[1], true, std::chrono::hours(1));
        const int t = console.BeginFile("w.LOG");
        console.SetPercent(t, 50);
        console.EndFile(t);
        console.Message("done");
    }
    EXPECT_EQ(ReadRest(), "done\n");
}

TEST_F(ConsolePipe, SlowFilesShowABarThatMessagesClear) {
    std::string seen;
    std::string after;
    {
        Console console(fds[1], true, std::chrono::milliseconds(0));
        const int first = console.BeginFile("slow.LOG");
        console.BeginFile("other.LOG");
        console.SetPercent(first, 37);
        seen = ReadUntil("37% slow.LOG (+1)");
        console.Message("note");
        console.EndFile(first);
        // The bar moves on to the file still running.
        after = ReadUntil("0% other.LOG\x1b[K");
    }
    EXPECT_NE(seen.find("\r[########----------------]  37% slow.LOG (+1)\x1b[K"), std::string::npos)
        << seen;
    // The message starts on a cleared line; the bar is cleared when the console ends.
    EXPECT_NE(after.find("\r\x1b[Knote\n"), std::string::npos) << after;
    EXPECT_EQ(ReadRest(), "\r\x1b[K");
}

}  // namespace
}  // namespace bw::cli
