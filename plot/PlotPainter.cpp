/*
 * Draws a decimated PlotData onto a QPainter at the boxes a PageLayout gives. DrawPlot runs the
 * steps in order: the title block, the depth gridlines (which span every track), then for each
 * track its scale grid, its curves clipped to the track, its curve headers and its borders. Curve
 * positions come from TraceCurve, and each pixel row is `data.rows` rows over the track height, so
 * the layout's rows and the decimation's rows are expected to match. Each curve's colour comes
 * from its index in `data.curves`, so its header and its line always share a colour.
 */
#include "PlotPainter.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <algorithm>
#include <array>
#include <cmath>

#include "DisplayText.h"
#include "TextCodec.h"

namespace bw::plot {
namespace {

// Colours that stay apart from each other on white paper and in grey print.
constexpr std::array<QRgb, 8> kCurveColours{
    qRgb(0, 0, 200),   qRgb(200, 0, 0),   qRgb(0, 130, 0),   qRgb(160, 0, 160),
    qRgb(220, 110, 0), qRgb(0, 130, 150), qRgb(120, 70, 20), qRgb(0, 0, 0),
};

QRectF ToRect(const Box& b) {
    return {b.x, b.y, b.width, b.height};
}

QString Shown(const std::string& raw) {
    return QString::fromStdString(DecodeForDisplay(raw));
}

// The value is narrowed to float before formatting, so depths finer than float precision show
// rounded.
QString Number(double value) {
    return QString::fromStdString(DisplayText(static_cast<float>(value), '.'));
}

QFont PixelFont(int pixels, bool bold = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Returns at once for a layout built without a title. Otherwise the padded box is cut into three
// equal lines: TextB in bold, TextA, then the facts line.
void DrawTitle(QPainter& p, const PlotData& data, const PageLayout& page, const TitleFacts& facts) {
    if (page.title.height <= 0.0) return;
    const QRectF box = ToRect(page.title).adjusted(8, 4, -8, -4);
    const double line = box.height() / 3.0;
    p.setPen(Qt::black);
    p.setFont(PixelFont(16, true));
    p.drawText(QRectF(box.x(), box.y(), box.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
               Shown(data.header.TextB));
    p.setFont(PixelFont(13));
    p.drawText(QRectF(box.x(), box.y() + line, box.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
               Shown(data.header.TextA));
    const QString facts3 =
        QStringLiteral("File: %1    Depth: %2 to %3    Interval: %4    Frames: %5    Date: %6")
            .arg(QString::fromStdString(facts.fileName), Number(data.top), Number(data.bottom),
                 Number(data.header.SampleInterval), QString::number(data.frames),
                 QString::fromStdString(facts.date));
    p.drawText(QRectF(box.x(), box.y() + 2 * line, box.width(), line),
               Qt::AlignLeft | Qt::AlignVCenter, facts3);
}

// Calls `each(depth, level)` for every gridline of `grid` between top and bottom; level 0 is a
// thin line, 1 a medium one, 2 a major one.
template <typename Each>
void ForEachGridline(const PlotData& data, const DepthGrid& grid, Each each) {
    // Gridlines sit at integer multiples of `grid.minor` inside top..bottom, and `i` counts them
    // from depth zero. For example, minor 0.1 and top 1000.05 give first = ceil(10000.5) = 10001,
    // depth 1000.1. Every tenth multiple is major and every fifth is medium, matching
    // ChooseDepthGrid's 1/5/10 steps.
    const auto first = static_cast<long long>(std::ceil(data.top / grid.minor));
    const auto last = static_cast<long long>(std::floor(data.bottom / grid.minor));
    for (long long i = first; i <= last; ++i) {
        const int level = i % 10 == 0 ? 2 : i % 5 == 0 ? 1 : 0;
        each(static_cast<double>(i) * grid.minor, level, i);
    }
}

double DepthY(const PlotData& data, const Box& track, double depth) {
    return track.y + (depth - data.top) / (data.bottom - data.top) * track.height;
}

void DrawDepthGrid(QPainter& p, const PlotData& data, const PageLayout& page) {
    const Box& depth = page.depthTrack;
    const DepthGrid grid = ChooseDepthGrid(data.top, data.bottom, depth.height);
    const double right = page.tracks.empty() ? depth.x + depth.width
                                             : page.tracks.back().x + page.tracks.back().width;
    // Labels fall on every `labelEvery`-th minor line. Label 10 over minor 1 gives 10, and a label
    // of 5 majors gives 50. The `> 0` test below keeps the modulo away from zero.
    const auto labelEvery = static_cast<long long>(std::llround(grid.label / grid.minor));
    p.setFont(PixelFont(11));
    ForEachGridline(data, grid, [&](double d, int level, long long i) {
        const double y = DepthY(data, depth, d);
        // Indexed by `level`, 0 to 2, from faint to dark.
        static const QColor kShades[] = {QColor(225, 225, 225), QColor(175, 175, 175),
                                         QColor(110, 110, 110)};
        p.setPen(QPen(kShades[level], level == 2 ? 1.0 : 0.6));
        p.drawLine(QPointF(depth.x + depth.width, y), QPointF(right, y));
        if (labelEvery > 0 && i % labelEvery == 0) {
            p.setPen(Qt::black);
            p.drawLine(QPointF(depth.x + depth.width - 6, y), QPointF(depth.x + depth.width, y));
            // Numbers at the very top or bottom stay inside the track.
            const double labelY = std::clamp(y - 8, depth.y, depth.y + depth.height - 16);
            p.drawText(QRectF(depth.x, labelY, depth.width - 8, 16),
                       Qt::AlignRight | Qt::AlignVCenter, Number(d));
        }
    });
    p.setPen(Qt::black);
    p.setFont(PixelFont(12, true));
    p.drawText(ToRect(page.depthHeader), Qt::AlignCenter, QStringLiteral("DEPTH"));
}

// Thin upright lines: ten divisions on a linear scale, 1 to 9 of every decade on a log one.
void DrawScaleGrid(QPainter& p, const Box& track, const Scale& scale) {
    p.setPen(QPen(QColor(225, 225, 225), 0.6));
    if (scale.kind == ScaleKind::Logarithmic) {
        // Decades run from floor(log10) of the smaller edge to ceil(log10) of the larger one,
        // capped at 20 decades. For the default 0.2..2000 scale this gives e from -1 to 3. Here
        // 0.1 lies off the left edge, 0.2 sits exactly on it and is skipped, and 0.3 onward are
        // drawn.
        const double low = std::floor(std::log10(std::min(scale.left, scale.right)));
        const double high = std::ceil(std::log10(std::max(scale.left, scale.right)));
        for (double e = low; e < high && e - low < 20; e += 1.0) {
            for (int m = 1; m <= 9; ++m) {
                const double at = scale.Position(m * std::pow(10.0, e));
                if (at <= 0.0 || at >= 1.0) continue;
                // The line at each power of ten (m == 1) is darker than the lines inside the
                // decade.
                p.setPen(QPen(m == 1 ? QColor(175, 175, 175) : QColor(225, 225, 225), 0.6));
                const double x = track.x + at * track.width;
                p.drawLine(QPointF(x, track.y), QPointF(x, track.y + track.height));
            }
        }
        return;
    }
    for (int i = 1; i < 10; ++i) {
        const double x = track.x + track.width * i / 10.0;
        p.drawLine(QPointF(x, track.y), QPointF(x, track.y + track.height));
    }
}

void DrawCurveHeader(QPainter& p, const Box& header, int slot, const PlotCurve& curve,
                     const QColor& colour) {
    // Each curve of the track takes its own band of kCurveHeaderHeight, stacked by `slot`. This
    // matches the header height LayoutPage gives for the track holding the most curves.
    const QRectF row(header.x + 4, header.y + 4 + kCurveHeaderHeight * slot, header.width - 8,
                     kCurveHeaderHeight);
    p.setPen(colour);
    p.setFont(PixelFont(12, true));
    QString name = Shown(curve.rawName);
    // An empty decoded name falls back to C and the curve's index in the log.
    if (name.isEmpty()) name = QStringLiteral("C%1").arg(curve.index);
    if (curve.scale.kind == ScaleKind::Logarithmic) name += QStringLiteral(" (log)");
    p.drawText(QRectF(row.x(), row.y(), row.width(), 14), Qt::AlignHCenter | Qt::AlignTop, name);
    p.setPen(QPen(colour, 1.5));
    p.drawLine(QPointF(row.left(), row.y() + 16), QPointF(row.right(), row.y() + 16));
    p.setFont(PixelFont(10));
    p.setPen(colour);
    const QRectF values(row.x(), row.y() + 17, row.width(), 12);
    // The left and right scale values are printed at their own edges, so a reversed scale shows
    // the larger number on the left.
    p.drawText(values, Qt::AlignLeft | Qt::AlignTop, Number(curve.scale.left));
    p.drawText(values, Qt::AlignRight | Qt::AlignTop, Number(curve.scale.right));
}

void DrawCurve(QPainter& p, const PlotData& data, const Box& track, const PlotCurve& curve,
               const QColor& colour) {
    // Rows are spread evenly over the track height, and each point is placed at the vertical
    // centre of its row.
    const double rowHeight = track.height / data.rows;
    p.setPen(QPen(colour, 1.0));
    for (const auto& line : TraceCurve(curve.rows, curve.scale)) {
        QPolygonF points;
        points.reserve(static_cast<qsizetype>(line.size()));
        for (const TracePoint& t : line) {
            // `across` can be -0.01 or 1.01 for values off the scale. These points lie just
            // outside the track, and DrawPlot's clip cuts them off.
            points.append(
                QPointF(track.x + t.across * track.width, track.y + (t.row + 0.5) * rowHeight));
        }
        if (points.size() == 1) {
            // A value between two gaps is a dot, not nothing.
            p.drawPoint(points.front());
        } else {
            p.drawPolyline(points);
        }
    }
}

}  // namespace

void DrawPlot(QPainter& p, const PlotData& data, const PageLayout& page, const TitleFacts& facts) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    DrawTitle(p, data, page, facts);
    DrawDepthGrid(p, data, page);
    // Stops at the shorter of the layout's tracks and the data's tracks, so neither is indexed
    // past its end.
    for (std::size_t t = 0; t < page.tracks.size() && t < data.tracks.size(); ++t) {
        const Box& track = page.tracks[t];
        const auto& members = data.tracks[t];
        // A track holding several curves gets its grid from the scale of its first curve only.
        if (!members.empty())
            DrawScaleGrid(p, track, data.curves[static_cast<std::size_t>(members[0])].scale);
        p.save();
        // The clip keeps off-scale segments from spilling into neighbouring tracks. Its
        // save/restore pair confines it to this track's curves, so the headers below are not
        // clipped.
        p.setClipRect(ToRect(track));
        for (std::size_t m = 0; m < members.size(); ++m) {
            const auto k = static_cast<std::size_t>(members[m]);
            DrawCurve(p, data, track, data.curves[k],
                      QColor(kCurveColours[k % kCurveColours.size()]));
        }
        p.restore();
        for (std::size_t m = 0; m < members.size(); ++m) {
            const auto k = static_cast<std::size_t>(members[m]);
            DrawCurveHeader(p, page.trackHeaders[t], static_cast<int>(m), data.curves[k],
                            QColor(kCurveColours[k % kCurveColours.size()]));
        }
        // Borders are drawn last so they sit over the curves and the gridlines. NoBrush keeps
        // drawRect from filling over what is already drawn.
        p.setPen(QPen(Qt::black, 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(ToRect(track));
        p.drawRect(ToRect(page.trackHeaders[t]));
    }
    p.setPen(QPen(Qt::black, 1.0));
    p.drawRect(ToRect(page.depthTrack));
    p.drawRect(ToRect(page.depthHeader));
    // Paired with the save at the top, this leaves the caller's painter state as it was, including
    // the render hints.
    p.restore();
}

}  // namespace bw::plot
