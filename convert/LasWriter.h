#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ConversionSettings.h"
#include "LasNames.h"
#include "LogHeader.h"
#include "OutputBuffer.h"
#include "OutputWriter.h"

namespace bw {

/// The value that stands for a missing sample in every LAS file written here.
inline constexpr std::string_view kLasNull = "-999.25";

/// Throws bw::Error naming `logPath` when the output depths of `settings` have a unit that LAS
/// cannot name: decimetre mode on a log with interval 1, whose depths are then decimetres.
/// Every other run is taken to give depths in metres.
void CheckLasDepthUnit(const ConversionSettings& settings, const LogHeader& header,
                       const std::string& logPath);

/// The date as LAS files written now carry it: today's local date, "YYYY-MM-DD".
std::string TodayDate();

/// A LAS 2.0 file, one line per depth (WRAP NO): ~Version, ~Well, ~Curve, ~Other (the title
/// texts, when there are any) and ~ASCII, with CR LF line ends. Only printable ASCII unless the
/// context asks for another encoding of the names and titles (LasNames.h). The rows lie on the
/// context's exact grid, which writes the depths, STRT, STOP and STEP; values are written in
/// their shortest exact form or with the context's fixed decimals.
///
/// STOP stands in ~Well before the data, and every field is as wide as the widest value needs,
/// so the header and the first row depend on all the rows. With the context's `lasRows`
/// (measured by MeasureLasRows) Begin writes the header and each row goes straight out; a run
/// whose rows then differ from the measured ones (the log changed in between) fails. Without
/// it the rows are kept until Finish: as the texts of their values, in memory up to
/// `memoryLimit` bytes and beyond that in an unnamed temporary file in the context's spool
/// folder. Either way memory stays flat whatever the log's size, and each value is formatted
/// once, the fields padded to the width the widest needs. Measured rows can be formatted in
/// blocks apart (RowWriters).
class LasWriter final : public OutputWriter {
  public:
    /// Rows kept in memory before the row store moves to a temporary file.
    static constexpr std::size_t kDefaultMemoryLimit = std::size_t{4} << 20;

    /// Writes into `out` the selected curves of `settings`, described from `context`.
    LasWriter(OutputBuffer& out, const ConversionSettings& settings, OutputContext context,
              std::size_t memoryLimit = kDefaultMemoryLimit);
    ~LasWriter() override;
    void Begin() override;
    RowSink& Rows() override;
    void Finish(const PassResult& pass) override;
    /// Block writers when the rows were measured first; none when they are kept back.
    RowWriterMaker RowWriters() const override;

  private:
    class Store;
    class Stream;
    void WriteHeader(std::uint64_t rows);
    void WriteData();

    OutputBuffer& out_;
    const ConversionSettings& settings_;
    OutputContext context_;
    std::vector<LasCurve> curves_;
    std::unique_ptr<Store> store_;    // rows kept until Finish
    std::unique_ptr<Stream> stream_;  // rows written as they come
};

/// A sink that hands `next` the rows of a pass on `grid` that fit `layout`, a layout taken on
/// trust: it throws LasLayoutMiss at the first row beyond `layout.rows` or with a value wider
/// than the fields of `layout` (values as FormatValue writes them with `decimals`), before that
/// row reaches `next`.
std::unique_ptr<RowSink> GuardLasLayout(const ExactGrid& grid, const LasRowLayout& layout,
                                        int decimals, RowSink& next);

/// Share of a run's progress, in percent, that MeasureLasRows takes before the pass that writes.
inline constexpr int kLasMeasureShare = 20;

/// The layout of the LAS rows of `grid` on `log`: one pass over its frames from the current one,
/// the pass of ResampleOnGrid with its end rules, counting the rows and measuring their values
/// as FormatValue writes them with `decimals`, but writing nothing. Most values are judged by
/// their exponent alone. Reports the percentage passed to `progress`. The log's reader is left
/// after the frames it read; restart it (LogReader::RestartFrames) for the pass that writes.
LasRowLayout MeasureLasRows(const ExactGrid& grid, const std::vector<int>& selected, OpenedLog& log,
                            int decimals, const ProgressFn& progress = {});

}  // namespace bw
