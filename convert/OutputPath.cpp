/*
 * Splits paths at the last '/' into folder and file name, and replaces the extension of the file
 * name; ProposeOutputPath joins the pieces again. Only '/' counts as a separator.
 */
#include "OutputPath.h"

namespace bw {

std::string ExtractFilePath(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string ExtractFileName(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ChangeFileExt(std::string_view path, std::string_view extension) {
    const auto slash = path.rfind('/');
    const auto nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const auto dot = path.rfind('.');
    // A dot before nameStart belongs to a folder: "a.b/c" becomes "a.b/c.txt", and "dir/log.dat"
    // becomes "dir/log.txt".
    std::string out(dot != std::string_view::npos && dot >= nameStart ? path.substr(0, dot) : path);
    out += extension;
    return out;
}

std::string ProposeOutputPath(std::string_view inputPath) {
    return ExtractFilePath(inputPath) + ChangeFileExt(ExtractFileName(inputPath), ".txt");
}

}  // namespace bw
