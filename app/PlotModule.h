#pragma once

// What borewise-convert and its plot module share: the module's entry points, by name and
// type. The module is built by the same compiler from the same sources, so C++ types cross.

#include <string>

#include "PlotModel.h"

namespace bw::app {

/// Draws `request` into its file. Returns true, or false with the reason in `error`.
using WritePlotEntry = bool (*)(const plot::PlotRequest& request, std::string& error);
/// Ends the drawing: Qt stops. Call before main() returns.
using EndPlotsEntry = void (*)();

inline constexpr const char* kWritePlotEntry = "borewise_write_plot";
inline constexpr const char* kEndPlotsEntry = "borewise_end_plots";

}  // namespace bw::app
