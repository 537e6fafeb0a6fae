#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "LogBuilder.h"
#include "RunConversion.h"

namespace bw::test {

/// The demo log of the repository (made by tools/make_demo_log with its defaults).
inline std::string DemoLogPath() {
    if (const char* root = std::getenv("BOREWISE_SOURCE_DIR")) {
        return std::string(root) + "/examples/demo.ZH";
    }
    const std::string here = __FILE__;
    return here.substr(0, here.rfind("/tests/")) + "/examples/demo.ZH";
}

/// A metric run of all 8 curves over the window typed as `start`, `end`, `step`, into `format`.
inline RunRequest AllCurvesRequest(OutputFormat format, const char* start, const char* end,
                                   const char* step) {
    RunRequest r;
    r.startText = start;
    r.endText = end;
    r.stepText = step;
    r.mode = UnitMode::Metric;
    r.selected.assign(8, true);
    r.selectedCount = 8;
    r.format = format;
    r.lasDate = "2024-05-01";
    return r;
}

/// The settings of the demo goldens: five metres from the top, every second frame, all curves.
inline RunRequest DemoRequest(OutputFormat format) {
    return AllCurvesRequest(format, "1000", "1005", "0.25");
}

/// A log with everything an export must cope with: a GB2312 name, an empty name, repeated names
/// (one differing only in case, one taking the depth's mnemonic), a name with a comma and a
/// quote, a name padded with spaces, NaN and infinite values, a value as wide as a table cell,
/// halfway and negative-zero values, a colon in the first title text and a GB2312 second one.
/// The file stops after the frame at 502 while its header promises frames up to 503.
inline LogSpec EdgeCaseLog() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    LogSpec spec{
        .textA = "\xB2\xE2\xCA\xD4 RUN 3",  // "测试 RUN 3"
        .textB = "EDGE WELL: 7",
        .curveCount = 8,
        .names = {"GR", "\xC9\xEE\xB6\xC8" /* "深度" */, "", "GR", "SP  ", "A,\"B", "gr", "DEPT"},
        .startDepth = 500.0f,
        .endDepth = 503.0f,
        .sampleInterval = 0.25f,
        .frames = {}};
    for (int k = 0; k <= 8; ++k) {
        const float kf = static_cast<float>(k);
        spec.frames.push_back({
            10.0f * (kf + 1.0f),
            k == 3 ? nan : 1.5f + 0.25f * kf,
            k == 4 ? -12345678.9f : (k == 0 ? -0.0f : 0.0005f * kf),
            k == 5 ? inf : 100.0f - kf,
            -50.0625f - kf,
            1234567.875f,
            k == 7 ? -inf : 0.1875f * kf,
            500.0f + 0.25f * kf,
        });
    }
    return spec;
}

/// The settings of the edge-case goldens: every curve, 0.375 apart, so rows are interpolated.
inline RunRequest EdgeCaseRequest(OutputFormat format) {
    return AllCurvesRequest(format, "500", "503", "0.375");
}

}  // namespace bw::test

namespace bw::test {

/// Converts `spec` (built in memory) with `request`.
inline MemoryTable ConvertSpec(const LogSpec& spec, const RunRequest& request) {
    OpenResult opened = OpenLogBytes("edge.LOG", BuildLog(spec), UnitMode::Decimetre, '.');
    return ConvertToMemory(request, opened.log);
}

/// A log's bytes read once, front to back, as from standard input: it cannot go back, so a LAS
/// run keeps its rows until the pass has ended.
class ForwardOnlySource final : public ByteSource {
  public:
    explicit ForwardOnlySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::size_t Read(void* buffer, std::size_t size) override { return bytes_.Read(buffer, size); }

  private:
    MemorySource bytes_;
};

/// A log in memory whose bytes `change` alters each time it is read again from an earlier
/// offset, as a file rewritten between two passes over its frames. It gives at most 64 bytes a
/// read, as a slow disk may, so that the reader's buffer never holds the whole log and a second
/// pass reads the bytes again.
class ChangingSource final : public ByteSource {
  public:
    ChangingSource(std::vector<std::uint8_t> bytes,
                   std::function<void(std::vector<std::uint8_t>&)> change)
        : bytes_(std::move(bytes)), change_(std::move(change)) {}
    std::size_t Read(void* buffer, std::size_t size) override {
        const std::size_t n = std::min({size, bytes_.size() - position_, std::size_t{64}});
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), n,
                    static_cast<std::uint8_t*>(buffer));
        position_ += n;
        return n;
    }
    bool CanSeek() const override { return true; }
    void SeekTo(std::uint64_t offset) override {
        change_(bytes_);
        position_ = std::min<std::size_t>(offset, bytes_.size());
    }

  private:
    std::vector<std::uint8_t> bytes_;
    std::function<void(std::vector<std::uint8_t>&)> change_;
    std::size_t position_ = 0;
};

/// `source` opened as a log called `name`, as Open leaves it.
inline OpenedLog OpenSource(const std::string& name, std::unique_ptr<ByteSource> source) {
    OpenedLog log;
    log.path = name;
    log.reader = std::make_unique<LogReader>(std::move(source));
    log.header = ReadLogHeader(*log.reader, name);
    return log;
}

/// Converts `spec` with `request`, its bytes read once as from standard input.
inline MemoryTable ConvertSpecOnce(const LogSpec& spec, const RunRequest& request) {
    OpenedLog log = OpenSource("edge.LOG", std::make_unique<ForwardOnlySource>(BuildLog(spec)));
    return ConvertToMemory(request, log);
}

/// A sink that cannot take back what it was given, as a pipe cannot: a LAS run into it measures
/// its rows before it writes any.
class OnceSink final : public ByteSink {
  public:
    explicit OnceSink(std::string& out) : out_(out) {}
    void Write(const char* data, std::size_t size) override { out_.append(data, size); }

  private:
    std::string& out_;
};

/// Converts `log` with `request` into memory that cannot be taken back (OnceSink).
inline MemoryTable ConvertIntoOnceSink(const RunRequest& request, OpenedLog& log,
                                       const ProgressFn& progress = {}) {
    MemoryTable table;
    OnceSink sink(table.bytes);
    table.report = ConvertToSink(request, log, sink, progress);
    return table;
}

/// Converts the demo log with `request`.
inline MemoryTable ConvertDemo(const RunRequest& request) {
    OpenResult opened = OpenLogFile(DemoLogPath(), UnitMode::Decimetre, '.');
    return ConvertToMemory(request, opened.log);
}

/// The data cells of a table written in TAB mode and concise mode, each without its padding.
inline std::vector<std::vector<std::string>> TableCells(const std::string& table) {
    std::vector<std::vector<std::string>> rows;
    std::size_t from = 0;
    for (int line = 1; from < table.size(); ++line) {
        const std::size_t end = table.find("\r\n", from);
        const std::string text = table.substr(from, end - from);
        from = end + 2;
        if (line <= 6) continue;  // titles, settings, names, dashes, column headings
        std::vector<std::string> cells;
        std::size_t at = 0;
        for (;;) {
            const std::size_t tab = text.find('\t', at);
            std::string cell = text.substr(at, tab - at);
            cell.erase(0, cell.find_first_not_of(' '));
            cells.push_back(cell);
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

/// `request` for the table in TAB mode and concise mode, the layout TableCells reads.
inline RunRequest AsTabTable(RunRequest request) {
    request.format = OutputFormat::Table;
    request.tabMode = true;
    request.conciseMode = true;
    return request;
}

/// One conversion that the format tests repeat in every format.
struct FormatRun {
    const char* name;
    std::function<MemoryTable(const RunRequest&)> convert;
    RunRequest request;
};

/// The demo and the edge-case runs of the goldens, into `format`.
inline std::vector<FormatRun> GoldenRuns(OutputFormat format) {
    return {
        {"demo", ConvertDemo, DemoRequest(format)},
        {"edge case", [](const RunRequest& r) { return ConvertSpec(EdgeCaseLog(), r); },
         EdgeCaseRequest(format)},
    };
}

/// "start + i × step" worked out exactly in decimal and written out, for comparing depths.
inline std::string ExactDepthText(double start, double step, std::size_t i) {
    // Ten-thousandths hold every depth these tests use.
    const auto units = static_cast<long long>(start * 10000.0 + 0.5) +
                       static_cast<long long>(i) * static_cast<long long>(step * 10000.0 + 0.5);
    std::string digits = std::to_string(units);
    while (digits.size() < 5) digits.insert(0, "0");
    return digits.substr(0, digits.size() - 4) + "." + digits.substr(digits.size() - 4);
}

/// True for the table's texts of values that are not finite numbers.
inline bool IsTableNonFinite(const std::string& cell) {
    return cell == "+NAN" || cell == "-NAN" || cell == "+INF" || cell == "-INF";
}

}  // namespace bw::test
