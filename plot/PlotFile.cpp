/*
 * Writes a plot of one log as PDF, PNG or SVG. It opens the log, chooses tracks, sizes the page
 * from the track count, reads the plot data and draws it through Render into the chosen device.
 * Output goes through QSaveFile, so the target file is replaced only when commit succeeds; an
 * exception before that leaves any existing file untouched.
 */
#include "PlotFile.h"

#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QString>
#include <QSvgGenerator>
#include <algorithm>
#include <ctime>

#include "Error.h"
#include "OpenLog.h"
#include "PlotPainter.h"

namespace bw::plot {
namespace {

// Pages are drawn in pixels at screen resolution; the PDF is told the same, so its page is the
// picture's size in inches and its lines are vectors.
constexpr int kDotsPerInch = 96;
// Page width in pixels is 64 plus 130 per track, but at least 720. Five tracks give 714, so the
// page is 720 wide; six tracks give 844. The height is always 1800.
constexpr double kTrackWidth = 130.0;
constexpr double kDepthAndMargin = 64.0;
constexpr double kMinPageWidth = 720.0;
constexpr double kPageHeight = 1800.0;

// A path without a slash is returned whole; a path ending in a slash gives an empty name.
std::string FileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Render(QPaintDevice& device, const PlotData& data, const PageLayout& page,
            const TitleFacts& facts, bool fillWhite, const std::string& output) {
    QPainter painter;
    if (!painter.begin(&device)) {
        throw Error("plot: cannot draw into " + QuotePath(output));
    }
    // Every caller passes true. The white fill matters for PNG, whose RGB32 pixels are not
    // initialised by QImage.
    if (fillWhite) painter.fillRect(QRectF(0, 0, device.width(), device.height()), Qt::white);
    DrawPlot(painter, data, page, facts);
    painter.end();
}

}  // namespace

PageSize PageSizeFor(std::size_t trackCount) {
    return {
        std::max(kMinPageWidth, kDepthAndMargin + kTrackWidth * static_cast<double>(trackCount)),
        kPageHeight};
}

// The date is in the local time zone. "YYYY-MM-DD" is ten characters plus the terminator, which
// fits the 16-byte buffer.
std::string TodayText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

void WritePlotFile(const PlotRequest& request) {
    OpenResult opened = OpenLogFile(request.logPath, UnitMode::Decimetre, '.');
    // With no tracks given, each curve gets a track of its own.
    const auto tracks =
        request.tracks.empty() ? OneTrackPerCurve(request.curves.size()) : request.tracks;
    const PageSize size = PageSizeFor(tracks.size());
    const PageLayout page = LayoutPage(tracks, size.width, size.height, true);
    const PlotData data =
        ReadPlotData(*opened.log.reader, opened.log.header, request.logPath, request.top,
                     request.bottom, request.curves, page.rows, tracks);
    // The title uses the log's file name, decoded with Qt's local file-name encoding, and the
    // requested date, or today's date when none was given.
    const TitleFacts facts{
        QFile::decodeName(QByteArray::fromStdString(FileNameOf(request.logPath))).toStdString(),
        request.date.empty() ? TodayText() : request.date};

    QSaveFile file(QString::fromUtf8(request.outputPath));
    if (!file.open(QIODevice::WriteOnly)) {
        throw Error("plot: cannot create " + QuotePath(request.outputPath) + ": " +
                    file.errorString().toStdString());
    }
    // Page sizes are truncated to whole pixels for PNG and SVG.
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);
    switch (request.format) {
        case PlotFormat::Pdf: {
            QPdfWriter pdf(&file);
            // At 96 dots per inch the page in inches is the pixel size divided by 96: 720 by 1800
            // pixels becomes 7.5 by 18.75 inches.
            pdf.setResolution(kDotsPerInch);
            pdf.setPageSize(QPageSize(QSizeF(size.width / kDotsPerInch, size.height / kDotsPerInch),
                                      QPageSize::Inch));
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            pdf.setCreator(QStringLiteral("Borewise"));
            pdf.setTitle(QString::fromStdString(facts.fileName));
            Render(pdf, data, page, facts, true, request.outputPath);
            break;
        }
        case PlotFormat::Png: {
            QImage image(width, height, QImage::Format_RGB32);
            // A null image means the pixel buffer could not be allocated.
            if (image.isNull()) {
                throw Error("plot: no memory for a picture of " + std::to_string(width) + " by " +
                            std::to_string(height) + " pixels for " +
                            QuotePath(request.outputPath));
            }
            Render(image, data, page, facts, true, request.outputPath);
            if (!image.save(&file, "PNG")) {
                throw Error("plot: cannot write " + QuotePath(request.outputPath) + ": " +
                            file.errorString().toStdString());
            }
            break;
        }
        case PlotFormat::Svg: {
            QSvgGenerator svg;
            svg.setOutputDevice(&file);
            svg.setSize(QSize(width, height));
            // Size and viewBox are both in pixels, so one drawing unit is one SVG user unit.
            svg.setViewBox(QRect(0, 0, width, height));
            svg.setResolution(kDotsPerInch);
            svg.setTitle(QString::fromStdString(facts.fileName));
            Render(svg, data, page, facts, true, request.outputPath);
            break;
        }
    }
    // Nothing reaches the target path until this call; a failure here keeps any previous file.
    if (!file.commit()) {
        throw Error("plot: cannot write " + QuotePath(request.outputPath) + ": " +
                    file.errorString().toStdString());
    }
}

}  // namespace bw::plot
