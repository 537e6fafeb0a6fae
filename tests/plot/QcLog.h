#pragma once

#include <cmath>
#include <limits>

#include "LogBuilder.h"

namespace bw::test {

/// The curves an analyst checks a plot with, 1000 frames every 0.5 from 1000: FLAT holds one
/// value, NANS none, SPIK is 10 with one frame of 500 at frame 617, RT sweeps 0.2 to 2000
/// ohm.m and back, and GR has NULLs over frames 300 to 349 and NaNs over 700 to 719.
inline LogSpec QcCurvesLog() {
    LogSpec spec;
    spec.textA = "QC RUN";
    spec.textB = "QC WELL";
    spec.names = {"FLAT", "NANS", "SPIK", "RT", "GR"};
    spec.curveCount = static_cast<std::int16_t>(spec.names.size());
    spec.startDepth = 1000.0f;
    spec.sampleInterval = 0.5f;
    constexpr int kFrames = 1000;
    spec.endDepth = 1000.0f + 0.5f * (kFrames - 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < kFrames; ++i) {
        const double phase = static_cast<double>(i) / (kFrames - 1);
        const float rt =
            static_cast<float>(0.2 * std::pow(10.0, 4.0 * (1.0 - std::fabs(2.0 * phase - 1.0))));
        const float gr = (i >= 300 && i < 350) ? -999.25f
                         : (i >= 700 && i < 720)
                             ? nan
                             : static_cast<float>(60.0 + 40.0 * std::sin(i * 0.05));
        spec.frames.push_back({42.0f, nan, i == 617 ? 500.0f : 10.0f, rt, gr});
    }
    return spec;
}

}  // namespace bw::test
