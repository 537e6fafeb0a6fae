#include "ExactGrid.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <utility>

#include "Error.h"
#include "FloatEnvironment.h"
#include "Percent.h"

namespace bw {
namespace {

// Depths are held to 17 digits, so that sums and differences of two of them stay far inside
// 64 bits.
constexpr std::int64_t kMaxUnits = 100'000'000'000'000'000;
constexpr int kMaxDigits = 18;

constexpr std::int64_t kPowersOf10[kMaxDigits + 1] = {1,
                                                      10,
                                                      100,
                                                      1'000,
                                                      10'000,
                                                      100'000,
                                                      1'000'000,
                                                      10'000'000,
                                                      100'000'000,
                                                      1'000'000'000,
                                                      10'000'000'000,
                                                      100'000'000'000,
                                                      1'000'000'000'000,
                                                      10'000'000'000'000,
                                                      100'000'000'000'000,
                                                      1'000'000'000'000'000,
                                                      10'000'000'000'000'000,
                                                      100'000'000'000'000'000,
                                                      1'000'000'000'000'000'000};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads "[sign]digits[.digits][e[sign]digits]" exactly; nothing when it is not that or needs
// more digits than 64 bits hold.
std::optional<Decimal> ReadDecimal(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t end = n;
    while (end > i && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // The zeros that end a fraction add no digits: 0.1000000000000000000000 is 0.1.
    std::size_t mantissaEnd = i;
    while (mantissaEnd < end && (IsDigit(text[mantissaEnd]) || text[mantissaEnd] == '.')) {
        ++mantissaEnd;
    }
    std::size_t digitsEnd = mantissaEnd;
    if (text.substr(i, mantissaEnd - i).find('.') != std::string_view::npos) {
        while (digitsEnd > i && text[digitsEnd - 1] == '0') --digitsEnd;
    }
    std::int64_t units = 0;
    int digits = 0;
    int decimals = 0;
    bool any = false;
    bool fraction = false;
    for (; i < mantissaEnd; ++i) {
        const char c = text[i];
        if (c == '.') {
            if (fraction) return std::nullopt;
            fraction = true;
            continue;
        }
        any = true;
        if (i >= digitsEnd) continue;
        if (fraction) ++decimals;
        // Leading zeros take no room.
        if (units == 0 && c == '0') continue;
        if (++digits > kMaxDigits) return std::nullopt;
        units = units * 10 + (c - '0');
    }
    if (!any) return std::nullopt;
    long exponent = 0;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < end && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        if (i == end) return std::nullopt;
        for (; i < end && IsDigit(text[i]); ++i) {
            exponent = std::min(exponent * 10 + (text[i] - '0'), 100000L);
        }
        if (negativeExponent) exponent = -exponent;
    }
    if (i != end) return std::nullopt;
    long places = decimals - exponent;
    if (units == 0) return Decimal{};
    // A positive exponent beyond the fraction's digits scales the units up.
    while (places < 0) {
        if (units > std::numeric_limits<std::int64_t>::max() / 10) return std::nullopt;
        units *= 10;
        ++places;
    }
    Decimal d{negative ? -units : units, 0};
    // Trailing zeros first, so that 1.50000 fits wherever 1.5 does.
    while (places > 0 && d.units % 10 == 0) {
        d.units /= 10;
        --places;
    }
    if (places > kMaxDigits) return std::nullopt;
    d.decimals = static_cast<int>(places);
    return d;
}

// `d` in units of 10^-scale, or nothing when that needs more than 17 digits.
std::optional<std::int64_t> Scaled(Decimal d, int scale) {
    if (scale < d.decimals || scale - d.decimals > kMaxDigits) return std::nullopt;
    const std::int64_t factor = kPowersOf10[scale - d.decimals];
    const std::int64_t magnitude = d.units < 0 ? -d.units : d.units;
    if (magnitude > kMaxUnits / factor) return std::nullopt;
    return d.units * factor;
}

// `units` × 10^-decimals written with exactly `decimals` decimals.
char* WriteUnits(char* out, std::int64_t units, int decimals) {
    if (units < 0) *out++ = '-';
    const std::uint64_t magnitude =
        units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    // Every digit at once and the point set among them: a LAS file writes this for each row,
    // and splitting the number first costs two divisions by a power of ten not known here.
    char digits[24];
    const auto length =
        static_cast<int>(std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
    const int whole = length - decimals;
    if (whole <= 0) {
        *out++ = '0';
        *out++ = '.';
        for (int k = length; k < decimals; ++k) *out++ = '0';
        std::memcpy(out, digits, static_cast<std::size_t>(length));
        return out + length;
    }
    std::memcpy(out, digits, static_cast<std::size_t>(whole));
    out += whole;
    if (decimals == 0) return out;
    *out++ = '.';
    std::memcpy(out, digits + whole, static_cast<std::size_t>(decimals));
    return out + decimals;
}

std::string UnitsText(std::int64_t units, int decimals) {
    char text[kMaxGridDepthChars];
    return std::string(text, WriteUnits(text, units, decimals));
}

// Decimals `units` × 10^-scale needs: 2500.500 needs 1.
int DecimalsNeeded(std::int64_t units, int scale) {
    while (scale > 0 && units % 10 == 0) {
        units /= 10;
        --scale;
    }
    return scale;
}

// The float nearest a decimal depth, for messages and reports.
float NearestFloat(std::int64_t units, int decimals) {
    const std::string text = UnitsText(units, decimals);
    float value = 0.0f;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

Decimal ParseDecimal(std::string_view text) {
    const std::optional<Decimal> d = ReadDecimal(text);
    if (!d) {
        throw Error("'" + std::string(text) + "' is not a decimal number of at most " +
                    std::to_string(kMaxDigits) + " digits");
    }
    return *d;
}

Decimal ShortestDecimal(float value) {
    return ParseDecimal(ShortestText(value));
}

bool StepDivides(Decimal step, Decimal interval) {
    const int scale = std::max(step.decimals, interval.decimals);
    const std::optional<std::int64_t> s = Scaled(step, scale);
    const std::optional<std::int64_t> i = Scaled(interval, scale);
    return s && i && *s > 0 && *i % *s == 0;
}

std::int64_t ExactGrid::PointUnits(std::uint64_t i) const {
    return start + static_cast<std::int64_t>(i) * step;
}

double ExactGrid::PointDepth(std::uint64_t i) const {
    const std::int64_t units = PointUnits(i);
    // Both numbers are exact doubles, so one division rounds the quotient correctly.
    constexpr std::int64_t kExactInDouble = std::int64_t{1} << 53;
    if (units < kExactInDouble && units > -kExactInDouble) {
        return static_cast<double>(units) / static_cast<double>(kPowersOf10[scale]);
    }
    const std::string text = UnitsText(units, scale);
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string ExactGrid::PointText(std::uint64_t i) const {
    char text[kMaxGridDepthChars];
    return std::string(text, FormatPoint(text, i));
}

std::string ExactGrid::StepText() const {
    return UnitsText(step / kPowersOf10[scale - textDecimals], textDecimals);
}

char* ExactGrid::FormatPoint(char* out, std::uint64_t i) const {
    return WriteUnits(out, PointUnits(i) / kPowersOf10[scale - textDecimals], textDecimals);
}

ExactGrid MakeExportGrid(const GridChoice& choice, const LogHeader& header,
                         const std::string& logPath, std::string_view what,
                         std::vector<SettingAdjustment>* adjustments) {
    using Field = SettingAdjustment::Field;
    using Reason = SettingAdjustment::Reason;
    const std::string where = QuotePath(logPath) + ": " + std::string(what) + ": ";
    auto parse = [&](const std::string& text, const char* name) {
        const std::optional<Decimal> d = ReadDecimal(text);
        if (!d) {
            throw Error(where + "the " + name + " '" + text +
                        "' is not a decimal number of at most " + std::to_string(kMaxDigits) +
                        " digits");
        }
        return *d;
    };
    auto shortest = [&](float value, const char* name) { return parse(ShortestText(value), name); };

    ExactGrid grid;
    // Metric mode on a log sampled every 1.0 reads it as decimetres written in metres.
    grid.depthFactor = choice.mode == UnitMode::Metric && header.SampleInterval == 1.0f ? 10 : 1;
    const int shift = grid.depthFactor == 10 ? 1 : 0;
    auto output = [shift](Decimal d) { return Decimal{d.units, d.decimals + shift}; };

    const Decimal logStart = output(shortest(header.StartDepth, "log's start depth"));
    const Decimal logEnd = output(shortest(header.EndDepth, "log's end depth"));
    const Decimal logInterval = output(shortest(header.SampleInterval, "log's interval"));
    const Decimal start = choice.start ? output(parse(*choice.start, "start")) : logStart;
    const Decimal end = choice.end ? output(parse(*choice.end, "end")) : logEnd;
    const Decimal step = choice.step ? parse(*choice.step, "step") : logInterval;
    if (step.units <= 0) {
        throw Error(where + "the step '" + *choice.step +
                    "' is not above zero; need a positive step");
    }

    for (const Decimal& d : {logStart, logEnd, logInterval, start, end, step}) {
        grid.scale = std::max(grid.scale, d.decimals);
    }
    auto scaled = [&](Decimal d) {
        const std::optional<std::int64_t> units = Scaled(d, grid.scale);
        if (!units) {
            throw Error(where + "the depths cannot be placed on an exact grid: " +
                        UnitsText(d.units, d.decimals) + " with " + std::to_string(grid.scale) +
                        " decimals needs more than 17 digits");
        }
        return *units;
    };
    grid.logStart = scaled(logStart);
    const std::int64_t headerEnd = scaled(logEnd);
    grid.logInterval = scaled(logInterval);
    grid.start = scaled(start);
    grid.end = scaled(end);
    grid.step = scaled(step);

    // The log's frames: those up to the frame nearest its end depth, or as many as the window's
    // pass reads by adding the interval in 32 bits, whichever is more. A writer that summed
    // the depths in floats ends a little off the exact grid, one way or the other; either way
    // every frame it wrote belongs to the log.
    std::uint64_t nearest = 0;
    if (headerEnd >= grid.logStart) {
        nearest = static_cast<std::uint64_t>((2 * (headerEnd - grid.logStart) + grid.logInterval) /
                                             (2 * grid.logInterval)) +
                  1;
    }
    std::uint64_t summed = 0;
    const long double interval = header.SampleInterval;
    for (float depth = header.StartDepth; depth <= header.EndDepth;) {
        ++summed;
        const auto next = static_cast<float>(interval + depth);
        if (next == depth) break;  // the sums stop advancing; the exact grid goes on
        depth = next;
    }
    grid.logFrames = std::max(nearest, summed);
    // The log's end is its last frame's exact depth.
    const std::int64_t logEndUnits =
        grid.logFrames == 0
            ? headerEnd
            : grid.logStart + static_cast<std::int64_t>(grid.logFrames - 1) * grid.logInterval;
    if (logEndUnits > kMaxUnits || logEndUnits < -kMaxUnits) {
        throw Error(where +
                    "the depths cannot be placed on an exact grid: the last frame lies at " +
                    UnitsText(logEndUnits, grid.scale) + ", beyond 17 digits");
    }

    if (!choice.end) grid.end = logEndUnits;

    // The window's rules, on exact values: the start is not before the log, the end not beyond
    // it, and an end not after the start becomes the log's end. Notes give file depths.
    const int fileScale = grid.scale - shift;
    auto note = [&](Field field, Reason reason, const std::optional<std::string>& typed,
                    std::int64_t used) {
        if (adjustments && typed) {
            const int decimals = DecimalsNeeded(used, fileScale);
            adjustments->push_back({field, reason, *typed,
                                    UnitsText(used / kPowersOf10[fileScale - decimals], decimals)});
        }
    };
    if (grid.start < grid.logStart) {
        grid.start = grid.logStart;
        note(Field::Start, Reason::BeforeLogStart, choice.start, grid.start);
    }
    if (grid.end > logEndUnits) {
        grid.end = logEndUnits;
        note(Field::End, Reason::BeyondLogEnd, choice.end, grid.end);
    }
    if (!(grid.start < grid.end)) {
        if (grid.end != logEndUnits) {
            note(Field::End, Reason::NotAfterStart, choice.end, logEndUnits);
        }
        grid.end = logEndUnits;
    }
    grid.textDecimals =
        std::max(DecimalsNeeded(grid.start, grid.scale), DecimalsNeeded(grid.step, grid.scale));
    if (grid.logFrames > 0 && grid.start <= grid.end) {
        const std::int64_t last = std::min(grid.end, logEndUnits);
        if (grid.start <= last) {
            grid.points = static_cast<std::uint64_t>((last - grid.start) / grid.step) + 1;
        }
    }
    return grid;
}

PassResult ResampleOnGrid(const ExactGrid& grid, const std::vector<int>& selected, OpenedLog& log,
                          RowSink& rows, const ProgressFn& progress) {
    const FloatEnvironment env;
    if (!log.IsOpen()) throw Error(QuotePath(log.path) + ": the log is not open");
    LogReader& reader = *log.reader;
    const std::size_t frameBytes = FrameBytes(log.header);
    const std::size_t count = selected.size();

    float frameA[kFrameCapacity] = {};
    float frameB[kFrameCapacity] = {};
    float* current = frameA;
    float* previous = frameB;
    float values[kFrameCapacity];

    const long double interval = static_cast<long double>(grid.logInterval);
    const long double width = static_cast<long double>(grid.end - grid.start);
    int lastPercent = 0;
    bool percentShown = false;

    // Every curve in its order (an export's default) needs no copy: a frame is its row.
    const bool wholeFrames = SelectsLeadingCurvesInOrder(selected);

    PassResult result;
    std::uint64_t point = 0;
    for (std::uint64_t k = 0; k < grid.logFrames && point < grid.points; ++k) {
        const std::int64_t depth = grid.logStart + static_cast<std::int64_t>(k) * grid.logInterval;
        if (reader.ReadFrame(current) < frameBytes) {
            // The warning names the frame in the log's own units.
            const int fileScale = grid.depthFactor == 10 ? grid.scale - 1 : grid.scale;
            result.dataEndedAt = NearestFloat(depth, fileScale);
            break;
        }
        ++result.frames;

        for (; point < grid.points; ++point) {
            const std::int64_t at = grid.PointUnits(point);
            if (at > depth) break;
            const float* row = values;
            if (at == depth || k == 0) {
                if (wholeFrames) {
                    row = current;
                } else {
                    for (std::size_t c = 0; c < count; ++c) values[c] = current[selected[c]];
                }
            } else {
                // The point's place between the two frames, exact up to one rounding.
                const long double weight =
                    static_cast<long double>(at - (depth - grid.logInterval)) / interval;
                for (std::size_t c = 0; c < count; ++c) {
                    const float before = previous[selected[c]];
                    const float after = current[selected[c]];
                    const long double p = before;
                    float value = static_cast<float>(p + (after - p) * weight);
                    // A NaN made here from infinities has no sign of its own; the processor's
                    // default one differs between machines.
                    if (std::isnan(value) && !std::isnan(before) && !std::isnan(after)) {
                        value = std::numeric_limits<float>::quiet_NaN();
                    }
                    values[c] = value;
                }
            }
            rows.GridRow(point, grid.PointDepth(point), std::span<const float>(row, count));
            ++result.rows;
        }

        const int percent =
            width == 0.0L
                ? 100
                : TruncatePercentAfter(
                      (static_cast<long double>(depth - grid.start) / width) * 100.0L, lastPercent);
        if (!percentShown || percent != lastPercent) {
            percentShown = true;
            lastPercent = percent;
            if (progress) progress(percent);
        }
        std::swap(current, previous);
    }
    return result;
}

}  // namespace bw
