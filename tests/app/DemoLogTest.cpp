/*
 * Checks the synthetic log generator. ResolveLayout turns a DemoLogSpec into a frame count and an
 * end depth or throws Error, MakeDemoLog builds the whole file in memory, and WriteDemoLog writes
 * the same bytes to a file. The bytes are read back with DecodeLogHeader on the first kHeaderSize
 * bytes, and samples are read as 4-byte little-endian floats stored frame by frame after the
 * header. The output depends only on the spec, including its seed, and the committed example must
 * equal the default output.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DemoLog.h"
#include "Error.h"
#include "LogBuilder.h"
#include "LogHeader.h"
#include "TextCodec.h"

namespace bw::demo {
namespace {

LogHeader HeaderOf(const std::vector<std::uint8_t>& bytes) {
    return DecodeLogHeader(std::span<const std::uint8_t, kHeaderSize>(bytes.data(), kHeaderSize));
}

// The sample at (frame, curve) starts at kHeaderSize + (frame * curves + curve) * 4; for example,
// frame 2, curve 1 of 8 curves sits 68 bytes past the header.
float Sample(const std::vector<std::uint8_t>& bytes, int curves, std::int64_t frame, int curve) {
    std::uint32_t bits = 0;
    const auto at = kHeaderSize + static_cast<std::size_t>(frame * curves + curve) * 4;
    // Assembles the bytes lowest first, so the float is read as little-endian on any host.
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<std::uint32_t>(bytes[at + static_cast<std::size_t>(i)]) << (8 * i);
    return std::bit_cast<float>(bits);
}

TEST(DemoLog, LayoutFollowsTheSpec) {
    struct Case {
        const char* what;
        DemoLogSpec spec;
        std::int64_t frames;
        float endDepth;
    };
    // Starts from the default spec and applies one change, so each case lists only what differs.
    auto with = [](auto change) {
        DemoLogSpec s;
        change(s);
        return s;
    };
    // Worked numbers, from a start of 1000 and an interval of 0.125: the 2000 default frames end
    // at 1000 + 1999 × 0.125 = 1249.875; an end of 1010 gives 10 / 0.125 + 1 = 81 frames, and
    // 1010.05 rounds down to the same 81; a size of header plus 351 bytes holds 10 whole 32-byte
    // frames, ending at 1001.125.
    const Case cases[] = {
        {"defaults", DemoLogSpec{}, 2000, 1249.875f},
        {"frames", with([](DemoLogSpec& s) {
             s.startDepth = 200.0f;
             s.interval = 0.5f;
             s.frames = 5;
         }),
         5, 202.0f},
        {"end on the grid", with([](DemoLogSpec& s) { s.endDepth = 1010.0f; }), 81, 1010.0f},
        {"end between frames", with([](DemoLogSpec& s) { s.endDepth = 1010.05f; }), 81, 1010.0f},
        {"size rounded down to frames",
         with([](DemoLogSpec& s) { s.sizeBytes = kHeaderSize + 32 * 10 + 31; }), 10, 1001.125f},
        // Depths accumulate in 32-bit steps as a conversion pass forms them.
        {"accumulated interval", with([](DemoLogSpec& s) {
             // Adding 0.1f a thousand times in float ends at 1099.9755859375, not 1100, and the
             // layout must report that same value.
             s.interval = 0.1f;
             s.frames = 1001;
         }),
         1001, 1099.9755859375f},
    };
    for (const auto& c : cases) {
        const DemoLogLayout layout = ResolveLayout(c.spec);
        EXPECT_EQ(layout.frames, c.frames) << c.what;
        EXPECT_EQ(layout.endDepth, c.endDepth) << c.what;
    }
}

TEST(DemoLog, BadSpecsAreRefused) {
    struct Case {
        std::function<void(DemoLogSpec&)> change;
        const char* error;
    };
    const Case cases[] = {
        {[](DemoLogSpec& s) { s.curves = 0; }, "demo log: curve count is 0, need 1 to 64"},
        {[](DemoLogSpec& s) { s.curves = 65; }, "demo log: curve count is 65, need 1 to 64"},
        {[](DemoLogSpec& s) { s.interval = 0.0f; },
         "demo log: interval is 0, need a positive number"},
        {[](DemoLogSpec& s) { s.interval = -1.0f; },
         "demo log: interval is -1, need a positive number"},
        {[](DemoLogSpec& s) {
             // Frame count, end depth and size are alternatives, and giving two is refused. The
             // size minimum of 544 in a later case is the 512-byte header plus one 32-byte frame
             // of the default curves.
             s.frames = 3;
             s.sizeBytes = 4096;
         },
         "demo log: give at most one of a frame count, an end depth and a size"},
        {[](DemoLogSpec& s) { s.frames = 0; }, "demo log: frame count is 0, need at least 1"},
        {[](DemoLogSpec& s) { s.endDepth = 999.0f; },
         "demo log: end depth is 999, need a number at or after the start depth 1000"},
        {[](DemoLogSpec& s) { s.sizeBytes = 543; },
         "demo log: size is 543 bytes, need at least 544 for the header and one frame"},
        {[](DemoLogSpec& s) {
             // Near 1e8, neighbouring floats are 8 apart, so adding 0.125 leaves the depth
             // unchanged and the layout is refused.
             s.startDepth = 1.0e8f;
             s.frames = 2;
         },
         "demo log: an interval of 0.125 no longer advances the depth at 1E+8; use a larger "
         "interval"},
    };
    for (const auto& c : cases) {
        DemoLogSpec spec;
        c.change(spec);
        try {
            ResolveLayout(spec);
            ADD_FAILURE() << "no error; expected " << c.error;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST(DemoLog, HeaderHoldsTextsNamesAndDepths) {
    DemoLogSpec spec;
    spec.curves = 13;
    spec.frames = 7;
    const auto bytes = MakeDemoLog(spec);
    // The file is exactly the header plus frames × curves × 4 bytes: 7 × 13 × 4 = 364 bytes after
    // the header.
    EXPECT_EQ(bytes.size(), kHeaderSize + 7u * 13u * 4u);
    const LogHeader h = HeaderOf(bytes);
    EXPECT_EQ(h.TextB, "BOREWISE DEMO WELL 1");
    // TextA holds encoded bytes that read as this text only after DecodeForDisplay, while TextB
    // compares directly.
    EXPECT_EQ(DecodeForDisplay(h.TextA), "合成数据 RUN 1");
    EXPECT_EQ(h.CurveCount, 13);
    EXPECT_EQ(CurveNames(h), DemoCurveNames(13));
    EXPECT_EQ(h.StartDepth, 1000.0f);
    // The header's end depth is the last frame's depth: 1000 + 6 × 0.125.
    EXPECT_EQ(h.EndDepth, 1000.75f);
    EXPECT_EQ(h.SampleInterval, 0.125f);

    std::vector<std::string> shown;
    for (const auto& name : CurveNames(h)) shown.push_back(DecodeForDisplay(name));
    // Past the named curves, a slot gets a generic name from its index, such as C12 for the
    // thirteenth.
    EXPECT_EQ(shown, (std::vector<std::string>{"GR", "CALI", "RT", "DEN", "AC", "SP", "中子",
                                               "井径", "电阻", "PE", "RXO", "声波", "C12"}));
}

TEST(DemoLog, SameSeedSameBytesOtherSeedOtherValues) {
    DemoLogSpec spec;
    spec.frames = 300;
    const auto one = MakeDemoLog(spec);
    EXPECT_EQ(MakeDemoLog(spec), one);
    spec.seed = 2;
    const auto two = MakeDemoLog(spec);
    // A different seed keeps the header bytes identical and changes only the samples.
    EXPECT_TRUE(std::equal(one.begin(), one.begin() + kHeaderSize, two.begin()));
    EXPECT_NE(one, two);
}

TEST(DemoLog, ValuesArePlausibleForEachCurve) {
    DemoLogSpec spec;
    spec.curves = 14;
    // A long log gives each curve many values to test against its range.
    spec.frames = 20000;
    const auto bytes = MakeDemoLog(spec);
    struct Range {
        int curve;
        float low;
        float high;
    };
    const Range ranges[] = {
        {0, 0.0f, 250.0f},     // GR, API
        {1, 7.5f, 12.0f},      // CALI, inches
        {2, 0.05f, 2000.0f},   // RT, ohm.m
        {3, 1.0f, 3.0f},       // DEN, g/cm3
        {4, 40.0f, 160.0f},    // AC, us/ft
        {5, -150.0f, 60.0f},   // SP, mV
        {6, 0.0f, 75.0f},      // neutron, %
        {7, 7.5f, 12.5f},      // second caliper
        {8, 0.02f, 2000.0f},   // shallow resistivity
        {9, 0.0f, 6.0f},       // PE
        {10, 0.02f, 2000.0f},  // RXO
        {11, 70.0f, 300.0f},   // shear
        {12, 0.0f, 200.0f},    // generic
    };
    for (const auto& r : ranges) {
        float low = INFINITY, high = -INFINITY;
        for (std::int64_t f = 0; f < 20000; ++f) {
            // Every value must be finite before it is counted toward the range.
            const float v = Sample(bytes, spec.curves, f, r.curve);
            ASSERT_TRUE(std::isfinite(v));
            low = std::min(low, v);
            high = std::max(high, v);
        }
        EXPECT_GE(low, r.low) << "curve " << r.curve;
        EXPECT_LE(high, r.high) << "curve " << r.curve;
        EXPECT_GT(high - low, 0.0f) << "curve " << r.curve;  // it varies, it is a log
    }
}

TEST(DemoLog, WritingToAFileGivesTheSameBytes) {
    test::TempDir dir;
    DemoLogSpec spec;
    spec.curves = 64;
    spec.frames = 5000;  // more than one write block
    const DemoLogLayout layout = WriteDemoLog(spec, dir.file("big.ZH"));
    EXPECT_EQ(layout.frames, 5000);
    // The file written in blocks must match the in-memory build byte for byte.
    EXPECT_EQ(test::ReadFile(dir.file("big.ZH")), MakeDemoLog(spec));
}

TEST(DemoLog, TheCommittedExampleIsTheDefaultDemoLog) {
    // The source folder comes from the environment, and the test fails at once when it is not set.
    const char* root = std::getenv("BOREWISE_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const auto committed = test::ReadFile(std::string(root) + "/examples/demo.ZH");
    EXPECT_LT(committed.size(), 100u * 1024u);
    // Any change to the default spec or to how values are made fails this test until
    // examples/demo.ZH is written again from the new default output.
    EXPECT_EQ(committed, MakeDemoLog(DemoLogSpec{}));
}

}  // namespace
}  // namespace bw::demo
