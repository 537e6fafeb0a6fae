#include "CsvWriter.h"

#include <cmath>
#include <cstring>

#include "FloatText.h"
#include "LasNames.h"
#include "NumberFormat.h"
#include "SimdIntrinsics.h"
#include "TextCodec.h"
#include "ValueWidth.h"

namespace bw {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// A cell is at most a comma and a number.
constexpr std::size_t kMaxCell = kMaxValueChars + 1;

// A value that is not a finite number leaves its cell empty: spreadsheets read an empty cell as
// missing, while "+NAN" would be text in a numeric column.
inline char* Cell(char* p, float value, int decimals) {
    if (!std::isfinite(value)) return p;
    return FormatValue(p, value, decimals);
}

// Cells of three decimals are cut from the table's: its block formatter writes a row of finite
// values right-aligned in cells this wide after their commas, and the blanks that pad them are
// squeezed out, which leaves each value's text after its comma. Finite values have no blank in
// their text, and one too wide for the cell is written whole, unpadded.
constexpr int kFixed3CellWidth = 13;

// Copies the `size` bytes at `in` to `out` without their blanks; returns the end.
char* SqueezeBlanksScalar(char* out, const char* in, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        *out = in[i];
        out += in[i] != ' ' ? 1 : 0;
    }
    return out;
}

#if BW_X86_INTRINSICS && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx512f,avx512bw,avx512vbmi2"))) char* SqueezeBlanksVbmi2(char* out,
                                                                                 const char* in,
                                                                                 std::size_t size) {
    const __m512i blanks = _mm512_set1_epi8(' ');
    for (std::size_t at = 0; at < size; at += 64) {
        const std::size_t n = std::min<std::size_t>(64, size - at);
        const __mmask64 live = n == 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1;
        const __m512i bytes = _mm512_maskz_loadu_epi8(live, in + at);
        const __mmask64 kept = _mm512_mask_cmpneq_epi8_mask(live, bytes, blanks);
        // Compressed in a register and stored under a mask: a compressing store to memory is
        // microcoded on some processors (Zen 4) and costs a hundred cycles or more.
        const int count = __builtin_popcountll(kept);
        const __mmask64 filled = count == 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1;
        _mm512_mask_storeu_epi8(out, filled, _mm512_maskz_compress_epi8(kept, bytes));
        out += count;
    }
    return out;
}

bool SqueezeInVectors() {
    static const bool vbmi2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2");
    }();
    return vbmi2;
}
#else
bool SqueezeInVectors() {
    return false;
}
#endif

}  // namespace

char* detail::SqueezeBlanks(char* out, const char* in, std::size_t size,
                            [[maybe_unused]] bool vectors) {
#if BW_X86_INTRINSICS && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (vectors && SqueezeInVectors()) return SqueezeBlanksVbmi2(out, in, size);
#endif
    return SqueezeBlanksScalar(out, in, size);
}

std::vector<std::string> CsvColumnNames(const std::vector<std::string>& names,
                                        const std::vector<int>& indexes) {
    std::vector<ColumnNameWish> wishes;
    for (const int index : indexes) {
        const std::string decoded(
            TrimSpaces(DecodeForDisplay(names[static_cast<std::size_t>(index)])));
        wishes.push_back({decoded, !decoded.empty(), index});
    }
    std::vector<std::string> columns{"DEPTH"};
    for (auto& name : UniqueColumnNames(wishes, "DEPTH")) columns.push_back(std::move(name));
    return columns;
}

std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string field = "\"";
    for (const char c : text) {
        if (c == '"') field += '"';
        field += c;
    }
    field += '"';
    return field;
}

std::vector<std::string> CsvMnemonicNames(const std::vector<std::string>& names,
                                          const std::vector<int>& indexes,
                                          const MnemonicMap* user) {
    std::vector<std::string> columns{"DEPT"};
    for (auto& curve : LasCurves(names, indexes, user))
        columns.push_back(std::move(curve.mnemonic));
    return columns;
}

std::string DefusedCsvText(std::string_view text) {
    if (!text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos) {
        return "'" + std::string(text);
    }
    return std::string(text);
}

CsvWriter::CsvWriter(OutputBuffer& out, const ConversionSettings& settings, OutputContext context)
    : out_(out),
      byteOrderMark_(context.csvByteOrderMark),
      safe_(context.csvSafe),
      grid_(context.grid),
      decimals_(context.valueDecimals),
      rows_(out, grid_, decimals_) {
    const std::vector<int> indexes = SelectedIndexes(settings, context.names.size());
    header_ = context.csvMnemonics
                  ? CsvMnemonicNames(context.names, indexes, context.mnemonics.get())
                  : CsvColumnNames(context.names, indexes);
}

void CsvWriter::Begin() {
    if (byteOrderMark_) out_.Append(kByteOrderMark);
    for (std::size_t i = 0; i < header_.size(); ++i) {
        if (i > 0) out_.Put(',');
        out_.Append(CsvField(safe_ ? DefusedCsvText(header_[i]) : header_[i]));
    }
    out_.Append(kLineEnd);
}

RowWriterMaker CsvWriter::RowWriters() const {
    return [this](OutputBuffer& out) { return std::make_unique<CsvRows>(out, grid_, decimals_); };
}

void CsvRows::Row(float depth, std::span<const float> values) {
    char text[kMaxValueChars];
    const char* end = FormatValue(text, depth, kShortestDecimals);
    out_.Append(std::string_view(text, static_cast<std::size_t>(end - text)));
    Values(values);
}

void CsvRows::GridRow(std::uint64_t index, double, std::span<const float> values) {
    out_.Commit(grid_.FormatPoint(out_.Reserve(kMaxGridDepthChars), index));
    Values(values);
}

// The value cells and the line end, after the depth cell.
void CsvRows::Values(std::span<const float> values) {
    // A log holds at most 64 curves, and their row fits one reservation; anything wider (no log
    // can give it) takes one reservation per cell.
    const std::size_t room = kMaxCell * values.size() + kLineEnd.size();
    if (room > OutputBuffer::kMaxReserve) {
        for (const float v : values) {
            char* q = out_.Reserve(kMaxCell);
            *q++ = ',';
            out_.Commit(Cell(q, v, decimals_));
        }
        out_.Append(kLineEnd);
        return;
    }
    char* p = out_.Reserve(room);
    if (decimals_ == 3 && AllFinite(values)) {
        cells_.resize(values.size() * kMaxFixed3Cell);
        const char* end = FormatFixed3Cells(cells_.data(), values, kFixed3CellWidth, ",");
        p = detail::SqueezeBlanks(p, cells_.data(), static_cast<std::size_t>(end - cells_.data()),
                                  true);
    } else if (DecimalsFoundInBlocks(decimals_)) {
        // Their decimals are found a block of values at a time.
        ForEachDecimalBlock(values, decimals_,
                            [&](std::span<const float> part, const DecimalBlock& block) {
                                for (std::size_t i = 0; i < part.size(); ++i) {
                                    i = WriteFoundCells(p, part, block, i, ',');
                                    if (i < part.size()) {
                                        *p++ = ',';
                                        p = Cell(p, part[i], decimals_);
                                    }
                                }
                            });
    } else {
        for (const float v : values) {
            *p++ = ',';
            p = Cell(p, v, decimals_);
        }
    }
    std::memcpy(p, kLineEnd.data(), kLineEnd.size());
    out_.Commit(p + kLineEnd.size());
}

}  // namespace bw
