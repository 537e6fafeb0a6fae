#pragma once

#include <string>

#include "PlotModule.h"
#include "PlotWriter.h"

namespace bw::app {

/// The plots of borewise-convert, drawn by the plot module, which is loaded for the first plot
/// only: a run without plots never loads Qt's GUI libraries. Qt stops when this object goes,
/// which must be before main() returns. Use on the thread of main() only.
class OffscreenPlots {
  public:
    /// `modulePath`: the module's file, absolute or relative to the folder of this program.
    explicit OffscreenPlots(std::string modulePath);
    ~OffscreenPlots();
    OffscreenPlots(const OffscreenPlots&) = delete;
    OffscreenPlots& operator=(const OffscreenPlots&) = delete;

    /// The writer to hand to RunCli; valid while this object lives.
    cli::PlotWriter Writer();

  private:
    void Load();

    std::string modulePath_;
    WritePlotEntry write_ = nullptr;
    EndPlotsEntry end_ = nullptr;
};

}  // namespace bw::app
