#include "PlotModel.h"

#include <algorithm>
#include <cmath>

#include "Error.h"

namespace bw::plot {
namespace {

// Scales are chosen from at most this many values per curve; a percentile of an even sample
// of that size is within a hair of the exact one, and the memory stays small for any log.
constexpr std::size_t kSampleCapacity = 1 << 16;

// Off-scale values are drawn just past the track's edge, where the clip cuts them off, so a
// line leaving the scale still points the way it went.
constexpr double kOffScaleLeft = -0.01;
constexpr double kOffScaleRight = 1.01;

// Frames between two questions to the stop callback: often enough for a window to stay
// responsive, rarely enough to cost nothing.
constexpr std::uint64_t kStopCheckFrames = 1 << 16;

// Page geometry in pixels: room for three lines of title, a line of name and scale per curve
// of a track, and depth numbers of up to eight characters.
constexpr double kTitleHeight = 64.0;
constexpr double kTrackHeaderPadding = 8.0;
constexpr double kDepthTrackWidth = 64.0;
constexpr double kBottomMargin = 4.0;

double NiceStep(double span) {
    const double raw = span / 10.0;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double mantissa = raw / power;
    const double nice = mantissa <= 1.0   ? 1.0
                        : mantissa <= 2.0 ? 2.0
                        : mantissa <= 5.0 ? 5.0
                                          : 10.0;
    return nice * power;
}

std::vector<float> Present(std::span<const float> values, bool positiveOnly) {
    std::vector<float> out;
    out.reserve(values.size());
    for (const float v : values) {
        if (IsMissing(v)) continue;
        if (positiveOnly && !(v > 0.0f)) continue;
        out.push_back(v);
    }
    return out;
}

Scale FittedScale(ScaleKind kind, std::span<const float> sample) {
    const bool logarithmic = kind == ScaleKind::Logarithmic;
    std::vector<float> values = Present(sample, logarithmic);
    const double low = Percentile(values, 0.01);
    const double high = Percentile(values, 0.99);
    if (std::isnan(low)) {
        return logarithmic ? Scale{ScaleKind::Logarithmic, 0.2, 2000.0} : Scale{};
    }
    if (logarithmic) {
        const double left = std::pow(10.0, std::floor(std::log10(low)));
        double right = std::pow(10.0, std::ceil(std::log10(high)));
        if (!(right > left)) right = left * 10.0;
        return {ScaleKind::Logarithmic, left, right};
    }
    if (low == high) {
        // A curve of one value is drawn as a straight line down the middle of its track.
        const double half = low == 0.0 ? 1.0 : std::fabs(low) * 0.5;
        return {ScaleKind::Linear, low - half, low + half};
    }
    const double step = NiceStep(high - low);
    return {ScaleKind::Linear, std::floor(low / step) * step, std::ceil(high / step) * step};
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

std::optional<PlotFormat> ParsePlotFormat(std::string_view name) {
    const std::string lower = Lower(name);
    if (lower == "pdf") return PlotFormat::Pdf;
    if (lower == "png") return PlotFormat::Png;
    if (lower == "svg") return PlotFormat::Svg;
    return std::nullopt;
}

std::optional<PlotFormat> PlotFormatForPath(std::string_view path) {
    const auto slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return ParsePlotFormat(name.substr(dot + 1));
}

std::string_view PlotExtension(PlotFormat format) {
    switch (format) {
        case PlotFormat::Png:
            return ".png";
        case PlotFormat::Svg:
            return ".svg";
        case PlotFormat::Pdf:
            break;
    }
    return ".pdf";
}

bool IsMissing(float value) {
    return !std::isfinite(value) || value == kNullValue;
}

double Scale::Position(double value) const {
    if (kind == ScaleKind::Logarithmic) {
        if (!(value > 0.0)) return -std::numeric_limits<double>::infinity();
        const double l = std::log10(left);
        return (std::log10(value) - l) / (std::log10(right) - l);
    }
    return (value - left) / (right - left);
}

double Percentile(std::vector<float>& values, double share) {
    const auto end =
        std::remove_if(values.begin(), values.end(), [](float v) { return !std::isfinite(v); });
    values.erase(end, values.end());
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    const double rank = std::ceil(std::clamp(share, 0.0, 1.0) * static_cast<double>(values.size()));
    const std::size_t index = rank < 1.0 ? 0 : static_cast<std::size_t>(rank) - 1;
    const auto nth = values.begin() + static_cast<std::ptrdiff_t>(index);
    std::nth_element(values.begin(), nth, values.end());
    return *nth;
}

Scale ChooseScale(std::string_view rawName, std::span<const float> sample) {
    const CurveTerm* usual = FindUsualCurve(rawName);
    if (usual == nullptr || usual->scale->kind == ScaleKind::Relative) {
        return FittedScale(ScaleKind::Linear, sample);
    }
    const Scale customary{usual->scale->kind, usual->scale->left, usual->scale->right};
    // A curve recorded in other units (slowness in us/m, porosity as a fraction) would sit
    // outside its customary scale as a line along the edge; it gets a scale of its own then.
    std::vector<float> values = Present(sample, false);
    const double median = Percentile(values, 0.5);
    if (std::isnan(median)) return customary;
    const double across = customary.Position(median);
    if (across >= 0.0 && across <= 1.0) return customary;
    return FittedScale(usual->scale->kind, sample);
}

DepthGrid ChooseDepthGrid(double top, double bottom, double pixels) {
    const double span = std::fabs(bottom - top);
    if (!(span > 0.0) || !(pixels > 0.0) || !std::isfinite(span)) return {};
    const double pixelsPerUnit = pixels / span;
    const double unit = std::pow(10.0, std::ceil(std::log10(4.0 / pixelsPerUnit)));
    DepthGrid grid{unit, 5.0 * unit, 10.0 * unit, 10.0 * unit};
    if (grid.major * pixelsPerUnit < 30.0) grid.label = 5.0 * grid.major;
    return grid;
}

Decimator::Decimator(double top, double bottom, int rows, std::vector<int> curves)
    : top_(top),
      scale_(static_cast<double>(rows) / (bottom - top)),
      rowCount_(rows),
      curves_(std::move(curves)),
      rows_(curves_.size(), std::vector<Bucket>(static_cast<std::size_t>(rows))),
      open_(curves_.size()),
      samples_(curves_.size()),
      gapPending_(curves_.size(), 1) {}

void Decimator::Add(double depth, const float* frame) {
    const double at = (depth - top_) * scale_;
    if (!(at >= 0.0) || at > static_cast<double>(rowCount_)) return;
    const int row = std::min(static_cast<int>(at), rowCount_ - 1);
    const std::size_t curves = curves_.size();
    if (frames_ % stride_ == 0) {
        for (std::size_t k = 0; k < curves; ++k) samples_[k].push_back(frame[curves_[k]]);
        if (!samples_.empty() && samples_[0].size() >= kSampleCapacity) {
            // Keep every other value and take every other frame from now on: the sample stays
            // even over the whole depth range without knowing the frame count in advance.
            for (auto& s : samples_) {
                for (std::size_t i = 0; 2 * i < s.size(); ++i) s[i] = s[2 * i];
                s.resize((s.size() + 1) / 2);
            }
            stride_ *= 2;
        }
    }
    ++frames_;
    if (row != openRow_) {
        Flush();
        openRow_ = row;
    }
    // The row being filled is kept apart, in one small array, so that each value touches
    // memory that is already in the cache.
    for (std::size_t k = 0; k < curves; ++k) {
        const float v = frame[curves_[k]];
        Bucket& b = open_[k];
        if (IsMissing(v)) {
            gapPending_[k] = 1;
            continue;
        }
        if (!b.filled) {
            b.filled = true;
            b.first = v;
            b.breakBefore = gapPending_[k] != 0;
        }
        b.last = v;
        b.min = std::min(b.min, v);
        b.max = std::max(b.max, v);
        gapPending_[k] = 0;
    }
}

void Decimator::Flush() const {
    if (openRow_ < 0) return;
    for (std::size_t k = 0; k < open_.size(); ++k) {
        Bucket& open = open_[k];
        if (!open.filled) continue;
        Bucket& b = rows_[k][static_cast<std::size_t>(openRow_)];
        if (!b.filled) {
            b = open;
        } else {
            // Frames came back to a row they had left (depths out of order): the row keeps
            // the extremes of both visits.
            b.min = std::min(b.min, open.min);
            b.max = std::max(b.max, open.max);
            b.last = open.last;
        }
        open = Bucket{};
    }
}

const std::vector<Bucket>& Decimator::Rows(std::size_t k) const {
    Flush();
    return rows_[k];
}

std::vector<std::vector<TracePoint>> TraceCurve(const std::vector<Bucket>& rows,
                                                const Scale& scale) {
    std::vector<std::vector<TracePoint>> lines;
    std::vector<TracePoint> line;
    auto across = [&](float v) {
        const double p = scale.Position(v);
        if (std::isnan(p)) return kOffScaleLeft;
        return std::clamp(p, kOffScaleLeft, kOffScaleRight);
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Bucket& b = rows[i];
        if (!b.filled) continue;
        if (b.breakBefore && !line.empty()) {
            lines.push_back(std::move(line));
            line.clear();
        }
        const int row = static_cast<int>(i);
        for (const float v : {b.first, b.min, b.max, b.last}) {
            const TracePoint p{across(v), row};
            if (line.empty() || !(line.back() == p)) line.push_back(p);
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

PlotData ReadPlotData(LogReader& reader, const LogHeader& header, const std::string& path,
                      double top, double bottom, const std::vector<int>& curves, int rows,
                      std::vector<std::vector<int>> tracks, const std::function<bool()>& stop) {
    const int listed = ListedCurveCount(header);
    for (const int c : curves) {
        if (c < 0 || c >= listed) {
            throw Error(QuotePath(path) + ": plot: curve index " + std::to_string(c) +
                        " is not among the log's " + std::to_string(listed) + " curves");
        }
    }
    if (tracks.empty()) tracks = OneTrackPerCurve(curves.size());
    for (const auto& track : tracks) {
        for (const int k : track) {
            if (k < 0 || static_cast<std::size_t>(k) >= curves.size()) {
                throw Error("plot: a track lists curve " + std::to_string(k) + ", but " +
                            std::to_string(curves.size()) + " curves are plotted");
            }
        }
    }
    if (rows < 1) throw Error("plot: " + std::to_string(rows) + " pixel rows, need 1 or more");
    if (!std::isfinite(top) || !std::isfinite(bottom)) {
        throw Error(QuotePath(path) + ": plot: the depth range is not a finite number");
    }
    if (bottom < top) std::swap(top, bottom);
    // A window of one depth still gets a plot: one interval tall, the frame at its top.
    if (!(bottom > top))
        bottom = top + (header.SampleInterval > 0.0f ? header.SampleInterval : 1.0);

    PlotData data;
    data.path = path;
    data.header = header;
    data.top = top;
    data.bottom = bottom;
    data.rows = rows;

    Decimator decimator(top, bottom, rows, curves);
    const std::size_t frameBytes = FrameBytes(header);
    std::vector<float> frame(static_cast<std::size_t>(std::max(listed, 1)));
    const long double interval = header.SampleInterval;
    float depth = header.StartDepth;
    std::uint64_t read = 0;
    while (depth <= header.EndDepth && depth <= bottom && frameBytes > 0) {
        if (reader.ReadFrame(frame.data()) < frameBytes) break;
        decimator.Add(depth, frame.data());
        if (++read % kStopCheckFrames == 0 && stop && stop()) break;
        const float next = static_cast<float>(interval + depth);
        if (!(next > depth)) break;
        depth = next;
    }

    data.frames = decimator.Frames();
    for (std::size_t k = 0; k < curves.size(); ++k) {
        PlotCurve curve;
        curve.index = curves[k];
        curve.rawName = CurveName(header, curves[k]);
        curve.scale = ChooseScale(curve.rawName, decimator.Sample(k));
        curve.rows = decimator.Rows(k);
        data.curves.push_back(std::move(curve));
    }
    data.tracks = std::move(tracks);
    return data;
}

std::vector<std::vector<int>> OneTrackPerCurve(std::size_t curveCount) {
    std::vector<std::vector<int>> tracks;
    for (std::size_t k = 0; k < curveCount; ++k) tracks.push_back({static_cast<int>(k)});
    return tracks;
}

PageLayout LayoutPage(const std::vector<std::vector<int>>& tracks, double width, double height,
                      bool withTitle) {
    PageLayout page;
    const double titleHeight = withTitle ? kTitleHeight : 0.0;
    page.title = {0.0, 0.0, width, titleHeight};
    std::size_t deepest = 1;
    for (const auto& track : tracks) deepest = std::max(deepest, track.size());
    const double headerHeight =
        kTrackHeaderPadding + kCurveHeaderHeight * static_cast<double>(deepest);
    const double tracksTop = titleHeight + headerHeight;
    const double tracksHeight = std::max(1.0, height - tracksTop - kBottomMargin);
    page.depthHeader = {0.0, titleHeight, kDepthTrackWidth, headerHeight};
    page.depthTrack = {0.0, tracksTop, kDepthTrackWidth, tracksHeight};
    const double left = kDepthTrackWidth;
    const double each =
        tracks.empty() ? 0.0 : std::max(1.0, (width - left) / static_cast<double>(tracks.size()));
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        const double x = left + each * static_cast<double>(t);
        page.trackHeaders.push_back({x, titleHeight, each, headerHeight});
        page.tracks.push_back({x, tracksTop, each, tracksHeight});
    }
    page.rows = std::max(1, static_cast<int>(std::floor(tracksHeight)));
    return page;
}

}  // namespace bw::plot
