#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bw::cli {

/// One INPUT and the table it is to be converted into, or why it must not be converted.
struct PlannedFile {
    std::string input;
    std::string output;
    std::optional<std::string> refusal;  ///< set when converting it could lose data
    bool operator==(const PlannedFile&) const = default;
};

/// The table path for `input`: Confirm's proposal (the input path with its extension changed to
/// ".txt", or to `extension` for another format), or `output` when given, or the proposal's file
/// name inside `outputDir` when given.
std::string OutputPathFor(const std::string& input, const std::optional<std::string>& output,
                          const std::optional<std::string>& outputDir,
                          std::string_view extension = ".txt");

/// Names the table of every INPUT and refuses, before anything is written, each INPUT whose table
/// would be an INPUT, and every INPUT whose table another INPUT would also write. Paths are
/// compared after resolving them (symbolic links, "..", the current folder) and, for files that
/// exist, by device and inode.
std::vector<PlannedFile> PlanOutputs(const std::vector<std::string>& inputs,
                                     const std::optional<std::string>& output,
                                     const std::optional<std::string>& outputDir,
                                     std::string_view extension = ".txt");

/// Nothing when `dir` is a folder; otherwise what is wrong with it.
std::optional<std::string> CheckOutputDir(const std::string& dir);

}  // namespace bw::cli
