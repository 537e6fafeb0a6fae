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

// The table of the documented example: three curves GR, CALI and RT, the first two selected,
// two rows.
std::string WorkedExample(bool tabMode, bool conciseMode) {
    ConversionSettings s;
    s.OutStart = 1000.0f;
    s.OutEnd = 1010.0f;
    s.OutStep = 0.125f;
    s.TabMode = tabMode;
    s.ConciseMode = conciseMode;
    s.Selected = std::vector<bool>{true, true, false};
    std::string bytes;
    StringSink sink(bytes);
    OutputBuffer out(sink);
    WriteTitleLines(out, "DEMO WELL 3", "RUN 2");
    WriteHeaderBlock(out, s, 2, {"GR", "CALI", "RT"});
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

}  // namespace
}  // namespace bw
