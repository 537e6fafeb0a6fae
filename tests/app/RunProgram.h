#pragma once

#include <string>
#include <vector>

namespace bw::test {

/// What a finished program left behind.
struct ProgramResult {
    int exitCode = -1;  ///< the exit status, or 128 + signal number when a signal ended it
    std::string out;    ///< everything written to standard output
    std::string err;    ///< everything written to standard error
};

/// Runs `program` with `args` (not counting argv[0]) in the folder `cwd` (the current one when
/// empty), with standard input empty and both outputs captured, and waits for it to end.
/// With `stdoutPath`, standard output goes to that file instead of being captured.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd = "", const std::string& stdoutPath = "");

}  // namespace bw::test
