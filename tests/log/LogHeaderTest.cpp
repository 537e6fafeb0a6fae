/*
 * Tests decoding and encoding of the 512-byte log header, and LogReader's frame reading. The
 * header tests place bytes at fixed offsets: two 80-byte text fields at 4 and 84, a signed
 * little-endian 16-bit curve count at 164, sixty-four 4-byte name slots from 168, and three floats
 * at 424, 428 and 432. The reader tests build a whole log with test::BuildLog, read the 512 header
 * bytes first, set the curve count, and then pull frames of count × 4 bytes each.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>

#include "LogBuilder.h"
#include "LogHeader.h"
#include "LogReader.h"

namespace bw {
namespace {

using test::LogSpec;

// A fixed-extent span can only be built from an array of the same size, so this wrapper compiles
// only while kHeaderSize is 512.
LogHeader Decode(const std::array<std::uint8_t, 512>& bytes) {
    return DecodeLogHeader(std::span<const std::uint8_t, kHeaderSize>(bytes));
}

TEST(LogHeader, DecodesEveryFieldAtItsOffset) {
    std::array<std::uint8_t, 512> b{};
    std::memcpy(&b[4], "RUN 2", 5);
    std::memcpy(&b[84], "DEMO WELL 3", 11);
    b[164] = 3;  // CurveCount, little-endian
    // Each slot is 4 bytes: "GR" padded with two NULs, then "CALI" filling its slot with no
    // terminator, then "RT".
    std::memcpy(&b[168], "GR\0\0CALIRT\0\0", 12);
    const float start = 1000.0f, end = 1010.0f, step = 0.125f;
    std::memcpy(&b[424], &start, 4);
    std::memcpy(&b[428], &end, 4);
    std::memcpy(&b[432], &step, 4);
    const LogHeader h = Decode(b);
    EXPECT_EQ(h.TextA, "RUN 2");
    EXPECT_EQ(h.TextB, "DEMO WELL 3");
    EXPECT_EQ(h.CurveCount, 3);
    EXPECT_EQ(CurveNames(h), (std::vector<std::string>{"GR", "CALI", "RT"}));
    EXPECT_EQ(h.StartDepth, 1000.0f);
    EXPECT_EQ(h.EndDepth, 1010.0f);
    EXPECT_EQ(h.SampleInterval, 0.125f);
    // FrameBytes is count × 4, here 3 × 4 = 12.
    EXPECT_EQ(FrameBytes(h), 12u);
}

TEST(LogHeader, EncodeIsTheInverseOfDecode) {
    LogHeader h;
    h.TextA = std::string(79, 'a');
    // High bytes and a negative count must come back from the round trip unchanged.
    h.TextB = "\xC9\xEE\xB6\xC8 B";
    h.CurveCount = -2;
    h.CurveNameSlots[0] = {'G', 'R', 0, 0};
    h.CurveNameSlots[63] = {'L', 'A', 'S', 'T'};
    h.StartDepth = -1.5f;
    h.EndDepth = 1.0e30f;
    h.SampleInterval = 0.1f;
    const auto bytes = EncodeLogHeader(h);
    // Equality means decoding reproduces every field, including the slots left empty.
    EXPECT_EQ(Decode(bytes), h);
    // -2 is 0xFFFE in 16 bits, so the low byte 0xFE sits at 164 and 0xFF at 165.
    EXPECT_EQ(bytes[165], 0xFF);  // -2 as little-endian 16 bits
    EXPECT_EQ(bytes[164], 0xFE);
}

TEST(LogHeader, CurveCountIsSignedLittleEndian16Bits) {
    struct Case {
        std::uint8_t lo, hi;
        std::int16_t count;
        int listed;
    };
    // ListedCurveCount limits the count to 0..64: 257 (0x0101) lists 64, and every negative count
    // in these cases lists none.
    for (const Case c : {Case{0x00, 0x00, 0, 0}, Case{0x40, 0x00, 64, 64}, Case{0x01, 0x01, 257, 64},
                         Case{0xFF, 0xFF, -1, 0}, Case{0x00, 0x80, -32768, 0}}) {
        std::array<std::uint8_t, 512> b{};
        b[164] = c.lo;
        b[165] = c.hi;
        b[166] = 0x7F;  // bytes 166-167 are not part of the count
        const LogHeader h = Decode(b);
        EXPECT_EQ(h.CurveCount, c.count);
        EXPECT_EQ(ListedCurveCount(h), c.listed);
    }
}

TEST(LogHeader, NameSlotsAreRawBytesUpToTheFirstNul) {
    struct Case {
        const char* slot;  // exactly 4 bytes
        std::string name;
    };
    // Only a NUL ends a name, so a leading NUL gives an empty name, while spaces, a newline and
    // high bytes are kept.
    const Case cases[] = {
        {"GR\0\0", "GR"},
        {"GR  ", "GR  "},  // trailing spaces belong to the name
        {"CALI", "CALI"},  // no terminator in the file
        {"\0ABC", ""},
        {"\xC9\xEE\xB6\xC8", "\xC9\xEE\xB6\xC8"},  // GB2312 bytes are kept as they are
        {"A\nB\0", "A\nB"},
    };
    for (const auto& c : cases) {
        std::array<std::uint8_t, 512> b{};
        b[164] = 1;
        std::memcpy(&b[168], c.slot, 4);
        EXPECT_EQ(CurveName(Decode(b), 0), c.name) << c.slot;
    }
}

TEST(LogHeader, SixtyFourCurvesUseEverySlotUpToOffset423) {
    LogSpec spec;
    spec.curveCount = 64;
    for (int i = 0; i < 64; ++i) spec.names.push_back("C" + std::to_string(i));
    auto bytes = test::EncodeHeader(spec);
    // Writing over bytes 420-423 checks that slot 63 is read from there; 64 curves give 64 × 4 =
    // 256 frame bytes.
    std::memcpy(&bytes[420], "LAST", 4);
    const LogHeader h = Decode(bytes);
    const auto names = CurveNames(h);
    ASSERT_EQ(names.size(), 64u);
    EXPECT_EQ(names[0], "C0");
    EXPECT_EQ(names[63], "LAST");
    EXPECT_EQ(FrameBytes(h), 256u);
}

TEST(LogHeader, TextWithoutNulIsBoundedAtEightyBytes) {
    std::array<std::uint8_t, 512> b{};
    std::memset(&b[4], 'A', 80);
    std::memset(&b[84], 'B', 80);
    // With no NUL in either field, each text stops at its own 80 bytes instead of running on into
    // TextB or the count.
    b[164] = 0x41;  // would run on into the count
    const LogHeader h = Decode(b);
    EXPECT_EQ(h.TextA, std::string(80, 'A'));
    EXPECT_EQ(h.TextB, std::string(80, 'B'));
}

TEST(LogHeader, BytesNotInterpretedHaveNoEffect) {
    LogSpec spec{.textA = "A", .textB = "B", .curveCount = 2, .names = {"GR", "SP"},
                 .startDepth = 1.0f, .endDepth = 2.0f, .sampleInterval = 0.5f};
    const auto clean = test::EncodeHeader(spec);
    auto junk = clean;
    // Bytes 0-3, 166-167, the slots after the two listed names, and 436-511 change without
    // altering any decoded value that is compared.
    for (std::size_t i : {0u, 1u, 2u, 3u, 166u, 167u}) junk[i] = 0xA5;
    for (std::size_t i = 168 + 8; i < 424; ++i) junk[i] = static_cast<std::uint8_t>(i);  // unused slots
    for (std::size_t i = 436; i < 512; ++i) junk[i] = 0xEE;
    LogHeader a = Decode(clean), b = Decode(junk);
    EXPECT_EQ(CurveNames(a), CurveNames(b));
    EXPECT_EQ(a.TextA, b.TextA);
    EXPECT_EQ(a.CurveCount, b.CurveCount);
    EXPECT_EQ(a.StartDepth, b.StartDepth);
    EXPECT_EQ(a.SampleInterval, b.SampleInterval);
}

TEST(LogReader, ReadsFramesInOrderFromOffset512) {
    LogSpec spec{.curveCount = 3, .names = {"A", "B", "C"}, .startDepth = 0, .endDepth = 1,
                 .sampleInterval = 1, .frames = {{1, 2, 3}, {4, 5, 6}}};
    // The header is read first so that frames start at 512, and Position counts consumed bytes:
    // after one 12-byte frame it is 512 + 12 = 524.
    LogReader reader(std::make_unique<MemorySource>(test::BuildLog(spec)));
    std::uint8_t header[512];
    ASSERT_EQ(reader.ReadHeaderBytes(header), 512u);
    reader.SetCurveCount(3);
    float frame[64] = {};
    EXPECT_EQ(reader.ReadFrame(frame), 12u);
    EXPECT_EQ(frame[2], 3.0f);
    EXPECT_EQ(reader.Position(), 524u);
    EXPECT_EQ(reader.ReadFrame(frame), 12u);
    EXPECT_EQ(frame[0], 4.0f);
    // Once the last whole frame is read, ReadFrame returns 0.
    EXPECT_EQ(reader.ReadFrame(frame), 0u);
}

TEST(LogReader, PartialFrameReportsTheBytesThatArrived) {
    LogSpec spec{.curveCount = 2, .frames = {{1, 2}}};
    auto bytes = test::BuildLog(spec);
    // After the full frame, one float and a stray byte remain, so the second read returns 4 + 1 =
    // 5 bytes.
    test::AppendFloats(bytes, {7});
    bytes.push_back(0x01);  // a stray byte, not a whole sample
    LogReader reader(std::make_unique<MemorySource>(bytes));
    std::uint8_t header[512];
    reader.ReadHeaderBytes(header);
    reader.SetCurveCount(2);
    float frame[64] = {};
    EXPECT_EQ(reader.ReadFrame(frame), 8u);
    EXPECT_EQ(reader.ReadFrame(frame), 5u);
    EXPECT_EQ(frame[0], 7.0f);
    EXPECT_EQ(frame[1], 2.0f);  // the sample that did not arrive is left alone
}

TEST(LogReader, FramesLargerThanTheBufferBoundaryStayIntact) {
    // 64 curves and enough frames to cross the 1 MiB read buffer several times.
    LogSpec spec{.curveCount = 64};
    const int frames = 10000;
    for (int f = 0; f < frames; ++f) {
        std::vector<float> v(64);
        for (int c = 0; c < 64; ++c) v[static_cast<std::size_t>(c)] = static_cast<float>(f * 64 + c);
        spec.frames.push_back(v);
    }
    LogReader reader(std::make_unique<MemorySource>(test::BuildLog(spec)));
    std::uint8_t header[512];
    reader.ReadHeaderBytes(header);
    reader.SetCurveCount(64);
    float frame[64];
    for (int f = 0; f < frames; ++f) {
        ASSERT_EQ(reader.ReadFrame(frame), 256u);
        // The first and last samples encode the frame index, so a frame split or shifted at a
        // buffer refill fails here; 10000 × 256 bytes is about 2.4 MiB.
        ASSERT_EQ(frame[0], static_cast<float>(f * 64));
        ASSERT_EQ(frame[63], static_cast<float>(f * 64 + 63));
    }
}

}  // namespace
}  // namespace bw
