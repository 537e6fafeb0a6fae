#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ConversionSettings.h"
#include "OpenLog.h"
#include "Resampler.h"
#include "RowSink.h"

namespace bw {

/// A decimal number held exactly: units × 10^-decimals, with decimals from 0 up.
struct Decimal {
    std::int64_t units = 0;
    int decimals = 0;
    bool operator==(const Decimal&) const = default;
};

/// The number written as `text` (the syntax of a number field, with '.' as the decimal point),
/// held exactly: "0.1524" is 1524 × 10^-4. Trailing zeros of the fraction are dropped.
/// Throws bw::Error for text that is not a number or a number with more than 18 digits.
Decimal ParseDecimal(std::string_view text);

/// The shortest decimal that reads back as `value` (the digits std::to_chars writes), so the
/// float nearest 0.1524 gives 0.1524. Throws bw::Error when it needs more than 18 digits.
Decimal ShortestDecimal(float value);

/// True when `interval` is a whole number of `step`s, exactly in decimal (0.125 divides 0.5 and
/// 1, not 0.2 or 0.1524). False for a step not above zero.
bool StepDivides(Decimal step, Decimal interval);

/// An evenly spaced depth grid held exactly in decimal, with the log's own frame grid in the
/// same terms. Every number is in units of 10^-scale in output depth units; point i of the grid
/// lies at start + i × step and frame k of the log at logStart + k × logInterval.
struct ExactGrid {
    int scale = 0;                  ///< decimals of the common unit
    int textDecimals = 0;           ///< decimals a depth is written with (at most `scale`)
    std::int64_t start = 0;         ///< the first grid point
    std::int64_t step = 1;          ///< the distance between grid points, above zero
    std::uint64_t points = 0;       ///< grid points from start to the window's last frame
    std::int64_t end = 0;           ///< the end of the window: no point lies beyond it, and
                                    ///< by default the exact depth of the log's last frame
    std::int64_t logStart = 0;      ///< the log's first frame
    std::int64_t logInterval = 1;   ///< the log's interval, above zero
    std::uint64_t logFrames = 0;    ///< frames of the log: up to the one nearest its end depth
    std::int64_t depthFactor = 1;   ///< file depth units per output unit: 1 or 10

    bool operator==(const ExactGrid&) const = default;

    /// The depth of point `i` in units of 10^-scale.
    std::int64_t PointUnits(std::uint64_t i) const;
    /// The depth of point `i` as the double nearest its exact decimal value.
    double PointDepth(std::uint64_t i) const;
    /// The depth of point `i` written with textDecimals decimals ("2500.125"), exactly.
    std::string PointText(std::uint64_t i) const;
    /// The step written with textDecimals decimals ("0.1524"), exactly.
    std::string StepText() const;
    /// Writes PointText(i) into `out` (kMaxGridDepthChars bytes); returns its end.
    char* FormatPoint(char* out, std::uint64_t i) const;
};

/// Room that ExactGrid::FormatPoint needs at most.
inline constexpr std::size_t kMaxGridDepthChars = 48;

/// What the user chose for an export's grid: the texts of the three fields, or nothing to take
/// the log's own. As in the window, start and end are file depths and the step is in output
/// units; metric mode on a log sampled every 1.0 writes depths in metres (a tenth of the file's).
struct GridChoice {
    std::optional<std::string> start;
    std::optional<std::string> end;
    std::optional<std::string> step;
    UnitMode mode = UnitMode::Decimetre;
};

/// The exact grid of an export of a log with `header`. Without a choice it is the log's own:
/// its start, its interval and its last frame, so that every point falls on a frame. The log's
/// frames run up to the one nearest its end depth, or as far as adding the interval in 32 bits
/// stays at or before it (as the window's pass reads them), whichever is further. A start before
/// the log or an end beyond it is clamped to the log, and an end not after the start becomes
/// the log's end, as the window does; each such change is added to `adjustments` when given.
/// The step is not raised: any step above zero is kept. `what` starts the messages ("LAS
/// output"). Throws bw::Error, naming `logPath`, for a step that is not above zero and for
/// depths that cannot be held exactly in 18 digits.
ExactGrid MakeExportGrid(const GridChoice& choice, const LogHeader& header,
                         const std::string& logPath, std::string_view what,
                         std::vector<SettingAdjustment>* adjustments = nullptr);

/// One pass over the frames of `log` from its first one that hands `rows` one row for each
/// point of `grid`, in order, through RowSink::GridRow: each selected curve (`selected`, curve
/// indexes in ascending order) taken as it stands where the point falls on a frame and
/// interpolated linearly between the two frames around it otherwise. Frames after the last
/// point are not read. Reports the percentage of the window passed to `progress` whenever it
/// changes. Holds two frames at a time. Throws bw::Error when the log cannot be read.
PassResult ResampleOnGrid(const ExactGrid& grid, const std::vector<int>& selected, OpenedLog& log,
                          RowSink& rows, const ProgressFn& progress = {});

}  // namespace bw
