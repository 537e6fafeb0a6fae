#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "LogHeader.h"
#include "LogReader.h"
#include "CurveTerms.h"

namespace bw::plot {

/// The value logs write where a sample is missing; drawn as a gap like NaN.
inline constexpr float kNullValue = -999.25f;

/// Pixels of a track's header for each curve it holds: its name, a line in its colour and the
/// values at both ends of its scale.
inline constexpr double kCurveHeaderHeight = 30.0;

/// The kinds of file a plot is written as.
enum class PlotFormat { Pdf, Png, Svg };

/// The format a plot file's name asks for by its extension (.pdf, .png, .svg, any case).
std::optional<PlotFormat> PlotFormatForPath(std::string_view path);

/// The format named `name` (pdf, png or svg).
std::optional<PlotFormat> ParsePlotFormat(std::string_view name);

/// The extension of `format`, with its dot.
std::string_view PlotExtension(PlotFormat format);

/// True for a sample that has no value to draw: NaN, an infinity or the NULL value.
bool IsMissing(float value);

/// Where the values of one curve sit across its track.
struct Scale {
    ScaleKind kind = ScaleKind::Linear;  ///< Linear or Logarithmic; never Relative
    double left = 0.0;                   ///< value at the left edge
    double right = 1.0;                  ///< value at the right edge; below `left` when reversed

    /// The share of the track's width from its left edge to `value`: 0 at `left`, 1 at `right`,
    /// outside 0..1 for values off the scale. A value a logarithmic scale has no place for (zero
    /// or below) lies at minus infinity, off the left edge.
    double Position(double value) const;
    bool operator==(const Scale&) const = default;
};

/// The value below which `share` (0 to 1) of the finite `values` lie, by nearest rank.
/// Reorders `values`; NaN when none is finite.
double Percentile(std::vector<float>& values, double share);

/// The scale of the curve named `rawName` whose values are sampled in `sample`: the customary
/// scale of a usual curve, unless most of its values lie off that scale; otherwise the range
/// from the 1st to the 99th percentile (so that one spike does not flatten the curve), rounded
/// outwards, by decades on a logarithmic scale. A curve of one value is centred.
Scale ChooseScale(std::string_view rawName, std::span<const float> sample);

/// The values of one curve over one pixel row of depth.
struct Bucket {
    float min = std::numeric_limits<float>::infinity();
    float max = -std::numeric_limits<float>::infinity();
    float first = 0.0f;        ///< the first value in depth order
    float last = 0.0f;         ///< the last value in depth order
    bool filled = false;       ///< at least one value fell in the row
    bool breakBefore = false;  ///< a gap (or the start of the curve) comes before `first`
    bool operator==(const Bucket&) const = default;
};

/// Gridline spacing for a depth track, in depth units.
struct DepthGrid {
    double minor = 1.0;   ///< thin lines
    double medium = 5.0;  ///< stronger lines
    double major = 10.0;  ///< strongest lines
    double label = 10.0;  ///< depth numbers
    bool operator==(const DepthGrid&) const = default;
};

/// Lines every 1, 5 and 10 units, scaled by powers of ten so that the thin lines of a range of
/// `top` to `bottom` drawn over `pixels` stay at least 4 pixels apart; numbers every major line,
/// or every fifth when majors are closer than 30 pixels.
DepthGrid ChooseDepthGrid(double top, double bottom, double pixels);

/// Collects frames into the min and max of every curve per pixel row, keeping the extremes of
/// each row so that no spike is lost however many frames share a row, plus a thinned sample of
/// values from which scales are chosen.
class Decimator {
  public:
    /// Rows of equal depth from `top` to `bottom` (top < bottom, rows >= 1) for the curves with
    /// the indexes `curves` in a frame.
    Decimator(double top, double bottom, int rows, std::vector<int> curves);

    /// Adds the frame at `depth`; frames outside top..bottom are left out.
    void Add(double depth, const float* frame);

    /// The rows of the k-th curve asked for.
    const std::vector<Bucket>& Rows(std::size_t k) const;
    /// The sampled values of the k-th curve asked for.
    const std::vector<float>& Sample(std::size_t k) const { return samples_[k]; }
    /// Frames added inside the depth range.
    std::uint64_t Frames() const { return frames_; }

  private:
    // Moves the row being filled into the rows.
    void Flush() const;

    double top_;
    double scale_;
    int rowCount_;
    std::vector<int> curves_;
    mutable std::vector<std::vector<Bucket>> rows_;
    mutable std::vector<Bucket> open_;  ///< the row being filled, one bucket per curve
    int openRow_ = -1;
    std::vector<std::vector<float>> samples_;
    std::vector<char> gapPending_;
    std::uint64_t frames_ = 0;
    std::uint64_t stride_ = 1;
};

/// A point of a drawn curve: across the track (0 left edge, 1 right edge, clamped just outside
/// for values off the scale) and the pixel row it lies in.
struct TracePoint {
    double across = 0.0;
    int row = 0;
    bool operator==(const TracePoint&) const = default;
};

/// The lines that draw `rows` on `scale`: each run of values without a gap is one polyline,
/// through every row's first, min, max and last value, so a row's whole range is drawn.
std::vector<std::vector<TracePoint>> TraceCurve(const std::vector<Bucket>& rows,
                                                const Scale& scale);

/// One curve ready to draw.
struct PlotCurve {
    int index = 0;        ///< in the log's frames
    std::string rawName;  ///< as in the header
    Scale scale;
    std::vector<Bucket> rows;
};

/// Everything a plot shows, without pixels.
struct PlotData {
    std::string path;                      ///< the log's file
    LogHeader header;                      ///< the log's header
    double top = 0.0;                      ///< depth at the top edge, file units
    double bottom = 1.0;                   ///< depth at the bottom edge, file units
    int rows = 1;                          ///< pixel rows between them
    std::uint64_t frames = 0;              ///< frames drawn
    std::vector<PlotCurve> curves;         ///< in the order asked for
    std::vector<std::vector<int>> tracks;  ///< indexes into `curves`, one list per track
};

/// Reads the frames of a log from `reader` (at the first frame, past the header) down to
/// `bottom` and decimates `curves` over `rows` pixel rows from `top` to `bottom`. Frame depths
/// advance from the header's start depth by its interval as the conversion counts them.
/// `tracks` groups the curves (indexes into `curves`); empty gives each curve a track.
/// Stops early, with what it has, when the log ends or `stop` returns true.
PlotData ReadPlotData(LogReader& reader, const LogHeader& header, const std::string& path,
                      double top, double bottom, const std::vector<int>& curves, int rows,
                      std::vector<std::vector<int>> tracks = {},
                      const std::function<bool()>& stop = {});

/// One plot to write: which log, which depths and curves, and where to.
struct PlotRequest {
    std::string logPath;
    double top = 0.0;                      ///< file depth units
    double bottom = 0.0;                   ///< file depth units
    std::vector<int> curves;               ///< curve indexes, in the order of the tracks
    std::vector<std::vector<int>> tracks;  ///< indexes into `curves`; empty: one track each
    std::string outputPath;
    PlotFormat format = PlotFormat::Pdf;
    std::string date;  ///< shown in the title; empty for today's local date
};

/// A rectangle on the page, in device pixels.
struct Box {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    bool operator==(const Box&) const = default;
};

/// Where everything of a plot goes on its page.
struct PageLayout {
    Box title;                      ///< the page header: titles, file, range; empty when left out
    Box depthHeader;                ///< above the depth track
    Box depthTrack;                 ///< the depth numbers
    std::vector<Box> trackHeaders;  ///< names and scales, one per track
    std::vector<Box> tracks;        ///< the curves, one per track
    int rows = 1;                   ///< pixel rows of the tracks: what ReadPlotData decimates to
};

/// Lays out a page of `width` by `height` pixels for `tracks` (the curves of each track): a
/// title block when `withTitle`, a depth track on the left, then the tracks side by side, each
/// with a header tall enough for the names and scales of its curves.
PageLayout LayoutPage(const std::vector<std::vector<int>>& tracks, double width, double height,
                      bool withTitle);

/// The tracks of `curveCount` curves, one curve each.
std::vector<std::vector<int>> OneTrackPerCurve(std::size_t curveCount);

}  // namespace bw::plot
