#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "ConversionSettings.h"
#include "OpenLog.h"
#include "RowSink.h"

namespace bw {

/// Called with the truncated percentage each time it changes.
using ProgressFn = std::function<void(int percent)>;

/// What one resampling pass did.
struct PassResult {
    std::uint64_t rows = 0;    ///< data rows handed to the sink
    std::uint64_t frames = 0;  ///< whole frames read
    /// Set when the log ended before a frame the pass needed: that frame's depth. The pass
    /// stopped after the last whole frame.
    std::optional<float> dataEndedAt;
};

/// Reads the frames of `log` from its first one and hands `rows` one row per output depth from
/// settings.OutStart on, in steps of settings.OutStep, interpolated linearly between the two
/// frames around it; values are copied from the frame when the log's interval equals OutStep.
/// Reports the percentage of the depth window passed to `progress` whenever it changes. Holds
/// two frames at a time whatever the log's size. Closes nothing.
/// Throws bw::Error when the log cannot be read or its depth stops advancing.
PassResult ResampleFrames(const ConversionSettings& settings, OpenedLog& log, RowSink& rows,
                          const ProgressFn& progress = {});

}  // namespace bw
