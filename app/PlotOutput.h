#pragma once

#include <memory>

#include "PlotWriter.h"

class QGuiApplication;

namespace bw::app {

/// The plots of borewise-convert: drawn on the offscreen platform, so no display is needed.
/// Qt starts only for the first plot, so a run without plots never loads it, and stops when
/// this object goes, which must be before main() returns. Use on the thread of main() only.
class OffscreenPlots {
  public:
    OffscreenPlots();
    ~OffscreenPlots();
    OffscreenPlots(const OffscreenPlots&) = delete;
    OffscreenPlots& operator=(const OffscreenPlots&) = delete;

    /// The writer to hand to RunCli; valid while this object lives.
    cli::PlotWriter Writer();

  private:
    int argc_ = 3;
    char name_[17] = "borewise-convert";
    char platformOption_[10] = "-platform";
    char platform_[10] = "offscreen";
    char* argv_[4] = {name_, platformOption_, platform_, nullptr};
    std::unique_ptr<QGuiApplication> application_;
};

}  // namespace bw::app
