#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "OpenLog.h"
#include "OutputWriter.h"

namespace bw::cli {

/// The --info text of one opened log: one "key: value" line each for path, text-a, text-b,
/// start-depth, end-depth, sample-interval, curve-count, file-size, frames, the defaults the
/// tool would use (mode, start, end, step), then "curve N: NAME (MNEMONIC)" for each curve, with
/// the LAS mnemonic that a LAS file of all curves gives it (with the `user` mnemonics, may be
/// null). Texts and names are decoded for display; depths are shown as the window shows them.
/// `fileSize` is the size of the file when known.
std::string DescribeLog(const OpenResult& opened, std::optional<std::uint64_t> fileSize,
                        const MnemonicMap* user = nullptr);

}  // namespace bw::cli
