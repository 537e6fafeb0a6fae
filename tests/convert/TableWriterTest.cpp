/*
 * Tests of the table writer's title lines, header block, depth and value cells and row endings,
 * and of the output buffer beneath them. Each test wraps a std::string in a StringSink, gives that
 * to an OutputBuffer, calls the writer functions in table order, calls Flush, and only then
 * compares the string. WorkedExample puts a whole two-row table together this way and compares it
 * with golden files. The header tests pass both sides through test::Visible, so that a failure
 * shows the bytes in readable form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ConversionSettings.h"
#include "Golden.h"
#include "OutputBuffer.h"
#include "TableWriter.h"

namespace bw {
namespace {

// Output depths 1000 to 1010 every 0.125, in the given layout.
ConversionSettings Settings(bool tabMode, bool conciseMode, std::vector<bool> selected) {
    // Fields not set here keep the ConversionSettings defaults, including the Separator that
    // WorkedExample passes on. This range gives kSettingsLine, "1000.000,1010.000,0.125,".
    ConversionSettings s;
    s.OutStart = 1000.0f;
    s.OutEnd = 1010.0f;
    s.OutStep = 0.125f;
    s.TabMode = tabMode;
    s.ConciseMode = conciseMode;
    s.Selected = std::move(selected);
    return s;
}

// The table of the documented example: three curves GR, CALI and RT, the first two selected,
// two rows.
std::string WorkedExample(bool tabMode, bool conciseMode) {
    // The marks select GR and CALI but not RT, which matches the count 2 and the two value cells
    // each row writes below.
    const ConversionSettings s = Settings(tabMode, conciseMode, {true, true, false});
    std::string bytes;
    StringSink sink(bytes);
    OutputBuffer out(sink);
    WriteTitleLines(out, "DEMO WELL 3", "RUN 2");
    WriteHeaderBlock(out, s, 2, {"GR", "CALI", "RT"});
    // Column 0 of each row is the depth. 85.0625 is a halfway case and prints as 85.062.
    // 1234567.875 is wider than the TAB field.
    const float rows[2][3] = {{1000.0f, 85.0625f, 8.5f}, {1000.125f, -3.14159f, 1234567.875f}};
    for (const auto& row : rows) {
        WriteDepthCell(out, row[0]);
        WriteValueCell(out, s.TabMode, s.Separator, row[1]);
        WriteValueCell(out, s.TabMode, s.Separator, row[2]);
        EndDataRow(out);
    }
    out.Flush();
    return bytes;
}

TEST(TableWriter, WorkedExampleInAllFourLayouts) {
    struct Case {
        bool tab;
        bool concise;
        const char* golden;
        std::size_t size;
    };
    // The sizes show that the TAB layouts are 11 bytes shorter than the fixed ones (382 against
    // 371, 234 against 223), and that concise mode drops 148 bytes in both layouts.
    const Case cases[] = {
        {false, false, "worked-example-fixed.txt", 382},
        {true, false, "worked-example-tab.txt", 371},
        {false, true, "worked-example-fixed-concise.txt", 234},
        {true, true, "worked-example-tab-concise.txt", 223},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        const std::string table = WorkedExample(c.tab, c.concise);
        EXPECT_EQ(table.size(), c.size);
        test::ExpectGolden(c.golden, table);
    }
}

// The header of a table for the given names and marks, in memory.
std::string Header(const std::vector<std::string>& names, std::vector<bool> selected,
                   std::int16_t count, bool tabMode, bool conciseMode) {
    std::string bytes;
    StringSink sink(bytes);
    OutputBuffer out(sink);
    // The count goes to the header as given; it is never derived from the marks.
    WriteHeaderBlock(out, Settings(tabMode, conciseMode, std::move(selected)), count, names);
    out.Flush();
    return bytes;
}

// kDashes is the ruling line and kSettingsLine is the first line up to the count. The byte strings
// below are compared as raw bytes.
const std::string kDashes(54, '-');
const std::string kSettingsLine = "1000.000,1010.000,0.125,";
const std::string kBlock =  // the descriptive block up to the names, count 2
    "\xC6\xF0\xCA\xBC\xC9\xEE\xB6\xC8\xA3\xBA"
    "1000.000\r\n"
    "\xBD\xE1\xCA\xF8\xC9\xEE\xB6\xC8\xA3\xBA"
    "1010.000\r\n"
    "\xB2\xC9\xD1\xF9\xBC\xE4\xB8\xF4\xA3\xBA"
    "0.125\r\n";
// These labels, like kBlock, appear only in non-concise expectations. A concise header goes
// straight from the names line to the dashes.
const std::string kCountLabel = "\xC7\xFA\xCF\xDF\xCC\xF5\xCA\xFD\xA3\xBA";
const std::string kNamesLabel = "\xC7\xFA\xCF\xDF\xC3\xFB\xA3\xBA  ";

TEST(WriteHeaderBlock, NamesMarksAndCountsInEveryLayout) {
    // Two letters and two blanks, an empty name, a name with a line feed, and a name of two
    // GB2312 characters (four bytes).
    const std::vector<std::string> names = {"GR  ", "", "A\nB", "\xBE\xAE\xC9\xEE", "SP"};
    struct Case {
        const char* name;
        std::vector<bool> selected;
        std::int16_t count;
        bool tab;
        bool concise;
        std::string expected;
    };
    // On the second header line each selected name is right-aligned to 4 bytes and written without
    // separators. So "SP" gives "  SP" and the empty name gives four blanks. "A\nB" pads to "
    // A\nB" before its line feed becomes CR LF. Empty marks give an empty names line.
    const Case cases[] = {
        {"no curve selected",
         {},
         2,
         false,
         false,
         kSettingsLine + "2\r\n\r\n" + kDashes + "\r\n" + kBlock + kCountLabel + "2\r\n" +
             kNamesLabel + "\r\n" + kDashes + "\r\n     DEPTH \r\n"},
        {"no curve selected, concise",
         {false, false},
         0,
         true,
         true,
         kSettingsLine + "0\r\n\r\n" + kDashes + "\r\n     DEPTH \r\n"},
        {"odd names, fixed width",
         {true, true, true, true, false},
         4,
         false,
         false,
         kSettingsLine + "4\r\nGR      " + " A\r\nB\xBE\xAE\xC9\xEE\r\n" + kDashes + "\r\n" +
             kBlock + kCountLabel + "4\r\n" + kNamesLabel +
             "GR  ,    , A\r\nB,\xBE\xAE\xC9\xEE,\r\n" + kDashes +
             "\r\n     DEPTH          GR               " +
             "          A\r\nB         \xBE\xAE\xC9\xEE\r\n"},
        {"odd names, TAB mode, concise",
         {true, true, true, true, false},
         4,
         true,
         true,
         kSettingsLine + "4\r\nGR      " + " A\r\nB\xBE\xAE\xC9\xEE\r\n" + kDashes +
             "\r\n     DEPTH \t      GR  \t          \t       A\r\nB\t      \xBE\xAE\xC9\xEE\r\n"},
        // The marks decide the columns; the count printed is the caller's, whatever it says.
        {"count differs from the marks",
         {false, false, false, false, true},
         7,
         false,
         true,
         kSettingsLine + "7\r\n  SP\r\n" + kDashes + "\r\n     DEPTH            SP\r\n"},
        {"negative count",
         {false, false, false, false, true},
         -3,
         false,
         true,
         kSettingsLine + "-3\r\n  SP\r\n" + kDashes + "\r\n     DEPTH            SP\r\n"},
    };
    // In the TAB column heading each name follows a tab and is right-aligned to 10 bytes. So "GR
    // " gets six leading blanks and the empty name becomes ten blanks.
    for (const auto& c : cases) {
        EXPECT_EQ(test::Visible(Header(names, c.selected, c.count, c.tab, c.concise)),
                  test::Visible(c.expected))
            << c.name;
    }
}

// Start and end are right-aligned to 8 characters, so -1.0 gives "  -1.000". 12345.5 needs 9
// characters and is written whole rather than cut. The count is the int16 maximum. Only the first
// line, up to and including its line feed, is compared.
TEST(WriteHeaderBlock, WideNumbersAreWrittenWhole) {
    ConversionSettings s;
    s.OutStart = 12345.5f;
    s.OutEnd = -1.0f;
    s.OutStep = 12.5f;
    s.ConciseMode = true;
    std::string bytes;
    StringSink sink(bytes);
    OutputBuffer out(sink);
    WriteHeaderBlock(out, s, 32767, {});
    out.Flush();
    EXPECT_EQ(bytes.substr(0, bytes.find('\n') + 1), "12345.500,  -1.000,12.500,32767\r\n");
}

// textB is written before textA. Each line feed becomes CR LF and a lone CR is kept, and each text
// ends with CR LF, so two empty texts give "\r\n\r\n".
TEST(WriteTitleLines, CopiesTheTextsWithLineFeedsAsLineEnds) {
    struct Case {
        std::string textB;
        std::string textA;
        std::string expected;
    };
    const Case cases[] = {
        {"DEMO WELL 3", "RUN 2", "DEMO WELL 3\r\nRUN 2\r\n"},
        {"", "", "\r\n\r\n"},
        {"TWO\nLINES", "CR\rSTAYS", "TWO\r\nLINES\r\nCR\rSTAYS\r\n"},
        {"\n", "\xBE\xAE", "\r\n\r\n\xBE\xAE\r\n"},
    };
    for (const auto& c : cases) {
        std::string bytes;
        StringSink sink(bytes);
        OutputBuffer out(sink);
        WriteTitleLines(out, c.textB, c.textA);
        out.Flush();
        EXPECT_EQ(test::Visible(bytes), test::Visible(c.expected));
    }
}

// A fixed cell is 13 characters, right-aligned; a TAB cell is a tab followed by 10. Longer texts
// are written whole, so -123456789.0, which becomes the float 123456792, takes 14. NaN and
// infinity print with an explicit sign.
TEST(WriteValueCell, ThreeDecimalsRightAlignedInBothLayouts) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        const char* fixed;
        const char* tab;
    };
    const Case cases[] = {
        {85.0625f, "       85.062", "\t    85.062"},  // halfway: to even
        {0.1875f, "        0.188", "\t     0.188"},   // halfway: to even
        {2.0005f, "        2.000", "\t     2.000"},   // the float lies below 2.0005
        {-0.0004f, "       -0.000", "\t    -0.000"},
        {-0.0f, "       -0.000", "\t    -0.000"},
        {1234567.875f, "  1234567.875", "\t1234567.875"},  // one wider than the TAB field
        {-12345678.9f, "-12345679.000", "\t-12345679.000"},
        {-123456789.0f, "-123456792.000", "\t-123456792.000"},
        {nan, "         +NAN", "\t      +NAN"},
        {-nan, "         -NAN", "\t      -NAN"},
        {inf, "         +INF", "\t      +INF"},
        {-inf, "         -INF", "\t      -INF"},
    };
    for (const auto& c : cases) {
        for (const bool tab : {false, true}) {
            std::string bytes;
            StringSink sink(bytes);
            OutputBuffer out(sink);
            WriteValueCell(out, tab, '\t', c.value);
            out.Flush();
            EXPECT_EQ(bytes, tab ? c.tab : c.fixed) << c.value;
        }
    }
}

// Value i is i times -1.5e7, so value 63 prints as "-945000000.000", 14 characters. The depth cell
// is 13 wide in both layouts.
TEST(TableWriter, RowsAreTheCellOperationsInOrder) {
    // A row too wide for one reservation goes cell by cell; both give the same bytes.
    for (const bool tab : {false, true}) {
        ConversionSettings s;
        s.TabMode = tab;
        std::vector<float> values;
        for (int i = 0; i < 64; ++i) values.push_back(static_cast<float>(i) * -1.5e7f);
        std::string byRow;
        std::string byCell;
        {
            StringSink sink(byRow);
            OutputBuffer out(sink);
            TableWriter writer(out, s);
            writer.Row(1000.125f, values);
            // A row with no values writes only its depth cell and the row end. -0.0 keeps its
            // sign, which gives the last 15 bytes checked below.
            writer.Row(-0.0f, {});
            out.Flush();
        }
        {
            StringSink sink(byCell);
            OutputBuffer out(sink);
            WriteDepthCell(out, 1000.125f);
            for (float v : values) WriteValueCell(out, tab, '\t', v);
            EndDataRow(out);
            WriteDepthCell(out, -0.0f);
            EndDataRow(out);
            out.Flush();
        }
        // Row must give exactly the bytes of WriteDepthCell, the WriteValueCells and EndDataRow
        // called one by one.
        EXPECT_EQ(byRow, byCell);
        EXPECT_EQ(byRow.substr(0, 13), "     1000.125");
        EXPECT_EQ(byRow.substr(byRow.size() - 15), "       -0.000\r\n");
    }
}

TEST(OutputBuffer, SmallBufferFlushesInBlocksAndKeepsEveryByte) {
    std::string bytes;
    StringSink sink(bytes);
    // Many small pieces through a buffer of the least size force repeated flushes, and any byte
    // lost or reordered there breaks the final comparison.
    OutputBuffer out(sink, 1);  // raised to its least size
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        const std::string piece = std::to_string(i) + (i % 7 == 0 ? "\n" : ",");
        out.Append(piece);
        expected += piece;
    }
    // This single append is more than three times kMaxReserve, so no one reservation can hold it.
    out.Append(std::string(3 * OutputBuffer::kMaxReserve + 5, 'x'));
    expected += std::string(3 * OutputBuffer::kMaxReserve + 5, 'x');
    // Size counts every byte appended so far, flushed or not, so it equals the full expected
    // length even before Flush.
    EXPECT_EQ(out.Size(), expected.size());
    out.Flush();
    EXPECT_EQ(bytes, expected);
}

}  // namespace
}  // namespace bw
