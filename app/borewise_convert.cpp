// borewise-convert: converts well logs into text tables from the command line.

#include <string>
#include <vector>

#include "Cli.h"
#ifdef BOREWISE_WITH_PLOT
#include "PlotOutput.h"
#endif

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
#ifdef BOREWISE_WITH_PLOT
    bw::app::OffscreenPlots plots(BOREWISE_PLOT_MODULE);
    return bw::cli::RunCli(args, plots.Writer());
#else
    return bw::cli::RunCli(args);
#endif
}
