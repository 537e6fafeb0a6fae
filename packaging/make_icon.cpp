// make_icon: draws the Borewise icon (beds of rock, a borehole and a log curve) and writes it as
// borewise.svg and as borewise-N.png for each size N given, into the folder given first.
// Both come from the one drawing below, so the vector and the bitmaps never drift apart.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Everything is drawn on a 256-unit square.
constexpr int kUnits = 256;
constexpr int kFrameX = 16;
constexpr int kFrameSize = 224;
constexpr int kCorner = 40;
constexpr int kOutline = 8;

struct Bed {
    int top;
    int bottom;
    const char* colour;
};
// Sand, shale, limestone, sand, coal, shale: the rocks the demo logs model.
constexpr Bed kBeds[] = {
    {0, 62, "#e3c27a"},    {62, 104, "#8c7b68"},  {104, 150, "#cfc8b6"},
    {150, 188, "#e3c27a"}, {188, 206, "#3a332d"}, {206, 256, "#8c7b68"},
};
constexpr int kHoleLeft = 62;
constexpr int kHoleWidth = 26;
constexpr const char* kHoleColour = "#f4f1ea";
// The log curve, from top to bottom: high in shale, low in sand and limestone.
constexpr int kCurve[][2] = {{150, 24},  {142, 50},  {200, 70},  {188, 96},  {128, 112},
                             {144, 140}, {136, 162}, {210, 192}, {176, 214}, {196, 234}};
constexpr int kCurveWidth = 12;
constexpr const char* kCurveColour = "#1d4f9e";
constexpr const char* kOutlineColour = "#2a2623";

std::string Num(int v) {
    return std::to_string(v);
}

std::string Svg() {
    std::string s =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
        "viewBox=\"0 0 256 256\">\n"
        "  <defs><clipPath id=\"frame\"><rect x=\"" +
        Num(kFrameX) + "\" y=\"" + Num(kFrameX) + "\" width=\"" + Num(kFrameSize) + "\" height=\"" +
        Num(kFrameSize) + "\" rx=\"" + Num(kCorner) +
        "\"/></clipPath></defs>\n"
        "  <g clip-path=\"url(#frame)\">\n";
    for (const Bed& b : kBeds) {
        s += "    <rect x=\"0\" y=\"" + Num(b.top) + "\" width=\"256\" height=\"" +
             Num(b.bottom - b.top) + "\" fill=\"" + b.colour + "\"/>\n";
    }
    s += "    <rect x=\"" + Num(kHoleLeft) + "\" y=\"0\" width=\"" + Num(kHoleWidth) +
         "\" height=\"256\" fill=\"" + kHoleColour + "\"/>\n  </g>\n  <polyline points=\"";
    bool first = true;
    for (const auto& p : kCurve) {
        if (!first) s += ' ';
        first = false;
        s += Num(p[0]) + ',' + Num(p[1]);
    }
    s += std::string("\" fill=\"none\" stroke=\"") + kCurveColour + "\" stroke-width=\"" +
         Num(kCurveWidth) + "\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n";
    s += "  <rect x=\"" + Num(kFrameX) + "\" y=\"" + Num(kFrameX) + "\" width=\"" +
         Num(kFrameSize) + "\" height=\"" + Num(kFrameSize) + "\" rx=\"" + Num(kCorner) +
         "\" fill=\"none\" stroke=\"" + kOutlineColour + "\" stroke-width=\"" + Num(kOutline) +
         "\"/>\n</svg>\n";
    return s;
}

QImage Png(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(static_cast<double>(size) / kUnits, static_cast<double>(size) / kUnits);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(kFrameX, kFrameX, kFrameSize, kFrameSize), kCorner, kCorner);
    p.save();
    p.setClipPath(frame);
    p.setPen(Qt::NoPen);
    for (const Bed& b : kBeds)
        p.fillRect(QRectF(0, b.top, kUnits, b.bottom - b.top), QColor(b.colour));
    p.fillRect(QRectF(kHoleLeft, 0, kHoleWidth, kUnits), QColor(kHoleColour));
    p.restore();
    QPolygonF curve;
    for (const auto& pt : kCurve) curve << QPointF(pt[0], pt[1]);
    p.setPen(QPen(QColor(kCurveColour), kCurveWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(curve);
    p.setPen(QPen(QColor(kOutlineColour), kOutline));
    p.setBrush(Qt::NoBrush);
    p.drawPath(frame);
    p.end();
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("Usage: make_icon DIR [SIZE...]\n", stderr);
        return 2;
    }
    // Shapes drawn into a QImage need neither a display nor an application object.
    const std::string dir = argv[1];
    std::ofstream svg(dir + "/borewise.svg", std::ios::binary);
    svg << Svg();
    if (!svg.flush()) {
        std::fprintf(stderr, "make_icon: cannot write %s/borewise.svg\n", dir.c_str());
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = std::stoi(argv[i]);
        const std::string path = dir + "/borewise-" + std::to_string(size) + ".png";
        if (size <= 0 || !Png(size).save(QString::fromStdString(path), "PNG")) {
            std::fprintf(stderr, "make_icon: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
