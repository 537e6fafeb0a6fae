#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "LogBuilder.h"

namespace bw::test {

/// What a finished program left behind.
struct ProgramResult {
    int exitCode = -1;  ///< the exit status, or 128 + signal number when a signal ended it
    std::string out;    ///< everything written to standard output
    std::string err;    ///< everything written to standard error
};

/// A program started by StartProgram and not yet waited for.
struct RunningProgram {
    pid_t pid = -1;
    std::unique_ptr<TempDir> capture;  ///< holds the captured outputs
    bool outCaptured = true;
};

/// Starts `program` with `args` (not counting argv[0]) in the folder `cwd` (the current one when
/// empty), with standard input empty and both outputs captured. With `stdoutPath`, standard
/// output goes to that file instead of being captured.
RunningProgram StartProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::string& cwd = "", const std::string& stdoutPath = "");

/// Waits for `running` to end and collects what it wrote.
ProgramResult WaitProgram(RunningProgram& running);

/// StartProgram and WaitProgram in one.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd = "", const std::string& stdoutPath = "");

}  // namespace bw::test
