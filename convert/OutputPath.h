#pragma once

#include <string>
#include <string_view>

namespace bw {

/// The folder part of `path`: everything up to and including the last '/', or "" when none.
std::string ExtractFilePath(std::string_view path);

/// The file-name part of `path`: everything after the last '/'.
std::string ExtractFileName(std::string_view path);

/// `path` with the extension of its file name (from the last '.' after the last '/') replaced
/// by `extension`; a name without a dot gets `extension` appended.
std::string ChangeFileExt(std::string_view path, std::string_view extension);

/// Confirm's proposal for the table: the input path with its extension changed to ".txt".
std::string ProposeOutputPath(std::string_view inputPath);

}  // namespace bw
