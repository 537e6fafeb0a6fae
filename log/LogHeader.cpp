/*
 * Converts between the 512-byte log header and LogHeader by reading and writing each field byte by
 * byte in little-endian order, so the result does not depend on the host's byte order. Decoding
 * keeps all 64 name slots exactly as stored. ListedCurveCount clamps CurveCount, and CurveName,
 * CurveNames and FrameBytes go through it, so a negative or oversized count never indexes past the
 * name table. Encoding starts from zeroed bytes and writes the same offsets that decoding reads.
 */
#include "LogHeader.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace bw {
namespace {

// Byte layout of the header (all numbers little-endian):
//
//   offset  size  field
//        0     4  (not interpreted)
//        4    80  TextA           NUL-terminated bytes
//       84    80  TextB           NUL-terminated bytes
//      164     2  CurveCount      int16
//      166     2  (not interpreted)
//      168   256  CurveNames      64 slots of 4 bytes
//      424     4  StartDepth      float32
//      428     4  EndDepth        float32
//      432     4  SampleInterval  float32
//      436    76  (not interpreted)
constexpr std::size_t kTextAOffset = 4;
constexpr std::size_t kTextBOffset = 84;
constexpr std::size_t kCurveCountOffset = 164;
constexpr std::size_t kCurveNamesOffset = 168;
constexpr std::size_t kStartDepthOffset = 424;
constexpr std::size_t kEndDepthOffset = 428;
constexpr std::size_t kSampleIntervalOffset = 432;

// The name table must end exactly where StartDepth begins: 168 + 64 × 4 = 424.
static_assert(kCurveNamesOffset + kFrameCapacity * kNameSlotSize == kStartDepthOffset);

std::uint16_t ReadU16(std::span<const std::uint8_t, kHeaderSize> b, std::size_t at) {
    // Bytes 0x34 then 0x12 give 0x1234.
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t ReadU32(std::span<const std::uint8_t, kHeaderSize> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

float ReadF32(std::span<const std::uint8_t, kHeaderSize> b, std::size_t at) {
    // The raw bits are reinterpreted, not converted, so NaN and infinity patterns arrive
    // unchanged.
    return std::bit_cast<float>(ReadU32(b, at));
}

// A text field with no NUL is bounded by its own 80 bytes rather than running on.
std::string ReadText(std::span<const std::uint8_t, kHeaderSize> b, std::size_t at) {
    const auto* first = b.data() + at;
    const auto* last = first + kTextFieldSize;
    // Without a NUL, find returns `last` and all 80 bytes become the text. Bytes after the first
    // NUL are ignored.
    const auto* nul = std::find(first, last, std::uint8_t{0});
    return std::string(reinterpret_cast<const char*>(first), static_cast<std::size_t>(nul - first));
}

void WriteU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v & 0xFFu);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void WriteF32(std::uint8_t* p, float value) {
    const auto v = std::bit_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void WriteText(std::uint8_t* p, const std::string& text) {
    // No terminator is written. A shorter text is followed by the zeros already in the buffer. An
    // 80-byte text fills the field completely, and anything longer is cut at 80 bytes.
    std::memcpy(p, text.data(), std::min(text.size(), kTextFieldSize));
}

}  // namespace

std::array<std::uint8_t, kHeaderSize> EncodeLogHeader(const LogHeader& header) {
    // Zero-initialised, so the uninterpreted ranges and the unused tails of the texts stay zero.
    std::array<std::uint8_t, kHeaderSize> b{};
    WriteText(b.data() + kTextAOffset, header.TextA);
    WriteText(b.data() + kTextBOffset, header.TextB);
    // The conversion keeps the two's-complement bits, so -1 is stored as 0xFFFF and decodes back
    // to -1.
    WriteU16(b.data() + kCurveCountOffset, static_cast<std::uint16_t>(header.CurveCount));
    for (std::size_t i = 0; i < static_cast<std::size_t>(kFrameCapacity); ++i) {
        std::memcpy(b.data() + kCurveNamesOffset + i * kNameSlotSize,
                    header.CurveNameSlots[i].data(), kNameSlotSize);
    }
    WriteF32(b.data() + kStartDepthOffset, header.StartDepth);
    WriteF32(b.data() + kEndDepthOffset, header.EndDepth);
    WriteF32(b.data() + kSampleIntervalOffset, header.SampleInterval);
    return b;
}

LogHeader DecodeLogHeader(std::span<const std::uint8_t, kHeaderSize> bytes) {
    LogHeader h;
    h.TextA = ReadText(bytes, kTextAOffset);
    h.TextB = ReadText(bytes, kTextBOffset);
    h.CurveCount = static_cast<std::int16_t>(ReadU16(bytes, kCurveCountOffset));
    for (std::size_t i = 0; i < static_cast<std::size_t>(kFrameCapacity); ++i) {
        std::memcpy(h.CurveNameSlots[i].data(),
                    bytes.data() + kCurveNamesOffset + i * kNameSlotSize, kNameSlotSize);
    }
    h.StartDepth = ReadF32(bytes, kStartDepthOffset);
    h.EndDepth = ReadF32(bytes, kEndDepthOffset);
    h.SampleInterval = ReadF32(bytes, kSampleIntervalOffset);
    return h;
}

int ListedCurveCount(const LogHeader& header) {
    // A count of -3 lists 0 curves, and a count of 100 lists 64.
    return std::clamp(static_cast<int>(header.CurveCount), 0, kFrameCapacity);
}

std::string CurveName(const LogHeader& header, int index) {
    // at() throws std::out_of_range for an index outside 0 to 63.
    const auto& slot = header.CurveNameSlots.at(static_cast<std::size_t>(index));
    const auto* nul = std::find(slot.begin(), slot.end(), std::uint8_t{0});
    return std::string(reinterpret_cast<const char*>(slot.data()),
                       static_cast<std::size_t>(nul - slot.begin()));
}

std::vector<std::string> CurveNames(const LogHeader& header) {
    std::vector<std::string> names;
    const int count = ListedCurveCount(header);
    names.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) names.push_back(CurveName(header, i));
    return names;
}

std::size_t FrameBytes(const LogHeader& header) {
    // Three listed curves give 12 bytes, and the most is 64 × 4 = 256.
    return static_cast<std::size_t>(ListedCurveCount(header)) * sizeof(float);
}

}  // namespace bw
