#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "LogHeader.h"

namespace bw::test {

/// A log file described in plain terms; tests build every fixture from one of these.
struct LogSpec {
    std::string textA;
    std::string textB;
    std::int16_t curveCount = 0;
    std::vector<std::string> names;  ///< up to 4 bytes each; shorter names are NUL-padded
    float startDepth = 0.0f;
    float endDepth = 0.0f;
    float sampleInterval = 1.0f;
    std::vector<std::vector<float>> frames;  ///< each frame's samples, written in order
};

/// The 512 header bytes of `spec`; bytes the format does not interpret are zero.
std::array<std::uint8_t, 512> EncodeHeader(const LogSpec& spec);

/// The whole file: header, then every frame as little-endian floats.
std::vector<std::uint8_t> BuildLog(const LogSpec& spec);

/// The log of the documented table example: GR, CALI and RT every 0.125 from 1000 to 1010
/// ("DEMO WELL 3", "RUN 2"), of which the file holds only the first two frames.
LogSpec WorkedExampleLog();

/// A small whole log for fault tests: GR and RT every 0.5 from 1000 to 1002, five frames.
LogSpec FaultWellLog();

/// Every entry under `folder` (dot files included), as paths relative to it, sorted; folders
/// end with '/'. Shows a temporary file left behind.
std::vector<std::string> ListFolder(const std::string& folder);

/// The header that `spec` decodes to.
LogHeader DecodeSpec(const LogSpec& spec);

/// Appends the little-endian bytes of `values` to `out`.
void AppendFloats(std::vector<std::uint8_t>& out, const std::vector<float>& values);

/// Writes `bytes` to `path`, replacing it.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

/// Reads the whole file at `path`.
std::vector<std::uint8_t> ReadFile(const std::string& path);

/// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    /// The folder's path.
    const std::string& path() const { return path_; }
    /// A path inside the folder.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

}  // namespace bw::test
