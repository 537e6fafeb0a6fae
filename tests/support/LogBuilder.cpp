#include "LogBuilder.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace bw::test {
namespace {

void PutU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void PutText(std::uint8_t* p, const std::string& text, std::size_t field) {
    std::memcpy(p, text.data(), std::min(text.size(), field));
}

}  // namespace

std::array<std::uint8_t, 512> EncodeHeader(const LogSpec& spec) {
    std::array<std::uint8_t, 512> h{};
    PutText(h.data() + 4, spec.textA, 80);
    PutText(h.data() + 84, spec.textB, 80);
    PutU16(h.data() + 164, static_cast<std::uint16_t>(spec.curveCount));
    for (std::size_t i = 0; i < spec.names.size() && i < 64; ++i) {
        PutText(h.data() + 168 + 4 * i, spec.names[i], 4);
    }
    PutU32(h.data() + 424, std::bit_cast<std::uint32_t>(spec.startDepth));
    PutU32(h.data() + 428, std::bit_cast<std::uint32_t>(spec.endDepth));
    PutU32(h.data() + 432, std::bit_cast<std::uint32_t>(spec.sampleInterval));
    return h;
}

LogHeader DecodeSpec(const LogSpec& spec) {
    const auto bytes = EncodeHeader(spec);
    return DecodeLogHeader(std::span<const std::uint8_t, kHeaderSize>(bytes));
}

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
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write test file " + path);
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read test file " + path);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "borewise-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace bw::test
