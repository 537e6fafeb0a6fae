#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "CsvWriter.h"
#include "ExactGrid.h"
#include "FormatTestLogs.h"
#include "Golden.h"
#include "LogBuilder.h"
#include "NumberFormat.h"
#include "OutputBuffer.h"
#include "RunConversion.h"

namespace bw {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The data rows of a CSV written here: everything after the header row, split at commas (data
// cells never need quotes).
std::vector<std::vector<std::string>> DataCells(const std::string& csv) {
    std::vector<std::vector<std::string>> rows;
    std::size_t from = csv.find("\r\n") + 2;
    while (from < csv.size()) {
        const std::size_t end = csv.find("\r\n", from);
        const std::string line = csv.substr(from, end - from);
        from = end + 2;
        std::vector<std::string> cells;
        std::size_t at = 0;
        for (;;) {
            const std::size_t comma = line.find(',', at);
            cells.push_back(line.substr(at, comma - at));
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

TEST(CsvWriter, DemoLogGolden) {
    const MemoryTable csv = test::ConvertDemo(test::DemoRequest(OutputFormat::Csv));
    test::ExpectGolden("csv_demo.csv", csv.bytes);
    EXPECT_EQ(csv.report.rows, 21u);
    EXPECT_EQ(csv.report.bytes, csv.bytes.size());
}

TEST(CsvWriter, EdgeCaseLogGolden) {
    const MemoryTable csv =
        test::ConvertSpec(test::EdgeCaseLog(), test::EdgeCaseRequest(OutputFormat::Csv));
    test::ExpectGolden("csv_edge_case.csv", csv.bytes);
    EXPECT_EQ(csv.report.rows, 6u);
    EXPECT_EQ(csv.report.warnings.size(), 1u);
}

// The header row can hold the LAS file's mnemonics instead of the names; the rows stay the same.
TEST(CsvWriter, MnemonicsInTheHeaderRow) {
    RunRequest request = test::EdgeCaseRequest(OutputFormat::Csv);
    request.csvByteOrderMark = false;
    const std::string names = test::ConvertSpec(test::EdgeCaseLog(), request).bytes;
    request.csvMnemonics = true;
    const std::string mnemonics = test::ConvertSpec(test::EdgeCaseLog(), request).bytes;
    EXPECT_EQ(mnemonics.substr(0, mnemonics.find("\r\n")),
              "DEPT,GR,DEPT_3,C02,GR_2,SP,AB,gr_3,DEPT_2");
    EXPECT_EQ(DataCells(mnemonics), DataCells(names));

    const MnemonicMap user = {{"深度", "TVD"}};
    EXPECT_EQ(CsvMnemonicNames(test::EdgeCaseLog().names, {1, 2}, &user),
              (std::vector<std::string>{"DEPT", "TVD", "C02"}));
}

TEST(CsvWriter, ByteOrderMarkCanBeLeftOut) {
    RunRequest request = test::EdgeCaseRequest(OutputFormat::Csv);
    const std::string with = test::ConvertSpec(test::EdgeCaseLog(), request).bytes;
    request.csvByteOrderMark = false;
    const std::string without = test::ConvertSpec(test::EdgeCaseLog(), request).bytes;
    ASSERT_EQ(with.substr(0, 3), kBom);
    EXPECT_EQ(without, with.substr(3));
}

// With three decimals, values are the table's texts of the same run without their padding, and
// a NaN or an infinity is an empty cell; depths are the same numbers, with the decimals they need.
TEST(CsvWriter, ValuesAreTheTablesOfTheSameRun) {
    for (test::FormatRun& c : test::GoldenRuns(OutputFormat::Csv)) {
        SCOPED_TRACE(c.name);
        c.request.valueDecimals = 3;
        const std::string csv = c.convert(c.request).bytes;
        ASSERT_GE(csv.size(), 2u);
        EXPECT_EQ(csv.substr(csv.size() - 2), "\r\n");
        const auto rows = DataCells(csv);
        const auto table = test::TableCells(c.convert(test::AsTabTable(c.request)).bytes);
        ASSERT_EQ(rows.size(), table.size());
        std::vector<std::pair<std::size_t, std::size_t>> onFrame;
        for (std::size_t r = 0; r < table.size(); ++r) {
            ASSERT_EQ(rows[r].size(), table[r].size()) << "row " << r;
            EXPECT_EQ(ParseDecimal(rows[r][0]), ParseDecimal(table[r][0])) << "row " << r;
            for (std::size_t f = 1; f < table[r].size(); ++f) {
                const std::string& cell = table[r][f];
                if (test::IsTableNonFinite(cell) && rows[r][f] != "") {
                    onFrame.push_back({r, f});
                    continue;
                }
                EXPECT_EQ(rows[r][f], test::IsTableNonFinite(cell) ? "" : cell)
                    << "row " << r << ", field " << f;
            }
        }
        // Where a depth falls on a frame the export takes the frame's value as it stands; the
        // table blends it with the frame before, whose infinity makes its value not finite.
        const std::vector<std::pair<std::size_t, std::size_t>> wantOnFrame =
            std::string(c.name) == "edge case"
                ? std::vector<std::pair<std::size_t, std::size_t>>{{4, 4}}
                : std::vector<std::pair<std::size_t, std::size_t>>{};
        EXPECT_EQ(onFrame, wantOnFrame);
    }
}

// Rows of three decimals, which are cut from the table's cells, hold each value's own text after
// its comma: values near every rounding and width edge, in rows of every length up to the 64
// curves of a log, a row with a value too wide for the table's cell, and rows with a value that
// is not a number, whose cells are empty.
TEST(CsvWriter, ThreeDecimalsAreEachValuesOwnText) {
    const std::vector<float> edges = {0.0f,       -0.0f,       0.0004f,     -0.0004f,    0.0005f,
                                      -0.0005f,   0.0015f,     1.2345f,     -1.2355f,    999.9995f,
                                      -999.9996f, 12345678.0f, 99999999.0f, -9999999.5f, 1e8f,
                                      -1.5e9f,    3e38f,       1e-30f,      -7.0f,       42.125f};
    std::string expected;
    std::string bytes;
    {
        StringSink sink(bytes);
        OutputBuffer out(sink);
        CsvRows rows(out, ExactGrid{}, 3);
        std::vector<float> row;
        for (std::size_t length = 1; length <= 64; ++length) {
            row.clear();
            for (std::size_t i = 0; i < length; ++i)
                row.push_back(edges[(length + i) % edges.size()]);
            if (length % 9 == 0) row[length / 2] = NAN;
            if (length % 11 == 0) row[0] = -INFINITY;
            rows.Row(1.5f, row);
            expected += "1.5";
            for (const float v : row) {
                char text[kMaxValueChars];
                expected += ',';
                if (std::isfinite(v)) expected.append(text, FormatValue(text, v, 3));
            }
            expected += "\r\n";
        }
        out.Flush();
    }
    EXPECT_EQ(bytes, expected);
}

// The squeeze that takes the padding out of the table's cells, in vectors and byte by byte:
// texts of every length around the vectors' 64 bytes, blanks anywhere, none or all; nothing is
// written beyond the byte at the end.
TEST(CsvWriter, SqueezingKeepsEveryByteButTheBlanks) {
    std::mt19937 random(5);
    for (std::size_t size = 0; size <= 200; ++size) {
        for (const int blanksIn8 : {0, 3, 8}) {
            std::string in(size, ' ');
            for (char& c : in) {
                if (static_cast<int>(random() % 8) >= blanksIn8) c = "0123456789.-,"[random() % 13];
            }
            std::string expected;
            for (const char c : in) {
                if (c != ' ') expected += c;
            }
            for (const bool vectors : {false, true}) {
                std::string out(size + 64, '#');
                const char* end = detail::SqueezeBlanks(out.data(), in.data(), in.size(), vectors);
                EXPECT_EQ(std::string(static_cast<const char*>(out.data()), end), expected)
                    << size << " " << vectors;
                const std::size_t after = static_cast<std::size_t>(end - out.data()) + 1;
                EXPECT_EQ(out.substr(after), std::string(out.size() - after, '#'))
                    << "bytes written past the end, size " << size;
            }
        }
    }
}

TEST(CsvWriter, FieldsAreQuotedWhenTheyNeedIt) {
    struct Case {
        std::string text, want;
    };
    const Case cases[] = {
        {"GR", "GR"},
        {"", ""},
        {"A B", "A B"},
        {"A,B", "\"A,B\""},
        {"A\"B", "\"A\"\"B\""},
        {"\"", "\"\"\"\""},
        {"A\nB", "\"A\nB\""},
        {"A\rB", "\"A\rB\""},
        {"\xE4\xB8\xAD", "\xE4\xB8\xAD"},
    };
    for (const Case& c : cases) EXPECT_EQ(CsvField(c.text), c.want) << test::Visible(c.text);
}

TEST(CsvWriter, ColumnNames) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {{}, {"DEPTH"}},
        {{"GR", "CALI"}, {"DEPTH", "GR", "CALI"}},
        // GB18030 decoded to UTF-8; padding spaces dropped.
        {{"\xD6\xD0\xD7\xD3", "GR  "}, {"DEPTH", "\xE4\xB8\xAD\xE5\xAD\x90", "GR"}},
        {{"GR", "GR", "gr"}, {"DEPTH", "GR", "GR_2", "gr_3"}},
        {{"", "  ", "C00"}, {"DEPTH", "C00_2", "C01", "C00"}},
        {{"DEPT", "Dept", "DEPTH"}, {"DEPTH", "DEPT", "Dept_2", "DEPTH_2"}},
        // Bytes that do not decode stay visible.
        {{"\xFF", std::string("A\nB")}, {"DEPTH", "\\xFF", "A\\x0AB"}},
    };
    for (const Case& c : cases) {
        std::vector<int> indexes;
        for (int i = 0; i < static_cast<int>(c.names.size()); ++i) indexes.push_back(i);
        EXPECT_EQ(CsvColumnNames(c.names, indexes), c.want);
    }
}

TEST(CsvWriter, NoCurveSelectedGivesTheDepthsAlone) {
    RunRequest request = test::EdgeCaseRequest(OutputFormat::Csv);
    request.selected.clear();
    request.csvByteOrderMark = false;
    EXPECT_EQ(test::ConvertSpec(test::EdgeCaseLog(), request).bytes,
              "DEPTH\r\n500.000\r\n500.375\r\n500.750\r\n501.125\r\n501.500\r\n501.875\r\n");
}

}  // namespace
}  // namespace bw
