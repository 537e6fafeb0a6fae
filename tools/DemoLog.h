#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bw::demo {

/// What a synthetic log should look like. Frames come from exactly one of `frames`, `endDepth`
/// and `sizeBytes`; with none of them the log has kDefaultFrames frames.
struct DemoLogSpec {
    int curves = 8;  ///< 1 to 64
    float startDepth = 1000.0f;
    float interval = 0.125f;                 ///< positive
    std::optional<std::int64_t> frames;      ///< number of frames
    std::optional<float> endDepth;           ///< last depth wanted; frames stop at or before it
    std::optional<std::uint64_t> sizeBytes;  ///< file size wanted; rounded down to whole frames
    std::uint64_t seed = 1;
    std::string textA = "\xBA\xCF\xB3\xC9\xCA\xFD\xBE\xDD RUN 1";  // "合成数据 RUN 1"
    std::string textB = "BOREWISE DEMO WELL 1";
};

/// Frames written when the description names no size.
inline constexpr std::int64_t kDefaultFrames = 2000;

/// The layout a description resolves to: how many frames and the depths in the header.
struct DemoLogLayout {
    std::int64_t frames = 0;
    float startDepth = 0.0f;
    float endDepth = 0.0f;  ///< depth of the last frame, accumulated in 32-bit steps
};

/// Checks `spec` and works out its layout. Throws bw::Error naming the bad value.
DemoLogLayout ResolveLayout(const DemoLogSpec& spec);

/// The curve names of a log with `count` curves, as raw bytes (some are GB2312), slot order.
std::vector<std::string> DemoCurveNames(int count);

/// The 512 header bytes of a log with `spec`'s texts and names and `layout`'s depths.
std::vector<std::uint8_t> DemoHeaderBytes(const DemoLogSpec& spec, const DemoLogLayout& layout);

/// Produces the frames of a synthetic well, one after another: beds of shale, sand, limestone and
/// coal with plausible log responses, smoothed across bed boundaries and with a little noise.
/// The same seed always gives the same values.
class DemoFrameSource {
  public:
    /// Prepares a well for `curves` curves from `seed`.
    DemoFrameSource(int curves, std::uint64_t seed);
    /// Writes the next frame's `curves` values into `out`.
    void Next(float* out);

  private:
    struct Bed {
        int lithology = 0;
        double gr = 0, caliper = 0, rt = 0, den = 0, ac = 0, sp = 0, nphi = 0, pe = 0;
    };
    double Uniform();           // [0, 1)
    double Noise(double size);  // triangular in (-size, size)
    void StartBed();

    int curves_;
    std::uint64_t state_;
    Bed target_;
    Bed now_;
    std::int64_t bedLeft_ = 0;
    double spBaseline_ = 0;
    std::vector<double> walk_;
    bool first_ = true;
};

/// The whole log file for `spec`, in memory. For big logs use WriteDemoLog.
std::vector<std::uint8_t> MakeDemoLog(const DemoLogSpec& spec);

/// Writes the log for `spec` to `path`, frame block by frame block. Throws bw::Error on failure.
DemoLogLayout WriteDemoLog(const DemoLogSpec& spec, const std::string& path);

}  // namespace bw::demo
