#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Error.h"
#include "LogBuilder.h"
#include "OutputFile.h"

namespace bw {
namespace {

// Only these spellings name a descriptor the program holds; anything else is a path.
TEST(OutputFile, NamesOwnDescriptorKnowsTheStreamPaths) {
    struct Case {
        const char* path;
        int fd;  ///< -1: a plain path
    };
    const Case cases[] = {
        {"/dev/stdout", 1},          {"/dev/stderr", 2}, {"/dev/fd/7", 7},
        {"/proc/self/fd/12", 12},    {"/dev/fd/0", 0},   {"/dev/fd/", -1},
        {"/dev/fd/x", -1},           {"/dev/fd/+1", -1}, {"/dev/fd/1/", -1},
        {"/dev/fd/-1", -1},          {"dev/stdout", -1}, {"/dev/stdout2", -1},
        {"/dev/fd/99999999999", -1}, {"/dev/null", -1},
    };
    for (const auto& c : cases) {
        int fd = -1;
        EXPECT_EQ(NamesOwnDescriptor(c.path, fd), c.fd >= 0) << c.path;
        if (c.fd >= 0) {
            EXPECT_EQ(fd, c.fd) << c.path;
        }
    }
}

// A descriptor that is not open is refused by name, before anything is written.
TEST(OutputFile, ADescriptorThatIsNotOpenIsRefused) {
    try {
        OutputFile file("/dev/fd/987", std::nullopt);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "'/dev/fd/987': cannot write the table: Bad file descriptor");
    }
}

// The table reaches the target only by Commit; dropped before it, nothing is left.
TEST(OutputFile, NothingAppearsUntilCommit) {
    test::TempDir dir;
    const std::string target = dir.file("t.txt");
    {
        OutputFile file(target, std::nullopt);
        ASSERT_EQ(::write(file.Fd(), "abc", 3), 3);
        EXPECT_EQ(test::ListFolder(dir.path()), std::vector<std::string>{});
    }
    EXPECT_EQ(test::ListFolder(dir.path()), std::vector<std::string>{});
    OutputFile file(target, std::nullopt);
    ASSERT_EQ(::write(file.Fd(), "abc", 3), 3);
    file.Commit();
    EXPECT_EQ(test::ListFolder(dir.path()), std::vector<std::string>{"t.txt"});
    EXPECT_EQ(test::ReadFile(target), (std::vector<std::uint8_t>{'a', 'b', 'c'}));
}

}  // namespace
}  // namespace bw
