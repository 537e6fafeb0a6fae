#pragma once

#include <string>

#include "PlotModel.h"

class QPainter;

namespace bw::plot {

/// What the title block of a page says besides the log's own titles.
struct TitleFacts {
    std::string fileName;  ///< the log's file name as shown (UTF-8)
    std::string date;      ///< the day the plot was made, YYYY-MM-DD
};

/// Draws `data` on `painter` as laid out by `page`: the title block (when the page has one),
/// the depth track with its gridlines, and each track with its curves' names, scales and lines.
/// Curves are clipped to their tracks; gaps in the data stay gaps.
void DrawPlot(QPainter& painter, const PlotData& data, const PageLayout& page,
              const TitleFacts& facts);

}  // namespace bw::plot
