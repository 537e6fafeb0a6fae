#include "LasWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Error.h"
#include "FloatText.h"
#include "NumberFormat.h"
#include "ValueWidth.h"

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

// `text` right-aligned in `width`.
inline char* Field(char* p, std::string_view text, std::size_t width) {
    const std::size_t pad = width > text.size() ? width - text.size() : 0;
    std::memset(p, ' ', pad);
    std::memcpy(p + pad, text.data(), text.size());
    return p + pad + text.size();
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

// Rows of another width or out of order would shift every later row of the file.
void CheckGridRow(std::size_t values, std::size_t valuesPerRow, std::uint64_t index,
                  std::uint64_t rows) {
    if (values != valuesPerRow) {
        throw Error("LAS output: a row of " + std::to_string(values) +
                    " values reached a file of " + std::to_string(valuesPerRow) + " curves");
    }
    if (index != rows) {
        throw Error("LAS output: grid point " + std::to_string(index) + " came after " +
                    std::to_string(rows) + " rows");
    }
}

[[noreturn]] void OffTheGrid() {
    // STRT, STOP and every depth come from the grid; a row without its place has none.
    throw Error("LAS output: a row came without its place on the depth grid");
}

// One width for every field: the widest value's, depth's or the null value's, and at least
// kMinFieldWidth. The widest depth is the first or the last.
std::size_t FieldWidth(const ExactGrid& grid, std::uint64_t rows, std::size_t widestValue) {
    std::size_t width = std::max({kMinFieldWidth, kLasNull.size(), widestValue});
    if (rows > 0) {
        width = std::max(width, grid.PointText(0).size());
        width = std::max(width, grid.PointText(rows - 1).size());
    }
    return width;
}

// Counts the rows of a pass and finds the widest value text, writing nothing. A value whose
// bound does not pass the widest so far (and the narrowest field) cannot widen the fields, so
// only the others are formatted, which are few once the widest kind of value has been seen.
class MeasuringSink final : public RowSink {
  public:
    explicit MeasuringSink(int decimals) : decimals_(decimals), bound_(decimals) { Judge(); }

    void Row(float, std::span<const float>) override { OffTheGrid(); }

    void GridRow(std::uint64_t, double, std::span<const float> values) override {
        ++rows;
        // Most rows hold only values of exponents that cannot widen the fields: their range of
        // magnitudes settles the row at once.
        const MagnitudeRange range = RowMagnitudes(values);
        const std::uint32_t low = range.least >> 23;
        const std::uint32_t high = range.most >> 23;
        if (low <= high && widening_[high + 1] == widening_[low]) return;
        for (const float v : values) {
            if (bound_(v) <= enough_) continue;
            char text[kMaxValueChars];
            const auto length = static_cast<std::size_t>(FormatValue(text, v, decimals_) - text);
            widest = std::max(widest, length);
            if (length > enough_) {
                enough_ = length;
                Judge();
            }
        }
    }

    std::uint64_t rows = 0;
    std::size_t widest = 0;

  private:
    // Counts, exponent by exponent, those whose values of either sign (powers of two included)
    // might be longer than enough_, so that a range of exponents is judged by one subtraction.
    void Judge() {
        for (std::uint32_t e = 0; e < 256; ++e) {
            std::size_t worst = 0;
            for (const std::uint32_t bits : {e << 23, (e << 23) | 1u}) {
                for (const std::uint32_t sign : {0u, 0x80000000u}) {
                    worst = std::max(worst, bound_(std::bit_cast<float>(bits | sign)));
                }
            }
            widening_[e + 1] = static_cast<std::uint16_t>(widening_[e] + (worst > enough_ ? 1 : 0));
        }
    }

    int decimals_;
    ValueWidthBound bound_;
    std::size_t enough_ = kMinFieldWidth;  // no value up to this long changes the width
    std::array<std::uint16_t, 257> widening_{};
};

// Hands on the rows that fit a layout taken on trust, and throws LasLayoutMiss at the first that
// does not, before it goes on: on the thread that reads, so that a miss ends the pass at the
// same row whatever the threads that format.
class LayoutGuard final : public RowSink {
  public:
    LayoutGuard(std::size_t width, std::uint64_t rows, int decimals, RowSink& next)
        : measure_(decimals), width_(width), rows_(rows), next_(next) {}

    void Row(float, std::span<const float>) override { OffTheGrid(); }

    void GridRow(std::uint64_t index, double depth, std::span<const float> values) override {
        if (index >= rows_) throw LasLayoutMiss();
        measure_.GridRow(index, depth, values);
        if (measure_.widest > width_) throw LasLayoutMiss();
        next_.GridRow(index, depth, values);
    }

  private:
    MeasuringSink measure_;
    std::size_t width_;
    std::uint64_t rows_;
    RowSink& next_;
};

}  // namespace

// The rows as they come, straight into the output, laid out as measured before the pass. One
// that writes a block of the rows (`inBlocks`) sees only some of them, so it checks each row by
// its own grid point and leaves their order and count to the pass.
class LasWriter::Stream final : public RowSink {
  public:
    Stream(OutputBuffer& out, const ExactGrid& grid, std::size_t valuesPerRow, int decimals,
           LasRowLayout layout, std::string logPath, bool inBlocks = false)
        : out_(out),
          grid_(grid),
          valuesPerRow_(valuesPerRow),
          decimals_(decimals),
          promised_(layout.rows),
          provisional_(layout.provisional),
          width_(FieldWidth(grid, layout.rows, layout.widestValue)),
          logPath_(std::move(logPath)),
          inBlocks_(inBlocks) {
        std::memset(padded_, ' ', sizeof padded_);
    }

    void Row(float, std::span<const float>) override { OffTheGrid(); }

    void GridRow(std::uint64_t index, double, std::span<const float> values) override {
        CheckGridRow(values.size(), valuesPerRow_, index, inBlocks_ ? index : rows_);
        if (index >= promised_) {
            if (provisional_) throw LasLayoutMiss();
            Changed("its frames gave more than the " + std::to_string(promised_) +
                    " rows they gave when they were measured");
        }
        ++rows_;
        char depth[kMaxGridDepthChars];
        const std::string_view depthText(
            depth, static_cast<std::size_t>(grid_.FormatPoint(depth, index) - depth));
        const std::size_t fieldRoom = width_ + 1;
        const std::size_t room = fieldRoom * (values.size() + 1) + kLineEnd.size();
        // Three decimals are the table's cells, padded as printf pads them: the table's block
        // formatter writes a row of finite values at once.
        const std::size_t blockRoom = fieldRoom + values.size() * kMaxFixed3Cell + kLineEnd.size();
        if (decimals_ == 3 && width_ <= kMaxFixed3Chars && blockRoom <= OutputBuffer::kMaxReserve &&
            AllFinite(values)) {
            char* p = Field(out_.Reserve(blockRoom), depthText, width_);
            char* end = FormatFixed3Cells(p, values, static_cast<int>(width_), " ");
            if (static_cast<std::size_t>(end - p) != values.size() * fieldRoom) TooWide(index);
            std::memcpy(end, kLineEnd.data(), kLineEnd.size());
            out_.Commit(end + kLineEnd.size());
            return;
        }
        if (room > OutputBuffer::kMaxReserve) {
            // Wider than any log can make it: one reservation per field.
            out_.Commit(Field(out_.Reserve(fieldRoom), depthText, width_));
            for (const float v : values) {
                char* q = out_.Reserve(fieldRoom);
                *q++ = ' ';
                out_.Commit(Field(q, Text(v, index), width_));
            }
            out_.Append(kLineEnd);
            return;
        }
        // A narrow field goes out as one block of fixed size, with the slack after it
        // overwritten by the next field or the line end.
        const bool quick =
            fieldRoom <= kQuickField && room + kQuickField <= OutputBuffer::kMaxReserve;
        char* p = Field(out_.Reserve(quick ? room + kQuickField : room), depthText, width_);
        if (quick && DecimalsFoundInBlocks(decimals_)) {
            // Their decimals are found a block of values at a time, and the fields of those
            // found are built in vector registers; the others, and a found value too wide for
            // its field, which fails the row, go one by one.
            ForEachDecimalBlock(values, decimals_,
                                [&](std::span<const float> part, const DecimalBlock& block) {
                                    for (std::size_t i = 0; i < part.size(); ++i) {
                                        i = WriteFoundFields(p, part, block, i, width_);
                                        if (i < part.size()) p = QuickField(p, part[i], index);
                                    }
                                });
        } else if (quick) {
            for (const float v : values) p = QuickField(p, v, index);
        } else {
            for (const float v : values) {
                *p++ = ' ';
                p = Field(p, Text(v, index), width_);
            }
        }
        std::memcpy(p, kLineEnd.data(), kLineEnd.size());
        out_.Commit(p + kLineEnd.size());
    }

    /// Throws unless the pass gave as many rows as were measured: `given` rows.
    void CheckComplete(std::uint64_t given) const {
        if (given != promised_) {
            if (provisional_) throw LasLayoutMiss();
            Changed("its frames gave " + std::to_string(given) + " rows, not the " +
                    std::to_string(promised_) + " they gave when they were measured");
        }
    }

  private:
    // Fields this wide at most, separator included, are copied as one block.
    static constexpr std::size_t kQuickField = 32;

    // The separator and field of `v` in row `index` at `p`, and kQuickField - width_ - 1 bytes
    // of slack after them: the field is cut from the blanks in front of the value's text, so
    // that neither its padding nor its text costs a call of its own length.
    char* QuickField(char* p, float v, std::uint64_t index) {
        char* const text = padded_ + kQuickField;
        std::size_t length = kLasNull.size();
        if (std::isfinite(v)) {
            length = static_cast<std::size_t>(FormatValue(text, v, decimals_) - text);
            if (length > width_) TooWide(index);
        } else {
            std::memcpy(text, kLasNull.data(), kLasNull.size());
        }
        std::memcpy(p, text + length - (width_ + 1), kQuickField);
        return p + width_ + 1;
    }

    // The text of `v` in the field of row `index`, the null value for NaN and infinities.
    std::string_view Text(float v, std::uint64_t index) {
        if (!std::isfinite(v)) return kLasNull;
        char* const text = padded_ + kQuickField;
        const auto length = static_cast<std::size_t>(FormatValue(text, v, decimals_) - text);
        if (length > width_) TooWide(index);
        return {text, length};
    }

    [[noreturn]] void TooWide(std::uint64_t index) const {
        if (provisional_) throw LasLayoutMiss();
        Changed("row " + std::to_string(index + 1) + " holds a value wider than the " +
                std::to_string(width_) + " characters its values measured");
    }

    // STOP or the field width already written would not fit the rows.
    [[noreturn]] void Changed(const std::string& what) const {
        throw Error(QuotePath(logPath_) + ": LAS output: the log changed while it was read: " +
                    what + "; convert it again once it stays as it is");
    }

    OutputBuffer& out_;
    const ExactGrid& grid_;
    std::size_t valuesPerRow_;
    int decimals_;
    std::uint64_t promised_;
    bool provisional_;  // a miss is not a change of the log but a layout to measure
    std::size_t width_;
    std::string logPath_;
    bool inBlocks_;
    std::uint64_t rows_ = 0;  // rows written, for the order check of the writer of all rows
    // Blanks, then a value's text (Text, QuickField) and room for the block copied from it.
    char padded_[kQuickField + kMaxValueChars + kQuickField];
};

// The rows of the pass, kept until the header can be written, with what the header needs. Each
// value is formatted once, as it arrives, and kept as its text behind one byte of length (0 for
// the null value), so that the widest text is known before the first row is written.
class LasWriter::Store final : public RowSink {
  public:
    Store(std::size_t valuesPerRow, int decimals, std::string spoolDir, std::size_t memoryLimit)
        : valuesPerRow_(valuesPerRow),
          decimals_(decimals),
          maxRecord_(valuesPerRow * (kMaxValueChars + 1)),
          capacity_(std::max(memoryLimit, 2 * maxRecord_ + 1)),
          buffer_(new char[capacity_]),
          spoolDir_(std::move(spoolDir)) {}
    ~Store() override {
        if (fd_ >= 0) ::close(fd_);
    }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    void Row(float, std::span<const float>) override { OffTheGrid(); }

    void GridRow(std::uint64_t index, double, std::span<const float> values) override {
        CheckGridRow(values.size(), valuesPerRow_, index, rows);
        ++rows;
        if (used_ + maxRecord_ > capacity_) Spill();
        char* p = buffer_.get() + used_;
        if (DecimalsFoundInBlocks(decimals_)) {
            // Their decimals are found a block of values at a time, and the texts of those
            // found are built in vector registers.
            ForEachDecimalBlock(values, decimals_,
                                [&](std::span<const float> part, const DecimalBlock& block) {
                                    for (std::size_t i = 0; i < part.size(); ++i) {
                                        i = WriteFoundTexts(p, part, block, i, widest);
                                        if (i < part.size()) p = Keep(p, part[i]);
                                    }
                                });
        } else {
            for (const float v : values) p = Keep(p, v);
        }
        used_ = static_cast<std::size_t>(p - buffer_.get());
    }

    /// Calls `each` with every row in order: its grid index and the texts of its values, an
    /// empty text standing for the null value.
    template <typename Each>
    void Replay(Each&& each) {
        std::vector<std::string_view> fields(valuesPerRow_);
        std::size_t have = used_;
        std::size_t at = 0;
        bool atEnd = fd_ < 0;
        if (!atEnd) {
            Spill();
            if (::lseek(fd_, 0, SEEK_SET) != 0) Fail("read back", errno);
            have = 0;
        }
        char* data = buffer_.get();
        for (std::uint64_t r = 0; r < rows; ++r) {
            // A whole record in the buffer before it is read.
            if (have - at < maxRecord_ && !atEnd) {
                std::memmove(data, data + at, have - at);
                have -= at;
                at = 0;
                const std::size_t got = ReadBlock(data + have, capacity_ - have);
                have += got;
                atEnd = have < capacity_;
            }
            for (std::string_view& field : fields) {
                if (at >= have) Fail("read back", EIO);
                const auto length = static_cast<unsigned char>(data[at++]);
                if (length > have - at) Fail("read back", EIO);
                field = std::string_view(data + at, length);
                at += length;
            }
            each(r, std::span<const std::string_view>(fields));
        }
        // A row store that gives back other rows than it took would write a wrong file.
        if (at != have) Fail("read back", EIO);
    }

    std::uint64_t rows = 0;
    std::size_t widest = 0;  ///< the longest value text

  private:
    // Keeps the text of `v` at `p` behind its length, 0 for the null value; returns the end.
    char* Keep(char* p, float v) {
        if (!std::isfinite(v)) {
            *p = 0;
            return p + 1;
        }
        char* text = p + 1;
        const char* end = FormatValue(text, v, decimals_);
        const auto length = static_cast<std::size_t>(end - text);
        widest = std::max(widest, length);
        *p = static_cast<char>(length);
        return text + length;
    }

    // Moves the buffered rows to the temporary file, creating it the first time.
    void Spill() {
        if (used_ == 0) return;
        if (fd_ < 0) Open();
        const char* p = buffer_.get();
        std::size_t left = used_;
        while (left > 0) {
            const ssize_t n = ::write(fd_, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) Fail("store", n < 0 ? errno : ENOSPC);
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        used_ = 0;
    }

    // Fills `data` with up to `want` bytes; returns how many arrived (fewer only at the end).
    std::size_t ReadBlock(char* data, std::size_t want) {
        std::size_t got = 0;
        while (got < want) {
            const ssize_t n = ::read(fd_, data + got, want - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) Fail("read back", errno);
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        return got;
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

    std::size_t valuesPerRow_;
    int decimals_;
    std::size_t maxRecord_;  // bytes one row takes at most
    std::size_t capacity_;   // bytes held in memory at most
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    std::string spoolDir_;
    std::string where_;  // the folder of the temporary file
    int fd_ = -1;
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
                        context_.mnemonics.get(), context_.lasEncoding)) {
    if (context_.lasRows) {
        stream_ =
            std::make_unique<Stream>(out_, context_.grid, curves_.size(), context_.valueDecimals,
                                     *context_.lasRows, context_.logPath);
    } else {
        store_ = std::make_unique<Store>(curves_.size(), context_.valueDecimals, context_.spoolDir,
                                         memoryLimit);
    }
}

LasWriter::~LasWriter() = default;

void LasWriter::Begin() {
    if (!stream_) return;
    WriteHeader(context_.lasRows->rows);
}

RowSink& LasWriter::Rows() {
    if (stream_) return *stream_;
    return *store_;
}

RowWriterMaker LasWriter::RowWriters() const {
    // Rows kept back wait for the widest value before any is written.
    if (!stream_) return {};
    return [this](OutputBuffer& out) {
        return std::make_unique<Stream>(out, context_.grid, curves_.size(), context_.valueDecimals,
                                        *context_.lasRows, context_.logPath, true);
    };
}

void LasWriter::Finish(const PassResult& pass) {
    if (stream_) {
        // The rows may have gone to block writers rather than to stream_: the pass counted them.
        stream_->CheckComplete(pass.rows);
        return;
    }
    WriteHeader(store_->rows);
    WriteData();
}

void LasWriter::WriteHeader(std::uint64_t rows) {
    const ExactGrid& grid = context_.grid;
    // Without rows, STRT and STOP are where the rows would have begun. The rows lie on one
    // evenly spaced grid, so its step always holds, even for a log that ends early.
    const std::string start = grid.PointText(0);
    const std::string stop = rows > 0 ? grid.PointText(rows - 1) : start;

    const auto title = [&](const std::string& text) {
        return LasTitleValue(text, context_.lasEncoding);
    };
    const std::string date = context_.lasDate.empty() ? TodayDate() : context_.lasDate;

    const std::vector<HeaderLine> version = {
        {"VERS.", "2.0", "CWLS LOG ASCII STANDARD - VERSION 2.0"},
        {"WRAP.", "NO", "ONE LINE PER DEPTH STEP"},
    };
    const std::vector<HeaderLine> well = {
        {"STRT.M", start, "START DEPTH"},
        {"STOP.M", stop, "STOP DEPTH"},
        {"STEP.M", grid.StepText(), "STEP"},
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
    out_.Append("~ASCII");
    out_.Append(kLineEnd);
}

void LasWriter::WriteData() {
    Store& s = *store_;
    const ExactGrid& grid = context_.grid;
    const std::size_t width = FieldWidth(grid, s.rows, s.widest);
    const std::size_t fieldRoom = width + 1;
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
    s.Replay([&](std::uint64_t index, std::span<const std::string_view> values) {
        count();
        char depth[kMaxGridDepthChars];
        const std::string_view depthText(
            depth, static_cast<std::size_t>(grid.FormatPoint(depth, index) - depth));
        const std::size_t room = fieldRoom * (values.size() + 1) + kLineEnd.size();
        if (room > OutputBuffer::kMaxReserve) {
            // Wider than any log can make it: one reservation per field.
            out_.Commit(Field(out_.Reserve(fieldRoom), depthText, width));
            for (const std::string_view v : values) {
                char* q = out_.Reserve(fieldRoom);
                *q++ = ' ';
                out_.Commit(Field(q, v.empty() ? kLasNull : v, width));
            }
            out_.Append(kLineEnd);
            return;
        }
        char* p = Field(out_.Reserve(room), depthText, width);
        for (const std::string_view v : values) {
            *p++ = ' ';
            p = Field(p, v.empty() ? kLasNull : v, width);
        }
        std::memcpy(p, kLineEnd.data(), kLineEnd.size());
        out_.Commit(p + kLineEnd.size());
    });
}

std::unique_ptr<RowSink> GuardLasLayout(const ExactGrid& grid, const LasRowLayout& layout,
                                        int decimals, RowSink& next) {
    return std::make_unique<LayoutGuard>(FieldWidth(grid, layout.rows, layout.widestValue),
                                         layout.rows, decimals, next);
}

LasRowLayout MeasureLasRows(const ExactGrid& grid, const std::vector<int>& selected, OpenedLog& log,
                            int decimals, const ProgressFn& progress) {
    MeasuringSink sink(decimals);
    ResampleOnGrid(grid, selected, log, sink, progress);
    return LasRowLayout{.rows = sink.rows, .widestValue = sink.widest};
}

}  // namespace bw
