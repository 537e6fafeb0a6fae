// A log of more than 4 GiB, made up on the fly by a byte source that stores nothing: byte
// positions, frame counts and the rows far into the log must come out as for a small log, with
// no count or offset wrapping at 32 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

#include "ConvertTestHelpers.h"
#include "LogBuilder.h"
#include "LogReader.h"

namespace bw {
namespace {

// 18000001 frames of 64 curves every 1.0 from -9000000 to 9000000: every depth is a whole
// number a float holds exactly, and the frames take 4608000256 bytes after the header.
constexpr int kCurves = 64;
constexpr std::uint64_t kFrames = 18'000'001;
constexpr std::uint64_t kFrameBytes = kCurves * 4;
constexpr std::uint64_t kTotal = 512 + kFrames * kFrameBytes;
static_assert(kTotal > (std::uint64_t{1} << 32));

test::LogSpec HugeSpec() {
    test::LogSpec spec{.textA = "RUN",
                       .textB = "HUGE",
                       .curveCount = kCurves,
                       .startDepth = -9'000'000.0f,
                       .endDepth = 9'000'000.0f,
                       .sampleInterval = 1.0f};
    for (int c = 0; c < kCurves; ++c) spec.names.push_back("C" + std::to_string(c));
    return spec;
}

// Frame k holds k's low 16 bits in curve 0, the rest in curve 1, and its curve index in every
// other curve, so that any frame can be told from its values.
class HugeSource final : public ByteSource {
  public:
    HugeSource() {
        const auto h = test::EncodeHeader(HugeSpec());
        std::memcpy(header_.data(), h.data(), h.size());
        for (int c = 0; c < kCurves; ++c)
            frame_[static_cast<std::size_t>(c)] = static_cast<float>(c);
    }
    std::size_t Read(void* buffer, std::size_t size) override {
        // A few bytes short of what was asked, so that frames straddle the reads.
        if (size > 7) size -= 7;
        auto* out = static_cast<std::uint8_t*>(buffer);
        std::size_t done = 0;
        while (done < size && position_ < kTotal) {
            std::size_t n;
            if (position_ < 512) {
                n = std::min<std::uint64_t>(size - done, 512 - position_);
                std::memcpy(out + done, header_.data() + position_, n);
            } else {
                const std::uint64_t k = (position_ - 512) / kFrameBytes;
                const std::uint64_t at = (position_ - 512) % kFrameBytes;
                frame_[0] = static_cast<float>(k & 0xFFFF);
                frame_[1] = static_cast<float>(k >> 16);
                n = std::min<std::uint64_t>(size - done, kFrameBytes - at);
                std::memcpy(out + done, reinterpret_cast<const std::uint8_t*>(frame_.data()) + at,
                            n);
            }
            done += n;
            position_ += n;
        }
        return done;
    }
    std::uint64_t SizeHint() const override { return kTotal; }

  private:
    std::array<std::uint8_t, 512> header_{};
    std::array<float, kCurves> frame_{};
    std::uint64_t position_ = 0;
};

TEST(HugeLog, RowsFarPastFourGibibytesComeFromTheRightFrames) {
    static_assert(std::endian::native == std::endian::little, "the source writes native floats");
    OpenedLog log;
    log.path = "huge.LOG";
    log.reader = std::make_unique<LogReader>(std::make_unique<HugeSource>());
    log.header = ReadLogHeader(*log.reader, log.path);

    // One row every million frames; with the interval 1.0 each lands exactly on a frame.
    ConversionSettings settings = ReadConversionSettings(
        "-9000000", "9000000", "1000000", UnitMode::Decimetre, log.header.StartDepth,
        log.header.EndDepth, log.header.SampleInterval);
    settings.Selected = {true, true, false, true};
    test::RowRecorder rows;
    std::vector<int> percents;
    const PassResult pass =
        ResampleFrames(settings, log, rows, [&](int p) { percents.push_back(p); });

    EXPECT_EQ(pass.frames, kFrames);
    EXPECT_FALSE(pass.dataEndedAt.has_value());
    EXPECT_EQ(log.reader->Position(), kTotal);
    std::vector<test::RecordedRow> expected;
    for (std::uint64_t j = 0; j <= 18; ++j) {
        const std::uint64_t k = j * 1'000'000;
        expected.push_back({-9'000'000.0f + static_cast<float>(k),
                            {static_cast<float>(k & 0xFFFF), static_cast<float>(k >> 16), 3.0f}});
    }
    test::ExpectRows(rows.rows, expected);
    ASSERT_EQ(percents.size(), 101u);
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
}

}  // namespace
}  // namespace bw
