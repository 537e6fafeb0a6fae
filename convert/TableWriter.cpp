#include "TableWriter.h"

#include <charconv>
#include <cstring>

#include "NumberFormat.h"

namespace bw {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kDashes = "------------------------------------------------------";
constexpr std::string_view kDepthHeading = "     DEPTH ";
// GB2312 labels of the descriptive block.
constexpr std::string_view kStartLabel = "\xC6\xF0\xCA\xBC\xC9\xEE\xB6\xC8\xA3\xBA";
constexpr std::string_view kEndLabel = "\xBD\xE1\xCA\xF8\xC9\xEE\xB6\xC8\xA3\xBA";
constexpr std::string_view kStepLabel = "\xB2\xC9\xD1\xF9\xBC\xE4\xB8\xF4\xA3\xBA";
constexpr std::string_view kCountLabel = "\xC7\xFA\xCF\xDF\xCC\xF5\xCA\xFD\xA3\xBA";
constexpr std::string_view kNamesLabel = "\xC7\xFA\xCF\xDF\xC3\xFB\xA3\xBA  ";

// Copied texts keep their bytes, except that a line feed inside them ends a line of the table
// like every other line: CR LF.
void AppendText(OutputBuffer& out, std::string_view text) {
    std::size_t from = 0;
    for (std::size_t lf = text.find('\n'); lf != std::string_view::npos;
         lf = text.find('\n', from)) {
        out.Append(text.substr(from, lf - from));
        out.Append(kLineEnd);
        from = lf + 1;
    }
    out.Append(text.substr(from));
}

// Right-aligned by bytes, never cut.
void AppendRightAligned(OutputBuffer& out, std::string_view text, std::size_t width) {
    for (std::size_t n = text.size(); n < width; ++n) out.Put(' ');
    AppendText(out, text);
}

void AppendFixed3(OutputBuffer& out, float value, int width) {
    char* p = out.Reserve(kMaxFixed3Chars);
    out.Commit(FormatFixed3(p, value, width));
}

void AppendInteger(OutputBuffer& out, int value) {
    char* p = out.Reserve(16);
    out.Commit(std::to_chars(p, p + 16, value).ptr);
}

constexpr std::size_t kMaxDepthCell = kMaxFixed3Cell;
// Cells that the widest SIMD path formats at once.
constexpr std::size_t kJoinedBlock = 16;
constexpr std::size_t kMaxValueCell = kMaxFixed3Cell;

inline char* DepthCell(char* p, float depth) {
    return FormatFixed3Cells(p, {&depth, 1}, 13, nullptr);
}

inline char* ValueCells(char* p, bool tabMode, const char& separator,
                        std::span<const float> values) {
    return tabMode ? FormatFixed3Cells(p, values, 10, &separator)
                   : FormatFixed3Cells(p, values, 13, nullptr);
}

inline char* RowEnd(char* p) {
    std::memcpy(p, kLineEnd.data(), kLineEnd.size());
    return p + kLineEnd.size();
}

}  // namespace

void WriteTitleLines(OutputBuffer& out, std::string_view textB, std::string_view textA) {
    AppendText(out, textB);
    out.Append(kLineEnd);
    AppendText(out, textA);
    out.Append(kLineEnd);
}

void WriteHeaderBlock(OutputBuffer& out, const ConversionSettings& settings,
                      std::int16_t selectedCount, const std::vector<std::string>& names) {
    AppendFixed3(out, settings.OutStart, 8);
    out.Put(',');
    AppendFixed3(out, settings.OutEnd, 8);
    out.Put(',');
    AppendFixed3(out, settings.OutStep, 5);
    out.Put(',');
    AppendInteger(out, selectedCount);
    out.Append(kLineEnd);

    const std::vector<int> selected = SelectedIndexes(settings, names.size());
    for (const int i : selected) AppendRightAligned(out, names[static_cast<std::size_t>(i)], 4);
    out.Append(kLineEnd);
    out.Append(kDashes);
    out.Append(kLineEnd);

    if (!settings.ConciseMode) {
        out.Append(kStartLabel);
        AppendFixed3(out, settings.OutStart, 8);
        out.Append(kLineEnd);
        out.Append(kEndLabel);
        AppendFixed3(out, settings.OutEnd, 8);
        out.Append(kLineEnd);
        out.Append(kStepLabel);
        AppendFixed3(out, settings.OutStep, 5);
        out.Append(kLineEnd);
        out.Append(kCountLabel);
        AppendInteger(out, selectedCount);
        out.Append(kLineEnd);
        out.Append(kNamesLabel);
        for (const int i : selected) {
            AppendRightAligned(out, names[static_cast<std::size_t>(i)], 4);
            out.Put(',');
        }
        out.Append(kLineEnd);
        out.Append(kDashes);
        out.Append(kLineEnd);
    }

    out.Append(kDepthHeading);
    for (const int i : selected) {
        const std::string& name = names[static_cast<std::size_t>(i)];
        if (settings.TabMode) {
            out.Put(settings.Separator);
            AppendRightAligned(out, name, 10);
        } else {
            AppendRightAligned(out, name, 13);
        }
    }
    out.Append(kLineEnd);
}

void WriteDepthCell(OutputBuffer& out, float depth) {
    out.Commit(DepthCell(out.Reserve(kMaxDepthCell), depth));
}

void WriteValueCell(OutputBuffer& out, bool tabMode, char separator, float value) {
    out.Commit(ValueCells(out.Reserve(kMaxValueCell), tabMode, separator, {&value, 1}));
}

void EndDataRow(OutputBuffer& out) {
    out.Commit(RowEnd(out.Reserve(kLineEnd.size())));
}

void TableWriter::Row(float depth, std::span<const float> values) {
    // The same cells as the three operations above, with one reservation for the whole row
    // instead of one per cell, and the values formatted as one block: rows of 64 curves are
    // the bulk of every large table.
    const std::size_t room = kMaxDepthCell + values.size() * kMaxValueCell + kLineEnd.size();
    if (room > OutputBuffer::kMaxReserve) {
        WriteDepthCell(out_, depth);
        for (const float v : values) WriteValueCell(out_, tabMode_, separator_, v);
        EndDataRow(out_);
        return;
    }
    // The depth cell is a value cell of the same width when there is no TAB: it joins the
    // values' last block of cells when that one has room, rather than costing a call alone.
    if (!tabMode_ && values.size() % kJoinedBlock != 0 && values.size() < kFrameCapacity + 1) {
        float cells[kFrameCapacity + 1];
        cells[0] = depth;
        std::memcpy(cells + 1, values.data(), values.size() * sizeof(float));
        out_.Commit(RowEnd(ValueCells(out_.Reserve(room), false, separator_,
                                      std::span<const float>(cells, values.size() + 1))));
        return;
    }
    char* p = DepthCell(out_.Reserve(room), depth);
    out_.Commit(RowEnd(ValueCells(p, tabMode_, separator_, values)));
}

}  // namespace bw
