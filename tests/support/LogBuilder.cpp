/*
 * Turns a LogSpec into the bytes of a log file. EncodeHeader fills a LogHeader and encodes it to
 * 512 bytes, BuildLog appends each frame's floats after that header, and DecodeSpec runs the
 * encoded header back through DecodeLogHeader. The file also holds the named fixture specs and the
 * helpers tests use for files and folders: whole-file write and read, a sorted recursive listing,
 * and TempDir.
 */
#include "LogBuilder.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace bw::test {
namespace {

// Writes v as four little-endian bytes whatever the host's byte order: 0x01020304 becomes 04 03 02
// 01.
void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::array<std::uint8_t, 512> EncodeHeader(const LogSpec& spec) {
    LogHeader h;
    h.TextA = spec.textA;
    h.TextB = spec.textB;
    h.CurveCount = spec.curveCount;
    // Only the slots the header has are filled, so extra names are dropped. Each name is cut to
    // its first 4 bytes, and a shorter one leaves the rest of its slot as LogHeader set it.
    for (std::size_t i = 0; i < spec.names.size() && i < h.CurveNameSlots.size(); ++i) {
        std::memcpy(h.CurveNameSlots[i].data(), spec.names[i].data(),
                    std::min<std::size_t>(spec.names[i].size(), 4));
    }
    h.StartDepth = spec.startDepth;
    h.EndDepth = spec.endDepth;
    h.SampleInterval = spec.sampleInterval;
    return EncodeLogHeader(h);
}

// 1000 to 1010 at 0.125 would take 81 frames, but only two are given, so a reader meets the end of
// the file early. The second frame holds a negative and a large magnitude.
LogSpec WorkedExampleLog() {
    return LogSpec{.textA = "RUN 2",
                   .textB = "DEMO WELL 3",
                   .curveCount = 3,
                   .names = {"GR", "CALI", "RT"},
                   .startDepth = 1000.0f,
                   .endDepth = 1010.0f,
                   .sampleInterval = 0.125f,
                   .frames = {{85.0625f, 8.5f, 1.0f}, {-3.14159f, 1234567.875f, 2.0f}}};
}

// Five frames at 0.5 from 1000 reach exactly 1002, so the file holds its whole depth window.
LogSpec FaultWellLog() {
    return LogSpec{.textA = "RUN 1",
                   .textB = "FAULT WELL",
                   .curveCount = 2,
                   .names = {"GR", "RT"},
                   .startDepth = 1000.0f,
                   .endDepth = 1002.0f,
                   .sampleInterval = 0.5f,
                   .frames = {{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}}};
}

// The walk is recursive, so files in subfolders appear under their relative paths. A symlink to a
// folder gets no trailing '/'. The names are sorted so the result can be compared with a literal
// list.
std::vector<std::string> ListFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string name = entry.path().lexically_relative(folder).string();
        if (entry.is_directory() && !entry.is_symlink()) name += '/';
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

LogHeader DecodeSpec(const LogSpec& spec) {
    const auto bytes = EncodeHeader(spec);
    return DecodeLogHeader(std::span<const std::uint8_t, kHeaderSize>(bytes));
}

// bit_cast keeps the float's exact bits, NaN included, so values come back unchanged.
void AppendFloats(std::vector<std::uint8_t>& out, const std::vector<float>& values) {
    for (float v : values) {
        std::uint8_t b[4];
        PutU32(b, std::bit_cast<std::uint32_t>(v));
        out.insert(out.end(), b, b + 4);
    }
}

std::vector<std::uint8_t> BuildLog(const LogSpec& spec) {
    const auto header = EncodeHeader(spec);
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    for (const auto& frame : spec.frames) AppendFloats(bytes, frame);
    return bytes;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // trunc replaces any earlier content. A failed open or a failed write both show in the stream
    // state, which is checked after the write.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write test file " + path);
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read test file " + path);
    // Reads up to end of file in binary mode, so every byte is kept.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// mkdtemp replaces the trailing XXXXXX in place and creates the folder, so the pattern's buffer
// must be writable. path_ is set only once the folder exists.
TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "borewise-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

// The error_code overload is used, so a failed removal does not throw from the destructor.
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace bw::test
