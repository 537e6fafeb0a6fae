// borewise-convert's plot drawing, a module of its own that the tool loads for its first plot:
// Qt's GUI library and the dozens it needs in turn would otherwise cost every conversion some
// milliseconds of dynamic linking, plots or not.

#include <QGuiApplication>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "PlotFile.h"
#include "PlotModule.h"

namespace {

// Qt's own notes on stderr (no XDG runtime folder on a server, font fallbacks) mean nothing
// to the user of a converter; its failures reach us as errors of the plot instead.
void KeepQtQuiet(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtCriticalMsg && type != QtFatalMsg) return;
    const QByteArray text = "borewise-convert: qt: " + message.toUtf8() + "\n";
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
}

// Drawn on the offscreen platform, so no display is needed. Qt keeps argc and argv for the
// life of the application.
int argc = 3;
char name[] = "borewise-convert";
char platformOption[] = "-platform";
char platform[] = "offscreen";
char* argv[] = {name, platformOption, platform, nullptr};
std::unique_ptr<QGuiApplication> application;

}  // namespace

extern "C" __attribute__((visibility("default"))) bool borewise_write_plot(
    const bw::plot::PlotRequest& request, std::string& error) {
    try {
        if (!application) {
            qInstallMessageHandler(KeepQtQuiet);
            application = std::make_unique<QGuiApplication>(argc, argv);
        }
        bw::plot::WritePlotFile(request);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    } catch (...) {
        // Nothing may leave a C entry point; the tool reports it as the plot's failure.
        error = "plot: the drawing failed";
        return false;
    }
}

extern "C" __attribute__((visibility("default"))) void borewise_end_plots() {
    application.reset();
}

// The entries must keep the types the tool calls them by.
static_assert(std::is_same_v<decltype(&borewise_write_plot), bw::app::WritePlotEntry>);
static_assert(std::is_same_v<decltype(&borewise_end_plots), bw::app::EndPlotsEntry>);
