#pragma once

#include <string>
#include <vector>

#include "PlotModel.h"

namespace bw::plot {

/// The page size, in pixels, of a plot with `trackCount` tracks.
struct PageSize {
    double width = 0.0;
    double height = 0.0;
};
PageSize PageSizeFor(std::size_t trackCount);

/// Today's local date as YYYY-MM-DD.
std::string TodayText();

/// Reads the log of `request` with its own reader, draws it and writes the file, complete or
/// not at all (through a temporary file renamed into place). Needs a QGuiApplication.
/// Throws bw::Error when the log cannot be read or the file cannot be written.
void WritePlotFile(const PlotRequest& request);

}  // namespace bw::plot
