// Measures plotting a large log: a generated demo well of 10 million frames (8 curves, about
// 320 MB by default), read and decimated to the rows of one page, then drawn to PNG and PDF.
// Prints the time of each step, elapsed and on this thread's processor (user and system; on a
// shared machine the elapsed time depends on the other load), and frames per second.
//
//   plot_bench [frames] [curves] [folder]
//
// Defaults: 10000000 frames, 8 curves, the system's temporary folder.

#include <time.h>

#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "DemoLog.h"
#include "OpenLog.h"
#include "PlotFile.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double ProcessorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
    const long long frames = argc > 1 ? std::atoll(argv[1]) : 10'000'000LL;
    const int curves = argc > 2 ? std::atoi(argv[2]) : 8;
    const std::string folder = argc > 3 ? argv[3] : std::filesystem::temp_directory_path().string();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);

    const std::string log = folder + "/plot_bench.LOG";
    bw::demo::DemoLogSpec spec;
    spec.curves = curves;
    spec.frames = frames;
    auto start = Clock::now();
    const bw::demo::DemoLogLayout layout = bw::demo::WriteDemoLog(spec, log);
    std::printf("generated %lld frames of %d curves in %.2f s\n",
                static_cast<long long>(layout.frames), curves, SecondsSince(start));

    std::vector<int> all;
    for (int c = 0; c < curves; ++c) all.push_back(c);
    const bw::plot::PageSize size = bw::plot::PageSizeFor(all.size());
    const bw::plot::PageLayout page =
        bw::plot::LayoutPage(bw::plot::OneTrackPerCurve(all.size()), size.width, size.height, true);

    start = Clock::now();
    double processor = ProcessorSeconds();
    bw::OpenResult opened = bw::OpenLogFile(log, bw::UnitMode::Decimetre, '.');
    const bw::plot::PlotData data =
        bw::plot::ReadPlotData(*opened.log.reader, opened.log.header, log, layout.startDepth,
                               layout.endDepth, all, page.rows);
    const double read = SecondsSince(start);
    processor = ProcessorSeconds() - processor;
    std::printf(
        "read and decimated %llu frames to %d rows: %.3f s elapsed, %.3f s processor "
        "(%.1f M frames/s)\n",
        static_cast<unsigned long long>(data.frames), page.rows, read, processor,
        static_cast<double>(data.frames) / processor / 1e6);

    for (const auto format : {bw::plot::PlotFormat::Png, bw::plot::PlotFormat::Pdf}) {
        bw::plot::PlotRequest request;
        request.logPath = log;
        request.top = layout.startDepth;
        request.bottom = layout.endDepth;
        request.curves = all;
        request.format = format;
        request.outputPath = folder + "/plot_bench" + std::string(bw::plot::PlotExtension(format));
        start = Clock::now();
        processor = ProcessorSeconds();
        bw::plot::WritePlotFile(request);
        std::printf("whole plot to %s: %.3f s elapsed, %.3f s processor\n",
                    request.outputPath.c_str(), SecondsSince(start),
                    ProcessorSeconds() - processor);
        std::filesystem::remove(request.outputPath);
    }
    std::filesystem::remove(log);
    return 0;
}
