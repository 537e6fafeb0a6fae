#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "OpenLog.h"

namespace bw::cli {

/// The --info text of one opened log: one "key: value" line each for path, text-a, text-b,
/// start-depth, end-depth, sample-interval, curve-count, file-size, frames, the defaults the
/// tool would use (mode, start, end, step), then "curve N: NAME" for each curve. Texts and names
/// are decoded for display; depths are shown as the window shows them. `fileSize` is the size of
/// the file when known; `rows`, when known, the number of data rows a conversion with the same
/// settings would write, shown after the defaults.
std::string DescribeLog(const OpenResult& opened, std::optional<std::uint64_t> fileSize,
                        std::optional<std::uint64_t> rows = std::nullopt);

}  // namespace bw::cli
