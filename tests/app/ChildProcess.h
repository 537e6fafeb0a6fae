#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace bw::test {

/// How to start a program for a fault-injection or garbage test.
struct ChildOptions {
    std::string cwd;                      ///< folder to run in; the current one when empty
    std::optional<uid_t> user;            ///< run as this user and its group (needs root)
    std::optional<rlim_t> fileSizeLimit;  ///< largest file the program may write, in bytes
    int timeoutSeconds = 10;              ///< killed when it runs longer
};

/// How a program started with RunChild ended.
struct ChildResult {
    bool started = false;   ///< false when the program could not be started
    int startErrno = 0;     ///< why, when it could not
    int exitCode = -1;      ///< the exit status, when it exited
    int signal = 0;         ///< the signal that ended it, when one did
    bool timedOut = false;  ///< killed for running past the time bound
    std::string out;        ///< everything written to standard output
    std::string err;        ///< everything written to standard error
};

/// Runs `program` with `args` (not counting argv[0]), standard input empty and both outputs
/// captured, and waits for it to end or kills it at the time bound. The file-size limit is set
/// with SIGXFSZ ignored, so that a write past it fails with EFBIG as on a full file system.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const ChildOptions& options = {});

/// A one-line account of how the program ended, for failure messages.
std::string Describe(const ChildResult& result);

}  // namespace bw::test
