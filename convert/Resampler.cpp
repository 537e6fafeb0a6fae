#include "Resampler.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Error.h"
#include "FloatEnvironment.h"
#include "Percent.h"

namespace bw {

PassResult ResampleFrames(const ConversionSettings& settings, OpenedLog& log, RowSink& rows,
                          const ProgressFn& progress) {
    const FloatEnvironment env;
    if (!log.IsOpen()) throw Error(QuotePath(log.path) + ": the log is not open");
    const LogHeader& header = log.header;
    LogReader& reader = *log.reader;
    const std::size_t frameBytes = FrameBytes(header);

    const std::vector<int> selected =
        SelectedIndexes(settings, static_cast<std::size_t>(ListedCurveCount(header)));
    const std::size_t selectedCount = selected.size();

    // Every step below is carried in long double on the stored 32-bit values; results are
    // rounded to float only where they are stored: the frame depth, the next output depth and
    // each row value.
    const long double interval = header.SampleInterval;
    const long double windowStart = settings.WindowStart;
    const long double windowWidth = static_cast<long double>(settings.WindowEnd) -
                                    static_cast<long double>(settings.WindowStart);
    const long double depthFactor = settings.DepthFactor;
    const long double outStep = settings.OutStep;
    const bool copyValues = header.SampleInterval == settings.OutStep;

    float frameA[kFrameCapacity] = {};
    float frameB[kFrameCapacity] = {};
    float* current = frameA;
    float* previous = frameB;
    bool havePrevious = false;
    float rowValues[kFrameCapacity];
    // A copied row is then the frame itself, handed over without a copy value by value.
    const bool allInOrder = SelectsLeadingCurvesInOrder(selected);

    PassResult result;
    float frameDepth = header.StartDepth;
    float nextOutDepth = settings.OutStart;
    int lastPercent = 0;
    bool percentShown = false;

    // One row for output depth `x` (file units) from the frame at `depth` and the one before it.
    auto writeRow = [&](long double depth, long double x) {
        // The first frame has no frame before it to blend with: its row carries its own values.
        const float* values = rowValues;
        if (copyValues || !havePrevious) {
            if (allInOrder) {
                values = current;
            } else {
                for (std::size_t k = 0; k < selectedCount; ++k) rowValues[k] = current[selected[k]];
            }
        } else {
            const long double weight = (x + interval) - depth;
            for (std::size_t k = 0; k < selectedCount; ++k) {
                const float before = previous[selected[k]];
                const float after = current[selected[k]];
                const long double p = before;
                float value = static_cast<float>(p + ((after - p) / interval) * weight);
                // A NaN made here from infinities (inf - inf, inf * 0) has no sign of its own;
                // the processor's default one differs between machines.
                if (std::isnan(value) && !std::isnan(before) && !std::isnan(after)) {
                    value = std::numeric_limits<float>::quiet_NaN();
                }
                rowValues[k] = value;
            }
        }
        const float rowDepth = nextOutDepth;
        nextOutDepth = static_cast<float>(outStep + nextOutDepth);
        // A depth that no longer moves would be written again and again.
        if (nextOutDepth == rowDepth) {
            throw Error(QuotePath(log.path) + ": rows: the output depth stays at " +
                        ShortestText(rowDepth) + ": the output step " +
                        ShortestText(settings.OutStep) + " is too small to advance it");
        }
        rows.Row(rowDepth, std::span<const float>(values, selectedCount));
        ++result.rows;
    };

    for (;;) {
        if (!(frameDepth <= header.EndDepth)) break;
        if (frameDepth > settings.WindowEnd) break;
        if (reader.ReadFrame(current) < frameBytes) {
            result.dataEndedAt = frameDepth;
            break;
        }
        ++result.frames;

        // Only a window that starts at or past the end of the log leaves frames unhandled.
        const float nextFrameDepth = NextFrameDepth(frameDepth, header.SampleInterval);
        if (!(settings.WindowEnd <= frameDepth && frameDepth <= settings.WindowStart)) {
            const long double depth = frameDepth;
            const long double x = static_cast<long double>(nextOutDepth) * depthFactor;
            if (x <= depth && x >= depth - interval) writeRow(depth, x);

            // An output step finer than the interval leaves output depths behind that the next
            // frame's row test no longer takes; they get their rows here, from the same two
            // frames, so that no depth is dropped. When the next step ends the pass, every
            // depth up to this frame is written now.
            const long double nextDepth = nextFrameDepth;
            const bool lastFrame =
                !(nextFrameDepth <= header.EndDepth) || nextFrameDepth > settings.WindowEnd;
            for (;;) {
                const long double behind = static_cast<long double>(nextOutDepth) * depthFactor;
                if (!(behind < nextDepth - interval || (lastFrame && behind <= depth))) break;
                writeRow(depth, behind);
            }

            // A window of zero width has nothing left to pass through.
            const int percent =
                windowWidth == 0.0L
                    ? 100
                    : TruncatePercentAfter(((depth - windowStart) / windowWidth) * 100.0f,
                                           lastPercent);
            if (!percentShown || percent != lastPercent) {
                percentShown = true;
                lastPercent = percent;
                if (progress) progress(percent);
            }
        }

        std::swap(current, previous);
        havePrevious = true;
        if (nextFrameDepth == frameDepth) {
            throw Error(QuotePath(log.path) + ": frames: the depth stays at " +
                        ShortestText(frameDepth) + ": the sample interval " +
                        ShortestText(header.SampleInterval) + " is too small to advance it");
        }
        frameDepth = nextFrameDepth;
    }
    return result;
}

}  // namespace bw
