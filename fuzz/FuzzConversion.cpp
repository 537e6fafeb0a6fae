// A whole conversion on arbitrary bytes: the log is opened from memory and converted with fuzzed
// settings. Every input must either be refused with bw::Error or give a table whose every line
// ends with CR LF, whose size is the one reported, and which is the same byte for byte when the
// run is repeated into memory.
//
// The format and the main settings come from the input too, so the LAS and CSV writers are
// fuzzed as well as the table; a flag sends the run through a real output file, whose bytes must
// be the memory table's and which must leave no other file behind.
//
// Input layout: byte 0 holds flags (bit 0 metric mode, bit 1 TAB mode, bit 2 concise mode, bit 3
// ',' as decimal separator, bit 4 take the texts Open proposes instead of the fuzzed ones, bits 5
// and 6 the format: 0 table, 1 LAS, 2 CSV, 3 CSV without byte order mark and with formula-like
// names defused, bit 7 also write the table into a file); bytes
// 1 to 8 the check marks of curves 0 to 63; bytes 9 and 10 the printed curve count; then the
// texts of the three fields and the decimals of LAS and CSV values (empty for the shortest
// texts, else 0 to 20), each ended by a line feed; the rest is the log file.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Error.h"
#include "NumberFormat.h"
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

// A folder of this process's own for tables written through files, removed at exit.
class TableFolderHolder {
  public:
    TableFolderHolder() {
        path_ = (std::filesystem::temp_directory_path() / "fuzzconv.XXXXXX").string();
        if (::mkdtemp(path_.data()) == nullptr) Fail("cannot make a folder for tables");
    }
    ~TableFolderHolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TableFolderHolder(const TableFolderHolder&) = delete;
    TableFolderHolder& operator=(const TableFolderHolder&) = delete;
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

const std::string& TableFolder() {
    static const TableFolderHolder folder;
    return folder.Path();
}

// The run again through RunConversion into a file: the same bytes, and nothing else left.
void CheckThroughFile(bw::RunRequest request, const std::vector<std::uint8_t>& logBytes,
                      const bw::MemoryTable& memory) {
    const std::string path = TableFolder() + "/table.out";
    request.outputPath = path;
    request.sync = false;  // the syncs are the same calls every time and slow the fuzzer down
    bw::OpenResult opened =
        bw::OpenLogBytes("fuzz.LOG", logBytes, bw::UnitMode::Decimetre, request.decimalSeparator);
    const bw::RunReport report = bw::RunConversion(request, opened.log);
    std::string bytes;
    if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
        char block[65536];
        for (std::size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;)
            bytes.append(block, n);
        std::fclose(in);
    }
    Check(bytes == memory.bytes, "the table written into a file differs from memory");
    Check(report.bytes == memory.report.bytes, "the file run reported another size");
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TableFolder())) {
        (void)entry;
        ++entries;
    }
    Check(entries == 1, "the file run left another file behind");
    std::filesystem::remove(path);
}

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
    const int format = (flags >> 5) & 3;
    request.format = format == 0   ? bw::OutputFormat::Table
                     : format == 1 ? bw::OutputFormat::Las
                                   : bw::OutputFormat::Csv;
    request.csvByteOrderMark = format != 3;
    request.csvSafe = format == 3;
    request.lasDate = "2026-01-01";  // the same in every run, so repeats compare
    const bool throughFile = (flags & 128) != 0;
    for (int i = 0; i < 64; ++i)
        request.selected.push_back(((data[1 + i / 8] >> (i % 8)) & 1) != 0);
    request.selectedCount = static_cast<std::int16_t>(data[9] | (data[10] << 8));

    std::string_view rest(reinterpret_cast<const char*>(data + 11), size - 11);
    std::string texts[4];
    for (auto& t : texts) {
        const auto lf = rest.find('\n');
        if (lf == std::string_view::npos) return 0;
        t = rest.substr(0, lf);
        rest.remove_prefix(lf + 1);
    }
    const std::vector<std::uint8_t> logBytes(rest.begin(), rest.end());
    if (!texts[3].empty()) {
        int decimals = -1;
        const char* end = texts[3].data() + texts[3].size();
        const auto parsed = std::from_chars(texts[3].data(), end, decimals);
        if (parsed.ec != std::errc{} || parsed.ptr != end || decimals < 0 ||
            decimals > bw::kMaxValueDecimals) {
            return 0;
        }
        request.valueDecimals = decimals;
    }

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
    // A table row is at least a 13-character depth and CR LF; a CSV or LAS row at least a depth
    // of one digit (a whole-number grid writes no decimals) and CR LF.
    const std::uint64_t rowBytes = request.format == bw::OutputFormat::Table ? 15 : 3;
    Check(report.bytes >= report.rows * rowBytes, "fewer bytes than the rows need");

    if (sink.Total() <= CheckingSink::kKeep) {
        bw::OpenResult again = open();
        const bw::MemoryTable table = bw::ConvertToMemory(request, again.log);
        Check(table.bytes == sink.Kept(), "the same run gave other bytes");
        Check(table.report.rows == report.rows && table.report.bytes == report.bytes &&
                  table.report.warnings == report.warnings,
              "the same run reported otherwise");
        if (throughFile) CheckThroughFile(request, logBytes, table);
    }
    return 0;
}
