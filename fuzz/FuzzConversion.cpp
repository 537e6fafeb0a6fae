// A whole conversion on arbitrary bytes: the log is opened from memory and converted with fuzzed
// settings. Every input must either be refused with bw::Error or give a table whose every line
// ends with CR LF, whose size is the one reported, and which is the same byte for byte when the
// run is repeated into memory.
//
// Input layout: byte 0 holds flags (bit 0 metric mode, bit 1 TAB mode, bit 2 concise mode, bit 3
// ',' as decimal separator, bit 4 take the texts Open proposes instead of the fuzzed ones); bytes
// 1 to 8 the check marks of curves 0 to 63; bytes 9 and 10 the printed curve count; then the
// texts of the three fields, each ended by a line feed; the rest is the log file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Error.h"
#include "OpenLog.h"
#include "RunConversion.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "FuzzConversion: %s\n", what);
    std::abort();
}

void Check(bool ok, const char* what) {
    if (!ok) Fail(what);
}

// Tables beyond this size are cut off: they show nothing a smaller one does not, and would
// only slow the fuzzer down.
constexpr std::uint64_t kMaxTable = std::uint64_t{1} << 20;

// A log with no curves has frames of no bytes, so its pass steps through the whole depth range
// without reading: up to tens of millions of steps for a header of garbage depths. Every step
// runs the same code, so such logs are tried only over a short range.
constexpr double kMaxStepsWithoutFrames = 100000;

// Checks the line ends as the bytes stream past and keeps only the start of the table.
class CheckingSink final : public bw::ByteSink {
  public:
    void Write(const char* data, std::size_t size) override {
        for (std::size_t i = 0; i < size; ++i) {
            if (data[i] == '\n') Check(last_ == '\r', "line feed without carriage return");
            last_ = data[i];
        }
        total_ += size;
        if (kept_.size() < kKeep) kept_.append(data, std::min(size, kKeep - kept_.size()));
        if (total_ > kMaxTable) throw bw::Error("fuzz: table cut off");
    }
    std::uint64_t Total() const { return total_; }
    char Last() const { return last_; }
    const std::string& Kept() const { return kept_; }
    static constexpr std::size_t kKeep = kMaxTable;

  private:
    std::uint64_t total_ = 0;
    char last_ = 0;
    std::string kept_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 11) return 0;
    const std::uint8_t flags = data[0];
    bw::RunRequest request;
    request.mode = (flags & 1) != 0 ? bw::UnitMode::Metric : bw::UnitMode::Decimetre;
    request.tabMode = (flags & 2) != 0;
    request.conciseMode = (flags & 4) != 0;
    request.decimalSeparator = (flags & 8) != 0 ? ',' : '.';
    const bool proposedTexts = (flags & 16) != 0;
    for (int i = 0; i < 64; ++i)
        request.selected.push_back(((data[1 + i / 8] >> (i % 8)) & 1) != 0);
    request.selectedCount = static_cast<std::int16_t>(data[9] | (data[10] << 8));

    std::string_view rest(reinterpret_cast<const char*>(data + 11), size - 11);
    std::string texts[3];
    for (auto& t : texts) {
        const auto lf = rest.find('\n');
        if (lf == std::string_view::npos) return 0;
        t = rest.substr(0, lf);
        rest.remove_prefix(lf + 1);
    }
    const std::vector<std::uint8_t> logBytes(rest.begin(), rest.end());

    auto open = [&] {
        return bw::OpenLogBytes("fuzz.LOG", logBytes, bw::UnitMode::Decimetre,
                                request.decimalSeparator);
    };
    bw::OpenResult opened;
    try {
        opened = open();
    } catch (const bw::Error&) {
        return 0;
    }
    const bw::LogHeader& h = opened.log.header;
    if (h.CurveCount <= 0 && (static_cast<double>(h.EndDepth) - h.StartDepth) / h.SampleInterval >
                                 kMaxStepsWithoutFrames) {
        return 0;
    }
    if (proposedTexts) {
        texts[0] = opened.view.Edit3;
        texts[1] = opened.view.Edit4;
        texts[2] = opened.view.Edit5;
    }
    request.startText = texts[0];
    request.endText = texts[1];
    request.stepText = texts[2];

    CheckingSink sink;
    bw::RunReport report;
    try {
        report = bw::ConvertToSink(request, opened.log, sink, [](int) {});
    } catch (const bw::Error&) {
        return 0;
    }
    Check(!opened.log.IsOpen(), "a finished run left the log open");
    Check(report.bytes == sink.Total(), "reported size differs from the bytes written");
    Check(sink.Last() == '\n', "table does not end with a line end");
    Check(report.bytes >= report.rows * 15, "fewer bytes than the rows need");

    if (sink.Total() <= CheckingSink::kKeep) {
        bw::OpenResult again = open();
        const bw::MemoryTable table = bw::ConvertToMemory(request, again.log);
        Check(table.bytes == sink.Kept(), "the same run gave other bytes");
        Check(table.report.rows == report.rows && table.report.bytes == report.bytes &&
                  table.report.warnings == report.warnings,
              "the same run reported otherwise");
    }
    return 0;
}
