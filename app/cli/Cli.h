#pragma once

#include <string>
#include <vector>

#include "PlotWriter.h"

namespace bw::cli {

/// Exit statuses of borewise-convert.
inline constexpr int kExitOk = 0;      ///< every INPUT converted (or shown)
inline constexpr int kExitFailed = 1;  ///< at least one INPUT failed
inline constexpr int kExitUsage = 2;   ///< the command line was refused; nothing was done

/// Runs the whole tool for the command line `args` (args[0] is the program name), printing to
/// standard output and standard error; returns the exit status. `plotWriter` draws the plots
/// that --plot and --plot-format ask for; without one those options are refused.
int RunCli(const std::vector<std::string>& args, const PlotWriter& plotWriter = {});

}  // namespace bw::cli
