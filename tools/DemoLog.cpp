/*
 * Builds synthetic well-log files. ResolveLayout checks a description and fixes the frame count
 * and depths, DemoHeaderBytes encodes the header from that layout, and DemoFrameSource yields
 * samples from a seeded generator that walks through beds of randomly chosen rock types. Generate
 * puts the header first, then each frame as little-endian 32-bit floats, and hands the bytes out
 * in blocks. MakeDemoLog keeps the bytes in memory, while WriteDemoLog streams them to a file
 * after resolving the layout. The header's end depth is the last frame's depth, because both are
 * found by stepping the depth the same way.
 */
#include "DemoLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "DisplayText.h"
#include "Error.h"
#include "LogHeader.h"

namespace bw::demo {
namespace {

std::string Num(float v) {
    return DisplayText(v, '.');
}

// The next frame depth exactly as a conversion pass forms it: the sum in extended precision,
// rounded to 32 bits. Generating the same grid keeps the log's frames and header in agreement.
float StepDepth(float depth, float interval) {
    return static_cast<float>(static_cast<long double>(interval) + static_cast<long double>(depth));
}

// Turns a stalled step into an error instead of an endless loop. At depth 16777216, which is 2^24,
// adding 1.0 gives 16777217; that is not representable and rounds back to 16777216, so next equals
// depth and the call throws. The negated comparison also throws when next is NaN.
float Advance(float depth, float interval) {
    const float next = StepDepth(depth, interval);
    if (!(next > depth)) {
        throw Error("demo log: an interval of " + Num(interval) +
                    " no longer advances the depth at " + Num(depth) + "; use a larger interval");
    }
    return next;
}

// Writes the least significant byte first whatever the host's byte order, so the file is the same
// on every machine.
void PutLE32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void AppendFrame(std::vector<std::uint8_t>& out, const float* frame, int curves) {
    for (int i = 0; i < curves; ++i) {
        std::uint8_t le[4];
        // bit_cast keeps the float's exact bit pattern, so samples go to the file without any
        // numeric conversion.
        PutLE32(le, std::bit_cast<std::uint32_t>(frame[i]));
        out.insert(out.end(), le, le + 4);
    }
}

// Curve names in slot order; the GB2312 ones are written as bytes so the file is the same
// whatever encoding an editor assumes for this source.
constexpr const char* kNames[] = {
    "GR",                // natural gamma ray, API
    "CALI",              // caliper, inches
    "RT",                // deep resistivity, ohm.m
    "DEN",               // bulk density, g/cm3
    "AC",                // compressional slowness, us/ft
    "SP",                // spontaneous potential, mV
    "\xD6\xD0\xD7\xD3",  // "中子": neutron porosity, %
    "\xBE\xAE\xBE\xB6",  // "井径": second caliper arm, inches
    "\xB5\xE7\xD7\xE8",  // "电阻": shallow resistivity, ohm.m
    "PE",                // photoelectric factor, b/e
    "RXO",               // flushed-zone resistivity, ohm.m
    "\xC9\xF9\xB2\xA8",  // "声波": shear slowness, us/ft
};
// Slots past this count get generated names instead.
constexpr int kNamedKinds = static_cast<int>(sizeof(kNames) / sizeof(kNames[0]));

enum Lithology { kShale, kWaterSand, kOilSand, kLimestone, kCoal };

// Typical responses per lithology: mean and spread of each bed's level.
struct Response {
    // Pairs of mean and spread, one pair per response. The caliper pair is an offset added to
    // kBitSize, not an absolute diameter.
    double gr, grS, cal, calS, rt, rtS, den, denS, ac, acS, sp, spS, nphi, nphiS, pe, peS;
};
constexpr Response kResponses[] = {
    {110, 15, 1.0, 0.6, 2.5, 1.0, 2.45, 0.07, 100, 8, 0, 3, 36, 5, 3.2, 0.3},    // shale
    {40, 10, -0.15, 0.1, 1.2, 0.5, 2.25, 0.06, 88, 5, -55, 8, 22, 3, 1.9, 0.1},  // water sand
    {38, 10, -0.15, 0.1, 60, 35, 2.22, 0.06, 90, 5, -45, 8, 18, 3, 1.9, 0.1},    // oil sand
    {18, 5, 0.05, 0.05, 250, 150, 2.66, 0.04, 52, 3, -15, 5, 6, 3, 5.0, 0.2},    // limestone
    {30, 8, 0.6, 0.4, 400, 200, 1.45, 0.1, 125, 8, -5, 3, 50, 5, 0.3, 0.1},      // coal
};

constexpr double kBitSize = 8.5;    // inches
constexpr double kSmoothing = 0.3;  // share of the way to a bed's level covered per frame

}  // namespace

// Slots beyond the named kinds get "C" plus their index: a count of 14 gives the twelve names,
// then "C12" and "C13". A count of zero or less yields an empty list.
std::vector<std::string> DemoCurveNames(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back(i < kNamedKinds ? std::string(kNames[i]) : "C" + std::to_string(i));
    }
    return names;
}

// Every check runs before anything is computed, so a bad description fails with a message naming
// the offending value. A frame count, an end depth and a size are alternatives; with none given,
// kDefaultFrames applies.
DemoLogLayout ResolveLayout(const DemoLogSpec& spec) {
    if (spec.curves < 1 || spec.curves > kFrameCapacity) {
        throw Error("demo log: curve count is " + std::to_string(spec.curves) + ", need 1 to " +
                    std::to_string(kFrameCapacity));
    }
    if (!std::isfinite(spec.interval) || !(spec.interval > 0.0f)) {
        throw Error("demo log: interval is " + Num(spec.interval) + ", need a positive number");
    }
    if (!std::isfinite(spec.startDepth)) {
        throw Error("demo log: start depth is " + Num(spec.startDepth) + ", need a finite number");
    }
    // Counting the optional fields that are set lets one test reject any two or more of them.
    const int given = int{spec.frames.has_value()} + int{spec.endDepth.has_value()} +
                      int{spec.sizeBytes.has_value()};
    if (given > 1) {
        throw Error("demo log: give at most one of a frame count, an end depth and a size");
    }
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(spec.curves) * 4u;
    DemoLogLayout layout;
    layout.startDepth = spec.startDepth;
    if (spec.endDepth) {
        if (!std::isfinite(*spec.endDepth) || *spec.endDepth < spec.startDepth) {
            throw Error("demo log: end depth is " + Num(*spec.endDepth) +
                        ", need a number at or after the start depth " + Num(spec.startDepth));
        }
        // The first frame sits at the start depth, and frames are counted while the next step
        // stays at or before the end depth, so the end is rounded down to the grid. Start 100,
        // interval 0.5 and end 101.2 give depths 100, 100.5 and 101: three frames, with 101 as the
        // layout's end depth.
        layout.frames = 1;
        float depth = spec.startDepth;
        for (;;) {
            const float next = Advance(depth, spec.interval);
            if (next > *spec.endDepth) break;
            depth = next;
            ++layout.frames;
        }
        layout.endDepth = depth;
        return layout;
    }
    if (spec.sizeBytes) {
        // Checking first keeps the unsigned subtraction below from wrapping around.
        if (*spec.sizeBytes < kHeaderSize + frameBytes) {
            throw Error("demo log: size is " + std::to_string(*spec.sizeBytes) +
                        " bytes, need at least " + std::to_string(kHeaderSize + frameBytes) +
                        " for the header and one frame");
        }
        // The division rounds down, so leftover bytes too few for a whole frame go unused: with
        // two curves a frame takes 8 bytes, and a size 20 bytes beyond the header gives two
        // frames.
        layout.frames = static_cast<std::int64_t>((*spec.sizeBytes - kHeaderSize) / frameBytes);
    } else {
        layout.frames = spec.frames.value_or(kDefaultFrames);
        if (layout.frames < 1) {
            throw Error("demo log: frame count is " + std::to_string(layout.frames) +
                        ", need at least 1");
        }
    }
    float depth = spec.startDepth;
    // The last frame lies frames - 1 steps past the start, each step rounded as Advance does, so a
    // single frame ends where it starts.
    for (std::int64_t i = 1; i < layout.frames; ++i) depth = Advance(depth, spec.interval);
    layout.endDepth = depth;
    return layout;
}

std::vector<std::uint8_t> DemoHeaderBytes(const DemoLogSpec& spec, const DemoLogLayout& layout) {
    LogHeader h;
    h.TextA = spec.textA;
    h.TextB = spec.textB;
    h.CurveCount = static_cast<std::int16_t>(spec.curves);
    const auto names = DemoCurveNames(spec.curves);
    // Names longer than a slot are cut to kNameSlotSize bytes, and curves beyond the header's
    // slots get no name there.
    for (std::size_t i = 0; i < names.size() && i < h.CurveNameSlots.size(); ++i) {
        std::memcpy(h.CurveNameSlots[i].data(), names[i].data(),
                    std::min(names[i].size(), kNameSlotSize));
    }
    h.StartDepth = layout.startDepth;
    h.EndDepth = layout.endDepth;
    h.SampleInterval = spec.interval;
    const auto bytes = EncodeLogHeader(h);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// The walk holds one value per curve, each starting at 100, but only slots past the twelve
// modelled curves use it; std::max keeps the size from going negative.
DemoFrameSource::DemoFrameSource(int curves, std::uint64_t seed)
    : curves_(curves), state_(seed), walk_(static_cast<std::size_t>(std::max(curves, 0)), 100.0) {}

double DemoFrameSource::Uniform() {
    // splitmix64: tiny, fast, and the same sequence on every platform.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits, scaled by 2^-53, give a double in [0, 1).
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

double DemoFrameSource::Noise(double size) {
    // The sum of two uniform draws has a triangular spread, so the noise lies in [-size, size) and
    // clusters near zero.
    return (Uniform() + Uniform() - 1.0) * size;
}

void DemoFrameSource::StartBed() {
    // Rock types come from cumulative thresholds: shale 45 %, water sand 20 %, oil sand 12 %,
    // limestone 18 % and coal 5 % of beds.
    const double pick = Uniform();
    const int lith = pick < 0.45   ? kShale
                     : pick < 0.65 ? kWaterSand
                     : pick < 0.77 ? kOilSand
                     : pick < 0.95 ? kLimestone
                                   : kCoal;
    const Response& r = kResponses[lith];
    auto level = [&](double mean, double spread) { return mean + Noise(spread); };
    target_.lithology = lith;
    // Floors hold each level at or above a minimum: gamma 5, resistivity 0.2, neutron 0 and PE
    // 0.1, with the caliper no more than 0.4 under the bit size.
    target_.gr = std::max(5.0, level(r.gr, r.grS));
    target_.caliper = kBitSize + std::max(-0.4, level(r.cal, r.calS));
    target_.rt = std::max(0.2, level(r.rt, r.rtS));
    target_.den = level(r.den, r.denS);
    target_.ac = level(r.ac, r.acS);
    target_.sp = level(r.sp, r.spS);
    target_.nphi = std::max(0.0, level(r.nphi, r.nphiS));
    target_.pe = std::max(0.1, level(r.pe, r.peS));
    // Coal seams are thin; other beds run from about one to twelve metres at 0.125 m.
    bedLeft_ = lith == kCoal ? 4 + static_cast<std::int64_t>(Uniform() * 12)
                             : 8 + static_cast<std::int64_t>(Uniform() * 88);
}

void DemoFrameSource::Next(float* out) {
    // A new bed is drawn whenever the current one has no frames left.
    if (bedLeft_ <= 0) StartBed();
    --bedLeft_;
    // The first frame takes the bed's levels at once, so the log does not begin with a ramp from
    // whatever now_ held.
    if (first_) {
        now_ = target_;
        first_ = false;
    }
    // Each frame covers 30 % of the remaining gap, so bed boundaries blur over a few frames: a
    // gamma of 110 heading for 40 reads 110 + 0.3 × (40 - 110) = 89 after one frame.
    auto approach = [](double& v, double target) { v += kSmoothing * (target - v); };
    approach(now_.gr, target_.gr);
    approach(now_.caliper, target_.caliper);
    approach(now_.rt, target_.rt);
    approach(now_.den, target_.den);
    approach(now_.ac, target_.ac);
    approach(now_.sp, target_.sp);
    approach(now_.nphi, target_.nphi);
    approach(now_.pe, target_.pe);
    // The SP baseline drifts as a random walk that ignores bed changes.
    spBaseline_ += Noise(0.05);

    const bool oil = target_.lithology == kOilSand;
    const bool water = target_.lithology == kWaterSand;
    for (int i = 0; i < curves_; ++i) {
        double v = 0;
        // Slots 0 to 11 follow the order of kNames, and several slots derive from shared levels:
        // the second caliper reads 0.05 above the first, and the shallow and flushed-zone
        // resistivities scale deep resistivity by factors that depend on oil or water sand.
        switch (i) {
            case 0:
                v = now_.gr + Noise(4.0);
                break;
            case 1:
                v = now_.caliper + Noise(0.03);
                break;
            case 2:
                v = now_.rt * (1.0 + Noise(0.05));
                break;
            case 3:
                v = now_.den + Noise(0.015);
                break;
            case 4:
                v = now_.ac + Noise(1.0);
                break;
            case 5:
                v = now_.sp + spBaseline_ + Noise(0.5);
                break;
            case 6:
                v = std::max(0.0, now_.nphi + Noise(1.0));
                break;
            case 7:
                v = now_.caliper + 0.05 + Noise(0.04);
                break;
            case 8:
                v = now_.rt * (oil ? 0.4 : 0.9) * (1.0 + Noise(0.05));
                break;
            case 9:
                v = now_.pe + Noise(0.05);
                break;
            case 10:
                v = (water ? 3.0 * now_.rt + 2.0 : 0.7 * now_.rt) * (1.0 + Noise(0.05));
                break;
            case 11:
                v = now_.ac * 1.8 + Noise(2.0);
                break;
            // Extra curves follow a random walk pulled back 1 % of the way to 100 each frame, so
            // they wander without drifting off.
            default: {
                auto& w = walk_[static_cast<std::size_t>(i)];
                w += Noise(1.0) + 0.01 * (100.0 - w);
                v = w;
            }
        }
        // out must hold curves_ values; Generate's buffer of kFrameCapacity is large enough
        // because ResolveLayout caps the curve count.
        out[i] = static_cast<float>(v);
    }
}

namespace {

// Produces the log's bytes in order, handing them to `flush` in blocks of about `blockBytes`.
template <typename Flush>
void Generate(const DemoLogSpec& spec, const DemoLogLayout& layout, std::size_t blockBytes,
              Flush&& flush) {
    // The block starts with the header, so the first flush carries it ahead of the frames.
    std::vector<std::uint8_t> block = DemoHeaderBytes(spec, layout);
    DemoFrameSource source(spec.curves, spec.seed);
    float frame[kFrameCapacity];
    for (std::int64_t f = 0; f < layout.frames; ++f) {
        source.Next(frame);
        AppendFrame(block, frame, spec.curves);
        // Flushing once the block reaches blockBytes keeps memory bounded at about one block,
        // exceeded by less than one frame or by the header.
        if (block.size() >= blockBytes) {
            flush(block);
            block.clear();
        }
    }
    // The final flush always happens, even with an empty block right after an exact flush, so
    // every flush callback must accept an empty block.
    flush(block);
}

void WriteAll(int fd, const std::uint8_t* data, std::size_t size, const std::string& path) {
    while (size > 0) {
        // write may accept fewer bytes than asked, so the loop advances by what was written, and a
        // call interrupted by a signal is retried.
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Error(QuotePath(path) + ": cannot write the demo log: " + SystemReason(errno));
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

}  // namespace

std::vector<std::uint8_t> MakeDemoLog(const DemoLogSpec& spec) {
    std::vector<std::uint8_t> bytes;
    // A limit of SIZE_MAX is never reached, so the whole log forms one block, and the swap takes
    // that block over without copying.
    Generate(spec, ResolveLayout(spec), SIZE_MAX,
             [&](std::vector<std::uint8_t>& block) { bytes.swap(block); });
    return bytes;
}

DemoLogLayout WriteDemoLog(const DemoLogSpec& spec, const std::string& path) {
    // A description that cannot be made must not cost the user an existing file.
    const DemoLogLayout layout = ResolveLayout(spec);
    // O_TRUNC empties an existing file; mode 0644 applies only when the file is created and is
    // reduced by the umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw Error(QuotePath(path) + ": cannot create the demo log: " + SystemReason(errno));
    }
    try {
        Generate(spec, layout, std::size_t{1} << 20, [&](std::vector<std::uint8_t>& block) {
            WriteAll(fd, block.data(), block.size(), path);
        });
    } catch (...) {
        ::close(fd);
        // The descriptor is closed before the error goes on; the partly written file is left in
        // place.
        throw;
    }
    // A failing close is reported as an error too, rather than ignored.
    if (::close(fd) != 0) {
        throw Error(QuotePath(path) + ": cannot finish the demo log: " + SystemReason(errno));
    }
    // Returning the layout tells the caller the frame count and end depth actually written.
    return layout;
}

}  // namespace bw::demo
