#include "PlotOutput.h"

#include <QGuiApplication>

#include "PlotFile.h"

namespace bw::app {
namespace {

// Qt's own notes on stderr (no XDG runtime folder on a server, font fallbacks) mean nothing
// to the user of a converter; its failures reach us as errors of the plot instead.
void KeepQtQuiet(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtCriticalMsg && type != QtFatalMsg) return;
    const QByteArray text = "borewise-convert: qt: " + message.toUtf8() + "\n";
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
}

}  // namespace

OffscreenPlots::OffscreenPlots() = default;

OffscreenPlots::~OffscreenPlots() = default;

cli::PlotWriter OffscreenPlots::Writer() {
    return [this](const plot::PlotRequest& request) {
        if (!application_) {
            qInstallMessageHandler(KeepQtQuiet);
            // Qt keeps argc and argv for the life of the application: both are members.
            application_ = std::make_unique<QGuiApplication>(argc_, argv_);
        }
        plot::WritePlotFile(request);
    };
}

}  // namespace bw::app
