#include "LasWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Error.h"
#include "NumberFormat.h"

namespace bw {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
// Data fields are never narrower than this, so that ordinary logs line up like the table does.
constexpr std::size_t kMinFieldWidth = 10;
// The gap between the unit and the value column of a header line. Some readers find the value
// only after a run of at least four spaces.
constexpr std::string_view kValueGap = "    ";

void AppendNumber(std::string& out, int value, int digits) {
    char text[16];
    const char* end = std::to_chars(text, text + sizeof text, value).ptr;
    for (auto n = end - text; n < digits; ++n) out += '0';
    out.append(text, static_cast<std::size_t>(end - text));
}

std::string Fixed3(float value) {
    char text[kMaxFixed3Chars];
    return std::string(text, FormatFixed3(text, value, 0));
}

// The depth as the table prints it, in thousandths; false when it has too many digits to count.
bool PrintedThousandths(float depth, std::int64_t& thousandths) {
    char text[kMaxFixed3Chars];
    const char* end = FormatFixed3(text, depth, 0);
    const char* p = text;
    const bool negative = *p == '-';
    if (negative) ++p;
    std::int64_t n = 0;
    int digits = 0;
    for (; p != end; ++p) {
        if (*p == '.') continue;
        if (*p < '0' || *p > '9' || ++digits > 18) return false;
        n = n * 10 + (*p - '0');
    }
    thousandths = negative ? -n : n;
    return true;
}

void Pad(OutputBuffer& out, std::size_t count) {
    for (; count > 0; --count) out.Put(' ');
}

// One header line: mnemonic and unit, the value right-aligned, the description. `unitWidth` and
// `valueWidth` line the columns up within a block of lines.
struct HeaderLine {
    std::string mnemonicAndUnit;
    std::string value;
    std::string description;
};

void WriteHeaderLines(OutputBuffer& out, const std::vector<HeaderLine>& lines,
                      std::size_t unitWidth, std::size_t valueWidth) {
    for (const HeaderLine& line : lines) {
        out.Put(' ');
        out.Append(line.mnemonicAndUnit);
        Pad(out, unitWidth - line.mnemonicAndUnit.size());
        out.Append(kValueGap);
        Pad(out, valueWidth - line.value.size());
        out.Append(line.value);
        out.Append(" : ");
        out.Append(line.description);
        out.Append(kLineEnd);
    }
}

void Widen(const std::vector<HeaderLine>& lines, std::size_t& unitWidth, std::size_t& valueWidth) {
    for (const HeaderLine& line : lines) {
        unitWidth = std::max(unitWidth, line.mnemonicAndUnit.size());
        valueWidth = std::max(valueWidth, line.value.size());
    }
}

// A data field right-aligned in `width`; a value that is not a finite number is the null value.
inline char* Field(char* p, float value, std::size_t width) {
    if (std::isfinite(value)) return FormatFixed3(p, value, static_cast<int>(width));
    const std::size_t pad = width > kLasNull.size() ? width - kLasNull.size() : 0;
    std::memset(p, ' ', pad);
    std::memcpy(p + pad, kLasNull.data(), kLasNull.size());
    return p + pad + kLasNull.size();
}

int OpenUnnamedFile(const std::string& dir) {
#ifdef O_TMPFILE
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    // File systems without unnamed files: a named one, removed at once.
    std::string pattern =
        dir + (dir.empty() || dir.back() != '/' ? "/" : "") + ".borewise-rows-XXXXXX";
    const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (named >= 0) ::unlink(pattern.c_str());
    return named;
}

std::string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

}  // namespace

// The rows of the pass, kept until the header can be written, with what the header needs.
class LasWriter::Store final : public RowSink {
  public:
    Store(std::size_t valuesPerRow, float outStep, std::string spoolDir, std::size_t memoryLimit)
        : recordFloats_(valuesPerRow + 1), spoolDir_(std::move(spoolDir)) {
        const std::size_t limitFloats = memoryLimit / sizeof(float);
        capacity_ = std::max<std::size_t>(1, limitFloats / recordFloats_) * recordFloats_;
        stepKnown_ = PrintedThousandths(outStep, stepThousandths_);
    }
    ~Store() override {
        if (fd_ >= 0) ::close(fd_);
    }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    void Row(float depth, std::span<const float> values) override {
        // Rows of another width would shift every later row of the store.
        if (values.size() + 1 != recordFloats_) {
            throw Error("LAS output: a row of " + std::to_string(values.size()) +
                        " values reached a file of " + std::to_string(recordFloats_ - 1) +
                        " curves");
        }
        std::int64_t thousandths = 0;
        const bool counted = PrintedThousandths(depth, thousandths);
        if (rows == 0) {
            first = depth;
        } else if (!counted || !previousCounted_ || !stepKnown_ ||
                   thousandths - previousThousandths_ != stepThousandths_) {
            evenlySpaced = false;
        }
        last = depth;
        previousCounted_ = counted;
        previousThousandths_ = thousandths;
        ++rows;

        Widest(depth);
        for (const float v : values) Widest(v);

        if (buffer_.size() + recordFloats_ > capacity_) Spill();
        // Grown by doubling up to the limit and never past it: a small log takes little memory.
        if (buffer_.size() + recordFloats_ > buffer_.capacity()) {
            buffer_.reserve(
                std::min(capacity_, std::max(2 * buffer_.capacity(), 64 * recordFloats_)));
        }
        buffer_.push_back(depth);
        buffer_.insert(buffer_.end(), values.begin(), values.end());
    }

    /// Calls `each` with every row in order: the depth, then the values.
    template <typename Each>
    void Replay(Each&& each) {
        std::uint64_t replayed = 0;
        if (fd_ < 0) {
            replayed = ForEachRecord(buffer_.data(), buffer_.size(), each);
        } else {
            Spill();
            if (::lseek(fd_, 0, SEEK_SET) != 0) Fail("read back", errno);
            buffer_.resize(capacity_);
            for (;;) {
                const std::size_t got = ReadBlock(buffer_.data(), capacity_);
                replayed += ForEachRecord(buffer_.data(), got, each);
                if (got < capacity_) break;
            }
        }
        // A row store that gives back other rows than it took would write a wrong file.
        if (replayed != rows) Fail("read back", EIO);
    }

    std::uint64_t rows = 0;
    float first = 0.0f;
    float last = 0.0f;
    bool evenlySpaced = true;
    bool anyFinite = false;
    float lowest = 0.0f;   ///< the most negative finite number written
    float highest = 0.0f;  ///< the largest finite number written

  private:
    void Widest(float v) {
        if (!std::isfinite(v)) return;
        if (!anyFinite || v < lowest) lowest = v;
        if (!anyFinite || v > highest) highest = v;
        anyFinite = true;
    }

    template <typename Each>
    std::uint64_t ForEachRecord(const float* data, std::size_t floats, Each& each) {
        std::uint64_t count = 0;
        for (std::size_t at = 0; at + recordFloats_ <= floats; at += recordFloats_, ++count) {
            each(data[at], std::span<const float>(data + at + 1, recordFloats_ - 1));
        }
        return count;
    }

    // Moves the buffered rows to the temporary file, creating it the first time.
    void Spill() {
        if (buffer_.empty()) return;
        if (fd_ < 0) Open();
        const char* p = reinterpret_cast<const char*>(buffer_.data());
        std::size_t left = buffer_.size() * sizeof(float);
        while (left > 0) {
            const ssize_t n = ::write(fd_, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) Fail("store", n < 0 ? errno : ENOSPC);
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        buffer_.clear();
    }

    // Fills `data` with up to `floats` floats; returns how many arrived (fewer only at the end).
    std::size_t ReadBlock(float* data, std::size_t floats) {
        char* p = reinterpret_cast<char*>(data);
        const std::size_t want = floats * sizeof(float);
        std::size_t got = 0;
        while (got < want) {
            const ssize_t n = ::read(fd_, p + got, want - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) Fail("read back", errno);
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        return got / sizeof(float);
    }

    // The spool folder first, since the output must fit on that disk anyway; the system's
    // temporary folder when that one cannot hold files.
    void Open() {
        const std::string preferred = spoolDir_.empty() ? TempFolder() : spoolDir_;
        fd_ = OpenUnnamedFile(preferred);
        if (fd_ >= 0) {
            where_ = preferred;
            return;
        }
        const int firstError = errno;
        if (!spoolDir_.empty()) {
            const std::string fallback = TempFolder();
            fd_ = OpenUnnamedFile(fallback);
            if (fd_ >= 0) {
                where_ = fallback;
                return;
            }
        }
        throw Error(QuotePath(preferred) +
                    ": LAS output: cannot create a temporary file for the rows: " +
                    SystemReason(firstError));
    }

    [[noreturn]] void Fail(const char* what, int err) {
        throw Error(QuotePath(where_) + ": LAS output: cannot " + what +
                    " the rows in a temporary file: " + SystemReason(err));
    }

    std::size_t recordFloats_;
    std::size_t capacity_ = 0;  // floats held in memory at most
    std::vector<float> buffer_;
    std::string spoolDir_;
    std::string where_;  // the folder of the temporary file
    int fd_ = -1;
    bool stepKnown_ = false;
    std::int64_t stepThousandths_ = 0;
    bool previousCounted_ = false;
    std::int64_t previousThousandths_ = 0;
};

void CheckLasDepthUnit(const ConversionSettings& settings, const LogHeader& header,
                       const std::string& logPath) {
    if (settings.Mode == UnitMode::Decimetre && header.SampleInterval == 1.0f) {
        throw Error(QuotePath(logPath) +
                    ": LAS output: the log's interval is 1, so in decimetre mode its depths are "
                    "decimetres, a depth unit LAS cannot name; convert it in metric mode "
                    "(--metric) to write the depths in metres");
    }
}

std::string TodayDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string date;
    AppendNumber(date, local.tm_year + 1900, 4);
    date += '-';
    AppendNumber(date, local.tm_mon + 1, 2);
    date += '-';
    AppendNumber(date, local.tm_mday, 2);
    return date;
}

LasWriter::LasWriter(OutputBuffer& out, const ConversionSettings& settings, OutputContext context,
                     std::size_t memoryLimit)
    : out_(out),
      settings_(settings),
      context_(std::move(context)),
      curves_(LasCurves(context_.names, SelectedIndexes(settings, context_.names.size()),
                        context_.mnemonics.get(), context_.lasEncoding)),
      store_(std::make_unique<Store>(curves_.size(), settings.OutStep, context_.spoolDir,
                                     memoryLimit)) {}

LasWriter::~LasWriter() = default;

RowSink& LasWriter::Rows() {
    return *store_;
}

void LasWriter::Finish(const PassResult&) {
    WriteHeader();
    out_.Append("~ASCII");
    out_.Append(kLineEnd);
    WriteData();
}

void LasWriter::WriteHeader() {
    const Store& s = *store_;
    // Without rows there is no first or last depth: both are where the rows would have begun,
    // and no step can be seen.
    const float start = s.rows > 0 ? s.first : settings_.OutStart;
    const float stop = s.rows > 0 ? s.last : settings_.OutStart;
    const float step = s.rows > 0 && s.evenlySpaced ? settings_.OutStep : 0.0f;

    const auto title = [&](const std::string& text) {
        return LasTitleValue(text, context_.lasEncoding);
    };
    const std::string date = context_.lasDate.empty() ? TodayDate() : context_.lasDate;

    const std::vector<HeaderLine> version = {
        {"VERS.", "2.0", "CWLS LOG ASCII STANDARD - VERSION 2.0"},
        {"WRAP.", "NO", "ONE LINE PER DEPTH STEP"},
    };
    const std::vector<HeaderLine> well = {
        {"STRT.M", Fixed3(start), "START DEPTH"},
        {"STOP.M", Fixed3(stop), "STOP DEPTH"},
        {"STEP.M", Fixed3(step), "STEP"},
        {"NULL.", std::string(kLasNull), "NULL VALUE"},
        {"COMP.", title(context_.textA), "COMPANY"},
        {"WELL.", title(context_.textB), "WELL"},
        {"FLD.", "", "FIELD"},
        {"LOC.", "", "LOCATION"},
        {"PROV.", "", "PROVINCE"},
        {"SRVC.", "", "SERVICE COMPANY"},
        {"DATE.", date, "CONVERSION DATE"},
        {"UWI.", "", "UNIQUE WELL ID"},
    };
    std::vector<HeaderLine> curves = {{"DEPT.M", "", "DEPTH"}};
    for (const LasCurve& c : curves_) curves.push_back({c.mnemonic + ".", "", c.description});

    std::size_t unitWidth = 0;
    std::size_t valueWidth = 0;
    Widen(version, unitWidth, valueWidth);
    Widen(well, unitWidth, valueWidth);
    out_.Append("~Version Information");
    out_.Append(kLineEnd);
    WriteHeaderLines(out_, version, unitWidth, valueWidth);
    out_.Append("~Well Information");
    out_.Append(kLineEnd);
    WriteHeaderLines(out_, well, unitWidth, valueWidth);

    std::size_t curveWidth = 0;
    std::size_t noValue = 0;
    Widen(curves, curveWidth, noValue);
    out_.Append("~Curve Information");
    out_.Append(kLineEnd);
    WriteHeaderLines(out_, curves, curveWidth, noValue);

    // The title lines in the table's order, exactly, so that nothing of them is lost.
    std::vector<std::string> other;
    for (const std::string* text : {&context_.textB, &context_.textA}) {
        std::string line = LasOtherLine(*text, context_.lasEncoding);
        if (!line.empty()) other.push_back(std::move(line));
    }
    if (!other.empty()) {
        out_.Append("~Other Information");
        out_.Append(kLineEnd);
        for (const std::string& line : other) {
            out_.Append(line);
            out_.Append(kLineEnd);
        }
    }
}

void LasWriter::WriteData() {
    Store& s = *store_;
    std::size_t width = std::max(kMinFieldWidth, kLasNull.size());
    if (s.anyFinite) {
        char text[kMaxFixed3Chars];
        // The widest text belongs to the largest number or to the most negative one.
        width = std::max(width, static_cast<std::size_t>(FormatFixed3(text, s.lowest, 0) - text));
        width = std::max(width, static_cast<std::size_t>(FormatFixed3(text, s.highest, 0) - text));
    }
    const std::size_t fieldRoom = std::max(width, kMaxFixed3Chars) + 1;
    // The rows are counted against the store's total; the percentage is told only when it
    // changes, so the count costs one comparison a row.
    const ProgressFn& progress = context_.finishProgress;
    const std::uint64_t total = s.rows;
    std::uint64_t written = 0;
    std::uint64_t nextReport = 0;
    auto count = [&] {
        if (!progress || ++written < nextReport) return;
        const std::uint64_t percent = written * 100 / total;
        progress(static_cast<int>(percent));
        // The first row count at which the percentage goes up by one.
        nextReport = ((percent + 1) * total + 99) / 100;
    };
    s.Replay([&](float depth, std::span<const float> values) {
        count();
        const std::size_t room = fieldRoom * (values.size() + 1) + kLineEnd.size();
        if (room > OutputBuffer::kMaxReserve) {
            // Wider than any log can make it: one reservation per field.
            out_.Commit(Field(out_.Reserve(fieldRoom), depth, width));
            for (const float v : values) {
                char* q = out_.Reserve(fieldRoom);
                *q++ = ' ';
                out_.Commit(Field(q, v, width));
            }
            out_.Append(kLineEnd);
            return;
        }
        char* p = Field(out_.Reserve(room), depth, width);
        for (const float v : values) {
            *p++ = ' ';
            p = Field(p, v, width);
        }
        std::memcpy(p, kLineEnd.data(), kLineEnd.size());
        out_.Commit(p + kLineEnd.size());
    });
}

}  // namespace bw
