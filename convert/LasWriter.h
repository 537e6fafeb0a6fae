#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OutputFormat.h"

namespace bw {

/// The value that stands for a missing sample in every LAS file written here.
inline constexpr std::string_view kLasNull = "-999.25";

/// One line of the ~Curve section.
struct LasCurve {
    std::string mnemonic;
    std::string description;
};

/// `raw` (GB18030 bytes) as printable ASCII for a LAS description: printable ASCII stays, except
/// ':' and '~', which LAS readers take for delimiters; every other character becomes "<U+XXXX>"
/// (its Unicode code point) and a byte that does not decode "\xNN". Spaces around it are dropped.
std::string ReadableAscii(std::string_view raw);

/// The ~Curve lines of the curves `indexes` with the raw `names`. A name that is printable ASCII
/// without spaces, full stops, colons, commas, '#' and '~' (spaces around it aside) is its own
/// mnemonic. An empty or unclean name becomes "C" and its two-digit curve index ("C07"), and a
/// repeat (ignoring ASCII case, "DEPT" included) gets "_2", "_3" ... appended ("GR_2"). The
/// description is the name in its readable ASCII form, or "curve N" when the name is empty.
std::vector<LasCurve> LasCurves(const std::vector<std::string>& names,
                                const std::vector<int>& indexes);

/// Throws bw::Error naming `logPath` when the output depths of `settings` have a unit that LAS
/// cannot name: decimetre mode on a log with interval 1, whose depths are then decimetres.
/// Every other run is taken to give depths in metres.
void CheckLasDepthUnit(const ConversionSettings& settings, const LogHeader& header,
                       const std::string& logPath);

/// The date as LAS files written now carry it: today's local date, "YYYY-MM-DD".
std::string TodayDate();

/// A LAS 2.0 file, one line per depth (WRAP NO): ~Version, ~Well, ~Curve, ~Other (when a header
/// text is clean ASCII) and ~ASCII, with CR LF line ends and only printable ASCII. The rows lie
/// on the context's exact grid, which writes the depths, STRT, STOP and STEP; values are written
/// in their shortest exact form or with the context's fixed decimals.
///
/// STOP stands in ~Well before the data but depends on the rows, so the rows are kept until
/// Finish: as the texts of their values, in memory up to `memoryLimit` bytes and beyond that in
/// an unnamed temporary file in the context's spool folder. Memory stays flat whatever the log's
/// size, and each value is formatted once, the fields padded to the width the widest needs.
class LasWriter final : public OutputWriter {
  public:
    /// Rows kept in memory before the row store moves to a temporary file.
    static constexpr std::size_t kDefaultMemoryLimit = std::size_t{4} << 20;

    /// Writes into `out` the selected curves of `settings`, described from `context`.
    LasWriter(OutputBuffer& out, const ConversionSettings& settings, OutputContext context,
              std::size_t memoryLimit = kDefaultMemoryLimit);
    ~LasWriter() override;
    void Begin() override {}
    RowSink& Rows() override;
    void Finish(const PassResult& pass) override;

  private:
    class Store;
    void WriteHeader();
    void WriteData();

    OutputBuffer& out_;
    const ConversionSettings& settings_;
    OutputContext context_;
    std::vector<LasCurve> curves_;
    std::unique_ptr<Store> store_;
};

}  // namespace bw
