#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bw {

/// Size of the fixed header at the start of every log file.
inline constexpr std::size_t kHeaderSize = 512;
/// Number of curve-name slots in the header, and so the most curves a frame can hold.
inline constexpr int kFrameCapacity = 64;
/// Bytes in one curve-name slot.
inline constexpr std::size_t kNameSlotSize = 4;
/// Bytes in each of the two header texts.
inline constexpr std::size_t kTextFieldSize = 80;

/// The decoded 512-byte header of a log file. Texts and names are raw bytes, never converted.
struct LogHeader {
    std::string TextA;            ///< second title line of the table
    std::string TextB;            ///< first title line of the table
    std::int16_t CurveCount = 0;  ///< samples per frame; 0 or below means no curves
    /// All 64 name slots as stored; only the first CurveCount are meaningful.
    std::array<std::array<std::uint8_t, kNameSlotSize>, kFrameCapacity> CurveNameSlots{};
    float StartDepth = 0.0f;
    float EndDepth = 0.0f;
    float SampleInterval = 0.0f;

    bool operator==(const LogHeader&) const = default;
};

/// Decodes the header from exactly 512 bytes. Pure: no validation beyond the layout.
LogHeader DecodeLogHeader(std::span<const std::uint8_t, kHeaderSize> bytes);

/// Encodes `header` into its 512 bytes: the inverse of DecodeLogHeader for texts of at most
/// 79 bytes without NUL. Bytes the format does not interpret are zero. Used by the demo log
/// generator and by tests; the converter itself never writes a log.
std::array<std::uint8_t, kHeaderSize> EncodeLogHeader(const LogHeader& header);

/// Number of curves the header lists: CurveCount, or 0 when it is negative.
int ListedCurveCount(const LogHeader& header);

/// The name of curve `index`: the slot's bytes up to the first NUL, 0 to 4 bytes.
std::string CurveName(const LogHeader& header, int index);

/// The names of all listed curves in slot order.
std::vector<std::string> CurveNames(const LogHeader& header);

/// Bytes in one frame of this log.
std::size_t FrameBytes(const LogHeader& header);

/// The depth of the frame after the one at `depth`: the sum with the interval carried in long
/// double and rounded to float, as the frames are stepped through. Frame depths are never
/// multiplied out, so that every reader of the log sees the same rounding.
inline float NextFrameDepth(float depth, float sampleInterval) {
    return static_cast<float>(static_cast<long double>(sampleInterval) + depth);
}

}  // namespace bw
