#pragma once

#include <functional>

#include "PlotModel.h"

namespace bw::cli {

/// Draws one plot into its file; throws bw::Error when it cannot. The tool is given one only
/// when it is built with the plot library, so converting never depends on it.
using PlotWriter = std::function<void(const plot::PlotRequest&)>;

}  // namespace bw::cli
