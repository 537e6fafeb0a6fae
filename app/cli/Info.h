#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "OpenLog.h"

namespace bw::cli {

/// The --info text of one opened log: one "key: value" line each for path, text-a, text-b,
/// start-depth, end-depth, sample-interval, curve-count, file-size, frames, the defaults the
/// tool would use (mode, start, end, step), then "curve N: NAME" for each curve. Texts and names
/// are decoded for display; depths are shown as the window shows them. `fileSize` is the size of
/// the file when known.
std::string DescribeLog(const OpenResult& opened, std::optional<std::uint64_t> fileSize);

/// One "key: value" line of the --info text.
struct LogFact {
    std::string key;  ///< "path", "text-a", ..., "curve 0", "curve 1", ...
    std::string value;
    bool operator==(const LogFact&) const = default;
};

/// The lines of DescribeLog as keys and values, in the same order.
std::vector<LogFact> LogFacts(const OpenResult& opened, std::optional<std::uint64_t> fileSize);

}  // namespace bw::cli
