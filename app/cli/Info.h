#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "OpenLog.h"
#include "OutputWriter.h"

namespace bw::cli {

/// One "key: value" line of --info; `number` marks values that are numbers (depths as the
/// window shows them, counts), which --json writes as JSON numbers.
struct InfoField {
    std::string key;
    std::string value;
    bool number = false;
};

/// One curve of --info: its index, its name decoded for display, its raw bytes and the LAS
/// mnemonic that a LAS file of all curves gives it.
struct InfoCurve {
    int index = 0;
    std::string name;
    std::string raw;
    std::string mnemonic;
};

/// Everything --info says about one log, once, for the plain and the JSON form alike.
struct LogInfo {
    std::vector<InfoField> fields;
    std::vector<InfoCurve> curves;
    std::vector<std::string> problems;  ///< what the header and the file size disagree about
};

/// Collects the --info of one opened log: path, text-a, text-b, start-depth, end-depth,
/// sample-interval, curve-count, file-size, frames, the defaults the tool would use (mode,
/// start, end, step), the curves, and the problems found. Texts and names are decoded for
/// display; depths are shown as the window shows them. `fileSize` is the size of the file when
/// known; without it there are no file-size, frames or problems. `rows`, when known, is the
/// number of data rows a conversion with the same settings would write, shown after the
/// defaults. Mnemonics take the `user` mnemonics (may be null) into account.
LogInfo CollectLogInfo(const OpenResult& opened, std::optional<std::uint64_t> fileSize,
                       std::optional<std::uint64_t> rows = std::nullopt,
                       const MnemonicMap* user = nullptr);

/// The --info text of one opened log: one "key: value" line per field, then "curve N: NAME"
/// (MNEMONIC)" for each curve, then "problem: TEXT" for each problem. Every value is made safe
/// for a terminal.
std::string DescribeLog(const OpenResult& opened, std::optional<std::uint64_t> fileSize,
                        std::optional<std::uint64_t> rows = std::nullopt,
                        const MnemonicMap* user = nullptr);

/// The --info --json text of one opened log: one JSON object on one line with the same fields
/// (numbers as JSON numbers), "curves" as [{"index","name","raw","mnemonic"}] with the raw bytes in lower
/// case hexadecimal, and "problems" as an array of texts.
std::string DescribeLogJson(const OpenResult& opened, std::optional<std::uint64_t> fileSize,
                            std::optional<std::uint64_t> rows = std::nullopt,
                            const MnemonicMap* user = nullptr);

}  // namespace bw::cli
