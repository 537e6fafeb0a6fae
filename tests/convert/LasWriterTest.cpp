#include <gtest/gtest.h>

#include <dirent.h>
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CurveTerms.h"
#include "ExactGrid.h"
#include "FormatTestLogs.h"
#include "Golden.h"
#include "LasRules.h"
#include "LasWriter.h"
#include "LogBuilder.h"
#include "NumberFormat.h"
#include "RunConversion.h"
#include "Transliteration.h"

namespace bw {
namespace {

using test::LasReading;
using test::LasRuleViolations;
using test::LogSpec;

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
}

// A plain log: `frames` frames of `curves` curves from 1000, 0.125 apart.
LogSpec PlainLog(int curves, int frames, float interval = 0.125f) {
    LogSpec spec{.textA = "RUN 1",
                 .textB = "PLAIN WELL",
                 .curveCount = static_cast<std::int16_t>(curves),
                 .names = {},
                 .startDepth = 1000.0f,
                 .endDepth = 1000.0f + interval * static_cast<float>(frames - 1),
                 .sampleInterval = interval,
                 .frames = {}};
    for (int c = 0; c < curves; ++c) spec.names.push_back("K" + std::to_string(c));
    for (int f = 0; f < frames; ++f) {
        std::vector<float> frame;
        for (int c = 0; c < curves; ++c) frame.push_back(static_cast<float>(f * 10 + c) * 0.5f);
        spec.frames.push_back(frame);
    }
    return spec;
}

RunRequest LasRequest(const std::string& start, const std::string& end, const std::string& step,
                      int curves, UnitMode mode = UnitMode::Metric) {
    RunRequest r;
    r.startText = start;
    r.endText = end;
    r.stepText = step;
    r.mode = mode;
    r.selected.assign(static_cast<std::size_t>(curves), true);
    r.format = OutputFormat::Las;
    r.lasDate = "2024-05-01";
    return r;
}

LasReading Read(const std::string& las) {
    LasReading reading;
    const auto problems = LasRuleViolations(las, &reading);
    EXPECT_TRUE(problems.empty()) << Joined(problems);
    return reading;
}

// With two threads, a second one builds the transliterator for the Chinese names while the
// rows are measured, and the rows are written in blocks.
TEST(LasWriter, DemoLogGolden) {
    for (const unsigned threads : {1u, 2u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        RunRequest request = test::DemoRequest(OutputFormat::Las);
        request.threads = threads;
        const MemoryTable las = test::ConvertDemo(request);
        test::ExpectGolden("las_demo.las", las.bytes);
        EXPECT_EQ(LasRuleViolations(las.bytes), std::vector<std::string>{});
        EXPECT_EQ(las.report.rows, 21u);
        EXPECT_EQ(las.report.bytes, las.bytes.size());
    }
}

TEST(LasWriter, EdgeCaseLogGolden) {
    const MemoryTable las =
        test::ConvertSpec(test::EdgeCaseLog(), test::EdgeCaseRequest(OutputFormat::Las));
    test::ExpectGolden("las_edge_case.las", las.bytes);
    EXPECT_EQ(LasRuleViolations(las.bytes), std::vector<std::string>{});
    EXPECT_EQ(las.report.rows, 6u);
    ASSERT_EQ(las.report.warnings.size(), 1u);
    EXPECT_EQ(las.report.warnings[0].message,
              "'edge.LOG': frames: the file ends before the frame at depth 502.25; the table "
              "stops at the last whole frame");
}

// With three decimals, values are the table's texts of the same run, with the null value where
// the table prints a NaN or an infinity; depths are the same numbers, written with the decimals
// they need. (The goldens' grids are binary fractions, so the table's depths do not drift.)
TEST(LasWriter, ValuesAreTheTablesOfTheSameRun) {
    for (test::FormatRun& c : test::GoldenRuns(OutputFormat::Las)) {
        SCOPED_TRACE(c.name);
        c.request.valueDecimals = 3;
        const LasReading las = Read(c.convert(c.request).bytes);
        const auto table = test::TableCells(c.convert(test::AsTabTable(c.request)).bytes);
        ASSERT_EQ(las.rows.size(), table.size());
        std::vector<std::pair<std::size_t, std::size_t>> onFrame;
        for (std::size_t r = 0; r < table.size(); ++r) {
            ASSERT_EQ(las.rows[r].size(), table[r].size()) << "row " << r;
            EXPECT_EQ(ParseDecimal(las.rows[r][0]), ParseDecimal(table[r][0])) << "row " << r;
            for (std::size_t f = 1; f < table[r].size(); ++f) {
                const std::string& cell = table[r][f];
                if (test::IsTableNonFinite(cell) && las.rows[r][f] != "-999.25") {
                    onFrame.push_back({r, f});
                    continue;
                }
                EXPECT_EQ(las.rows[r][f], test::IsTableNonFinite(cell) ? "-999.25" : cell)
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

// GB18030 bytes of the Chinese names the tests use.
const std::string kNeutron = "\xD6\xD0\xD7\xD3";    // 中子, CNL
const std::string kCaliper = "\xBE\xAE\xBE\xB6";    // 井径, CAL
const std::string kDepth = "\xC9\xEE\xB6\xC8";      // 深度, DEPT
const std::string kPotential = "\xB5\xE7\xCE\xBB";  // 电位, SP
const std::string kCurve = "\xC7\xFA\xCF\xDF";      // 曲线, not in the vocabulary
const std::string kPotassium = "\xBC\xD8";          // 钾, K
const std::string kZhuang = "\xD7\xAF\xD7\xAF";  // 庄庄, the longest pinyin two characters have

// `utf8` in GB18030, through the system's converter rather than the one under test.
std::string ToGb18030(std::string_view utf8) {
    iconv_t cd = iconv_open("GB18030", "UTF-8");
    std::string in(utf8);
    char* from = in.data();
    std::size_t fromLeft = in.size();
    char buf[64];
    char* to = buf;
    std::size_t toLeft = sizeof buf;
    iconv(cd, &from, &fromLeft, &to, &toLeft);
    iconv_close(cd);
    return std::string(buf, static_cast<std::size_t>(to - buf));
}

TEST(LasWriter, MnemonicsAndDescriptions) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<LasCurve> want;
    };
    const Case cases[] = {
        {"ASCII names stay", {"GR", "CALI"}, {{"GR", "GR"}, {"CALI", "CALI"}}},
        {"spaces around a name are padding", {"GR  ", " RT"}, {{"GR", "GR"}, {"RT", "RT"}}},
        {"repeats", {"GR", "GR", "GR"}, {{"GR", "GR"}, {"GR_2", "GR"}, {"GR_3", "GR"}}},
        // A made-up name never takes a real one that comes later.
        {"repeats ignoring case",
         {"gr", "GR", "GR_2"},
         {{"gr", "gr"}, {"GR_3", "GR"}, {"GR_2", "GR_2"}}},
        {"DEPT is the depth's", {"DEPT", "dept"}, {{"DEPT_2", "DEPT"}, {"dept_3", "dept"}}},
        {"empty names", {"", "    "}, {{"C00", "curve 0"}, {"C01", "curve 1"}}},
        {"the logging vocabulary",
         {kNeutron, kCaliper, kPotassium},
         {{"CNL", "zhong zi \\xD6\\xD0\\xD7\\xD3"},
          {"CAL", "jing jing \\xBE\\xAE\\xBE\\xB6"},
          {"K", "jia \\xBC\\xD8"}}},
        // The real SP keeps its mnemonic; the vocabulary's SP and DEPT take the next number.
        {"a vocabulary mnemonic that is taken",
         {kPotential, "SP", kDepth},
         {{"SP_2", "dian wei \\xB5\\xE7\\xCE\\xBB"},
          {"SP", "SP"},
          {"DEPT_2", "shen du \\xC9\\xEE\\xB6\\xC8"}}},
        {"pinyin for the rest",
         {kCurve, kCurve, kZhuang},
         {{"QUXIAN", "qu xian \\xC7\\xFA\\xCF\\xDF"},
          {"QUXIAN_2", "qu xian \\xC7\\xFA\\xCF\\xDF"},
          {"ZHUANGZH", "zhuang zhuang \\xD7\\xAF\\xD7\\xAF"}}},
        {"a number cuts a long mnemonic",
         {kZhuang, kZhuang},
         {{"ZHUANGZH", "zhuang zhuang \\xD7\\xAF\\xD7\\xAF"},
          {"ZHUANG_2", "zhuang zhuang \\xD7\\xAF\\xD7\\xAF"}}},
        {"a Chinese name and Latin letters",
         {"G"
          "\xBE\xAE"},
         {{"GJING", "G jing \\x47\\xBE\\xAE"}}},
        {"an index name that is taken", {"", "C00"}, {{"C00_2", "curve 0"}, {"C00", "C00"}}},
        // Names that cannot be mnemonics keep their letters and digits, behind real names.
        {"ASCII names with delimiters",
         {"G R", "R.T", "A:B", "A,B", "#1", "~X", "GR", "C:\\"},
         {{"GR_2", "G R"},
          {"RT", "R.T"},
          {"AB", "A B \\x41\\x3A\\x42"},
          {"AB_2", "A,B"},
          {"1", "#1"},
          {"X", "X \\x7E\\x58"},
          {"GR", "GR"},
          {"C", "C \\x43\\x3A\\x5C"}}},
        {"nothing to spell",
         {std::string("\x01\x7F", 2), "\xFF"},
         {{"C00", "\\x01\\x7F"}, {"C01", "\\xFF"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> indexes;
        for (int i = 0; i < static_cast<int>(c.names.size()); ++i) indexes.push_back(i);
        const auto got = LasCurves(c.names, indexes);
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].mnemonic, c.want[i].mnemonic) << test::Visible(c.names[i]);
            EXPECT_EQ(got[i].description, c.want[i].description) << test::Visible(c.names[i]);
        }
    }
}

TEST(LasWriter, UserMnemonicsComeFirst) {
    const MnemonicMap user = {{"中子", "NPHI"}, {"GR", "GRC"}, {"\\xFF", "BAD"}, {"曲线", "SP"}};
    const auto got =
        LasCurves({kNeutron, "GR", "\xFF", kCurve, "SP", kCaliper}, {0, 1, 2, 3, 4, 5}, &user);
    const std::vector<std::string> want = {"NPHI", "GRC", "BAD", "SP", "SP_2", "CAL"};
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i].mnemonic, want[i]) << i;
    EXPECT_EQ(AllMnemonics({kNeutron, "GR"}, &user), (std::vector<std::string>{"NPHI", "GRC"}));
    EXPECT_EQ(AllMnemonics({kNeutron, "GR"}), (std::vector<std::string>{"CNL", "GR"}));
}

// Every term maps to a valid mnemonic of a name that fits a slot, and no name is listed twice.
TEST(LasWriter, VocabularyIsWellFormed) {
    std::set<std::string_view> names;
    for (const CurveTerm& term : CurveTerms()) {
        EXPECT_TRUE(IsValidMnemonic(term.mnemonic)) << term.name;
        if (term.name.empty()) continue;  // known by its mnemonic only, for plots
        EXPECT_TRUE(names.insert(term.name).second) << term.name;
        const std::string bytes = ToGb18030(term.name);
        EXPECT_LE(bytes.size(), 4u) << term.name;
        std::string back;
        for (const TextPiece& p : SplitGb18030(bytes)) back += p.utf8;
        EXPECT_EQ(back, term.name);
    }
    EXPECT_EQ(FindCurveTerm("中子")->mnemonic, "CNL");
    EXPECT_EQ(FindCurveTerm("中"), nullptr);
    // Rows known only by a mnemonic (CALI, DT, RHOB ...) have no name to be found by.
    EXPECT_EQ(FindCurveTerm(""), nullptr);
}

// The escapes at the end of a description are the name's bytes, whatever they are.
TEST(LasWriter, DescriptionsGiveBackTheExactBytes) {
    const std::vector<std::string> names = {
        kNeutron, kCaliper, kZhuang, "G\xBE\xAE", "\xFF\x81\x30", std::string("A\0B", 3), "\\x41:"};
    std::vector<int> indexes;
    for (int i = 0; i < static_cast<int>(names.size()); ++i) indexes.push_back(i);
    const auto curves = LasCurves(names, indexes);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& d = curves[i].description;
        // The escapes are the last run of "\xNN"; the Latin words before them hold no backslash.
        const auto first = d.find('\\');
        ASSERT_NE(first, std::string::npos) << d;
        std::string bytes;
        for (std::size_t at = first; at < d.size(); at += 4) {
            ASSERT_EQ(d.compare(at, 2, "\\x"), 0) << d;
            bytes += static_cast<char>(std::stoi(d.substr(at + 2, 2), nullptr, 16));
        }
        EXPECT_EQ(bytes, names[i]) << d;
        EXPECT_TRUE(std::all_of(d.begin(), d.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
            << d;
        EXPECT_EQ(d.find(':'), std::string::npos) << d;
    }
}

TEST(LasWriter, OtherEncodingsKeepTheNamesAndTitles) {
    struct Case {
        LasEncoding encoding;
        const char* neutron;  // the description of 中子
        const char* title;    // the ~Well and ~Other form of "测试：RUN"
    };
    const Case cases[] = {
        {LasEncoding::Utf8, "中子", "测试：RUN"},
        {LasEncoding::Gb18030, "\xD6\xD0\xD7\xD3", "\xB2\xE2\xCA\xD4\xA3\xBARUN"},
    };
    for (const Case& c : cases) {
        const auto curves =
            LasCurves({kNeutron, "A:B", "\xFF", ""}, {0, 1, 2, 3}, nullptr, c.encoding);
        EXPECT_EQ(curves[0].mnemonic, "CNL");
        EXPECT_EQ(curves[0].description, c.neutron);
        EXPECT_EQ(curves[1].description, "A\\x3AB");  // a colon would start the description
        EXPECT_EQ(curves[2].description, "\\xFF");
        EXPECT_EQ(curves[3].description, "curve 3");
        const std::string title = "\xB2\xE2\xCA\xD4\xA3\xBARUN  ";
        EXPECT_EQ(LasTitleValue(title, c.encoding), c.title);
        EXPECT_EQ(LasOtherLine(title, c.encoding), c.title);
        EXPECT_EQ(LasOtherLine("~A\x01", c.encoding), "\\x7EA\\x01");
    }
    // The whole file: the same lines as in ASCII, with the texts in the encoding.
    LogSpec spec = PlainLog(2, 3);
    spec.names = {kNeutron, "GR"};
    spec.textB = "\xB2\xE2\xCA\xD4 1";
    RunRequest request = LasRequest("1000", "1000.25", "0.125", 2);
    request.lasEncoding = LasEncoding::Utf8;
    const std::string las = test::ConvertSpec(spec, request).bytes;
    EXPECT_NE(las.find(" CNL.       : 中子\r\n"), std::string::npos) << las;
    EXPECT_NE(las.find(" WELL.       测试 1 : WELL\r\n"), std::string::npos) << las;
    EXPECT_NE(las.find("~Other Information\r\n测试 1\r\nRUN 1\r\n~ASCII"), std::string::npos)
        << las;
}

TEST(LasWriter, OnlySelectedCurvesCompeteForNames) {
    const std::vector<std::string> names = {"GR", "GR", "", "RT"};
    const auto got = LasCurves(names, {1, 2});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].mnemonic, "GR");
    EXPECT_EQ(got[1].mnemonic, "C02");
    EXPECT_EQ(got[1].description, "curve 2");
}

TEST(LasWriter, StartStopAndStep) {
    LogSpec cut = PlainLog(2, 20);
    cut.frames.resize(9);  // the header promises 20 frames
    LogSpec backwards = PlainLog(2, 5);
    backwards.endDepth = 999.0f;
    struct Case {
        const char* name;
        LogSpec spec;
        RunRequest request;
        std::uint64_t rows;
        const char* strt;
        const char* stop;
        const char* step;
    };
    // Open's proposals stand in the fields, but none was chosen.
    RunRequest ownGrid = LasRequest("1000", "1002.375", "0.125", 2);
    ownGrid.startChosen = ownGrid.endChosen = ownGrid.stepChosen = false;
    const Case cases[] = {
        {"even rows", PlainLog(2, 20), LasRequest("1000", "1002", "0.125", 2), 17, "1000.000",
         "1002.000", "0.125"},
        // Depths with as many decimals as the start and the step need.
        {"interpolated rows", PlainLog(2, 20), LasRequest("1000.1", "1002", "0.5", 2), 4, "1000.1",
         "1001.6", "0.5"},
        // A cut log's rows stop early but stay on the grid: STOP is the last row written.
        {"cut log", cut, LasRequest("1000", "1002.375", "0.25", 2), 5, "1000.00", "1001.00",
         "0.25"},
        {"one row", PlainLog(2, 20), LasRequest("1000", "1000.1", "0.125", 2), 1, "1000.000",
         "1000.000", "0.125"},
        // Without rows, STRT and STOP are the window start; the grid still has its step.
        {"no rows", backwards, LasRequest("1000", "1002", "0.125", 2), 0, "1000.000", "1000.000",
         "0.125"},
        // 0.3 is not a binary fraction, but every depth is start + i × 0.3, exactly.
        {"decimal step", PlainLog(2, 200), LasRequest("1000", "1024", "0.3", 2), 81, "1000.0",
         "1024.0", "0.3"},
        // Nothing chosen: the log's own start, interval and end, one row per frame.
        {"the log's own grid", PlainLog(2, 20), ownGrid, 20, "1000.000", "1002.375", "0.125"},
        {"a step below the table's floor", PlainLog(2, 20), LasRequest("1000", "1000.1", "0.05", 2),
         3, "1000.00", "1000.10", "0.05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MemoryTable las = test::ConvertSpec(c.spec, c.request);
        const LasReading reading = Read(las.bytes);
        EXPECT_EQ(las.report.rows, c.rows);
        EXPECT_EQ(reading.rows.size(), c.rows);
        EXPECT_EQ(reading.strt, c.strt);
        EXPECT_EQ(reading.stop, c.stop);
        EXPECT_EQ(reading.step, c.step);
    }
}

TEST(LasWriter, RefusesDecimetreDepthsBeforeWritingAnything) {
    test::TempDir dir;
    const LogSpec spec = PlainLog(2, 20, 1.0f);
    test::WriteFile(dir.file("dm.LOG"), test::BuildLog(spec));
    OpenResult opened = OpenLogFile(dir.file("dm.LOG"), UnitMode::Decimetre, '.');
    RunRequest request = LasRequest("1000", "1010", "1", 2, UnitMode::Decimetre);
    request.outputPath = dir.file("dm.las");
    try {
        RunConversion(request, opened.log);
        FAIL() << "converted decimetres into LAS";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "'" + dir.file("dm.LOG") +
                      "': LAS output: the log's interval is 1, so in decimetre mode its depths "
                      "are decimetres, a depth unit LAS cannot name; convert it in metric mode "
                      "(--metric) to write the depths in metres");
    }
    EXPECT_TRUE(opened.log.IsOpen());
    EXPECT_EQ(access(dir.file("dm.las").c_str(), F_OK), -1);

    // Metric mode writes the same log's depths in metres (the window is still typed in the
    // log's units).
    request.mode = UnitMode::Metric;
    request.startText = "1000";
    request.endText = "1010";
    request.stepText = "0.125";
    RunConversion(request, opened.log);
    const auto bytes = test::ReadFile(dir.file("dm.las"));
    const LasReading reading = Read(std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(reading.strt, "100.000");
    EXPECT_EQ(reading.stop, "101.000");
    EXPECT_EQ(reading.rows.size(), 9u);

    // Another interval in decimetre mode is taken as metres.
    EXPECT_NO_THROW(test::ConvertSpec(PlainLog(2, 20, 0.5f),
                                      LasRequest("1000", "1005", "0.5", 2, UnitMode::Decimetre)));
}

TEST(LasWriter, EveryOutputKeepsTheRules) {
    LogSpec wide = PlainLog(64, 3);
    wide.frames[1][5] = 3.0e38f;
    wide.frames[2][7] = -3.0e38f;
    wide.names[9] = "\xC9\xEE";
    wide.names[10] = "";
    struct Case {
        const char* name;
        LogSpec spec;
        RunRequest request;
    };
    RunRequest none = LasRequest("1000", "1001", "0.125", 2);
    none.selected.clear();
    const Case cases[] = {
        {"no curve selected", PlainLog(2, 20), none},
        {"64 curves, widest floats", wide, LasRequest("1000", "1000.25", "0.125", 64)},
        {"empty title texts",
         LogSpec{.textA = "",
                 .textB = "",
                 .curveCount = 1,
                 .names = {"X"},
                 .startDepth = 0.0f,
                 .endDepth = 1.0f,
                 .sampleInterval = 0.5f,
                 .frames = {{1}, {2}, {3}}},
         LasRequest("0", "1", "0.5", 1)},
        {"negative depths",
         LogSpec{.textA = "A",
                 .textB = "B",
                 .curveCount = 1,
                 .names = {"X"},
                 .startDepth = -1.0f,
                 .endDepth = 0.0f,
                 .sampleInterval = 0.5f,
                 .frames = {{1}, {2}, {3}}},
         LasRequest("-1", "0", "0.5", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MemoryTable las = test::ConvertSpec(c.spec, c.request);
        EXPECT_EQ(LasRuleViolations(las.bytes), std::vector<std::string>{});
    }
    // The widest value sets the width of every field.
    const LasReading reading = Read(test::ConvertSpec(wide, cases[1].request).bytes);
    ASSERT_EQ(reading.rows.size(), 3u);
    // The float nearest 3e38 as its exact integer: the shortest form in fixed notation.
    EXPECT_EQ(reading.rows[1][6], "300000000549775575777803994281145270272");
    EXPECT_EQ(reading.mnemonics[10], "SHEN");
    EXPECT_EQ(reading.mnemonics[11], "C10");
}

TEST(LasWriter, TitleTextsAreMadeSafeAndKeptExactlyInOther) {
    struct Case {
        std::string textB, textA;
        const char* well;
        const char* comp;
        std::vector<std::string> other;
    };
    const Case cases[] = {
        {"  WELL 1  ", "ACME", "WELL 1", "ACME", {"WELL 1", "ACME"}},
        // The description starts after the last colon, so a value may hold one.
        {"W:1",
         "\xB2\xE2\xCA\xD4 RUN 3",
         "W:1",
         "ce shi RUN 3",
         {"W:1", "\\xB2\\xE2\\xCA\\xD4 RUN 3"}},
        // '~' and '#' only matter at the start of a line, which a value never is.
        {"#W", "A~B", "#W", "A~B", {"\\x23W", "A~B"}},
        {"~W", "C:\\DATA", "~W", "C:\\DATA", {"\\x7EW", "C:\\x5CDATA"}},
        // A full-width colon becomes an ASCII one; a control byte parts words.
        {"\xB2\xE2\xCA\xD4\xA3\xBA"
         "7",
         "A\tB",
         "ce shi:7",
         "A B",
         {"\\xB2\\xE2\\xCA\\xD4\\xA3\\xBA7", "A\\x09B"}},
        // Blanked only when nothing can be spelt.
        {"\xFF\xFE", "\x01", "", "", {"\\xFF\\xFE", "\\x01"}},
        {"", "", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(test::Visible(c.textB));
        LogSpec spec = PlainLog(1, 3);
        spec.textB = c.textB;
        spec.textA = c.textA;
        LasReading reading;
        const std::string las =
            test::ConvertSpec(spec, LasRequest("1000", "1000.25", "0.125", 1)).bytes;
        EXPECT_EQ(LasRuleViolations(las, &reading), std::vector<std::string>{});
        EXPECT_EQ(reading.well["WELL"], c.well);
        EXPECT_EQ(reading.well["COMP"], c.comp);
        EXPECT_EQ(reading.other, c.other);
    }
}

TEST(LasWriter, DateIsTodayUnlessGiven) {
    RunRequest request = LasRequest("1000", "1000.25", "0.125", 1);
    request.lasDate.clear();
    const std::string before = TodayDate();
    const std::string las = test::ConvertSpec(PlainLog(1, 3), request).bytes;
    const std::string after = TodayDate();
    ASSERT_EQ(before.size(), 10u);
    EXPECT_EQ(before[4], '-');
    EXPECT_EQ(before[7], '-');
    const bool found = las.find(" " + before + " : CONVERSION DATE") != std::string::npos ||
                       las.find(" " + after + " : CONVERSION DATE") != std::string::npos;
    EXPECT_TRUE(found) << las;
}

// Rows straight into the writer, as a pass hands them over.
std::string WriteRows(std::size_t memoryLimit, const std::string& spoolDir, int rows) {
    std::string bytes;
    StringSink sink(bytes);
    OutputBuffer out(sink);
    ConversionSettings settings;
    settings.Selected = {true, false, true};
    OutputContext context{.logPath = "w.LOG",
                          .textA = "A",
                          .textB = "B",
                          .names = {"GR", "CALI", "RT"},
                          .lasDate = "2024-05-01",
                          .spoolDir = spoolDir,
                          .grid = ExactGrid{.scale = 3,
                                            .textDecimals = 3,
                                            .start = 1000000,
                                            .step = 125,
                                            .points = static_cast<std::uint64_t>(rows)}};
    LasWriter writer(out, settings, context, memoryLimit);
    writer.Begin();
    for (int r = 0; r < rows; ++r) {
        const float values[2] = {static_cast<float>(r) / 3.0f,
                                 r % 7 == 0 ? NAN : -0.5f * static_cast<float>(r)};
        writer.Rows().GridRow(static_cast<std::uint64_t>(r), 0.0, values);
    }
    PassResult pass;
    pass.rows = static_cast<std::uint64_t>(rows);
    writer.Finish(pass);
    out.Flush();
    return bytes;
}

std::vector<std::string> FolderEntries(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
    }
    return names;
}

TEST(LasWriter, RowsKeptInATemporaryFileGiveTheSameBytes) {
    test::TempDir dir;
    const std::string inMemory = WriteRows(LasWriter::kDefaultMemoryLimit, dir.path(), 1000);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{});
    // 64 bytes hold five rows: the rest goes through the file, in many blocks.
    for (const std::size_t limit : {std::size_t{1}, std::size_t{64}, std::size_t{4096}}) {
        EXPECT_EQ(WriteRows(limit, dir.path(), 1000), inMemory) << limit;
    }
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{});
    EXPECT_EQ(LasRuleViolations(inMemory), std::vector<std::string>{});
}

TEST(LasWriter, RefusesARowOfAnotherWidthOrPlace) {
    std::string bytes;
    StringSink sink(bytes);
    OutputBuffer out(sink);
    ConversionSettings settings;
    settings.Selected = {true, true};
    LasWriter writer(out, settings, OutputContext{.names = {"GR", "RT"}});
    const float two[2] = {1.0f, 2.0f};
    const float three[3] = {1.0f, 2.0f, 3.0f};
    struct Case {
        const char* name;
        std::function<void()> row;
        const char* message;
    };
    const Case cases[] = {
        {"another width", [&] { writer.Rows().GridRow(0, 1000.0, three); },
         "LAS output: a row of 3 values reached a file of 2 curves"},
        {"out of order", [&] { writer.Rows().GridRow(1, 1000.0, two); },
         "LAS output: grid point 1 came after 0 rows"},
        {"off the grid", [&] { writer.Rows().Row(1000.0f, two); },
         "LAS output: a row came without its place on the depth grid"},
    };
    for (const Case& c : cases) {
        try {
            c.row();
            ADD_FAILURE() << c.name << ": taken";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
    }
}

class ScopedTmpDir {
  public:
    explicit ScopedTmpDir(const char* value) {
        if (const char* old = std::getenv("TMPDIR")) saved_ = old;
        setenv("TMPDIR", value, 1);
    }
    ~ScopedTmpDir() {
        if (saved_) {
            setenv("TMPDIR", saved_->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

  private:
    std::optional<std::string> saved_;
};

TEST(LasWriter, RowStoreFallsBackToTheTemporaryFolderAndSaysWhenItCannot) {
    const std::string reference = WriteRows(LasWriter::kDefaultMemoryLimit, "", 100);
    test::TempDir tmp;
    {
        const ScopedTmpDir env(tmp.path().c_str());
        EXPECT_EQ(WriteRows(64, "/nonexistent-spool-folder", 100), reference);
    }
    const ScopedTmpDir env("/nonexistent-tmp-folder");
    try {
        WriteRows(64, "/nonexistent-spool-folder", 100);
        FAIL() << "wrote without a row store";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "'/nonexistent-spool-folder': LAS output: cannot create a temporary file for "
                  "the rows: No such file or directory");
    }
}

// Values of every width a field can need: tiny and huge magnitudes, subnormals, powers of two
// (whose texts can be longer than their neighbours'), the most digits a float needs, the null
// value's kinds, and values just inside and outside ten characters.
LogSpec WidthLog() {
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::vector<float>> frames = {
        {1.0f, -0.5f, 0.0f, -0.0f},
        {123456.7f, -1234.5677f, 0.12345678f, -0.12345678f},
        {1e-7f, -3e-8f, 1e-40f, -std::numeric_limits<float>::denorm_min()},
        {0.0009765625f, -0.125f, 1048576.0f, 33554432.0f},
        {3.4e38f, -3.4e38f, 1e10f, -98765.43f},
        {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 99999.99f},
        {-99999.99f, 999999.9f, 0.000123f, 7.0f},
    };
    LogSpec spec{.textA = "RUN 1",
                 .textB = "WIDTHS",
                 .curveCount = 4,
                 .names = {"A", "B", "C", "D"},
                 .startDepth = 10.0f,
                 .endDepth = 11.5f,
                 .sampleInterval = 0.25f,
                 .frames = frames};
    return spec;
}

// A run on the log's own grid, with Open's proposals in the fields; `step` chosen when given.
RunRequest OwnGridRequest(const LogSpec& spec, const std::optional<std::string>& step = {}) {
    RunRequest r = LasRequest(ShortestText(spec.startDepth), ShortestText(spec.endDepth),
                              step.value_or(ShortestText(spec.sampleInterval)), spec.curveCount);
    r.startChosen = false;
    r.endChosen = false;
    r.stepChosen = step.has_value();
    return r;
}

// Rows measured before they are written (a log read twice) and rows kept until the pass has
// ended (a log read once, as from standard input) give the same bytes, whatever the widths.
TEST(LasWriter, RowsMeasuredFirstGiveTheBytesOfRowsKeptBack) {
    struct Log {
        const char* name;
        LogSpec spec;
    };
    const Log logs[] = {
        {"edge case", test::EdgeCaseLog()}, {"widths", WidthLog()}, {"plain", PlainLog(3, 40)}};
    struct Grid {
        const char* name;
        std::optional<std::string> step;
    };
    const Grid grids[] = {{"own grid", std::nullopt}, {"interpolated", "0.1"}};
    for (const Log& log : logs) {
        for (const Grid& grid : grids) {
            for (const int decimals : {kShortestDecimals, 0, 3, 6}) {
                SCOPED_TRACE(std::string(log.name) + ", " + grid.name + ", decimals " +
                             std::to_string(decimals));
                RunRequest r = OwnGridRequest(log.spec, grid.step);
                r.valueDecimals = decimals;
                const MemoryTable measured = test::ConvertSpec(log.spec, r);
                const MemoryTable keptBack = test::ConvertSpecOnce(log.spec, r);
                OpenedLog reread = test::OpenSource(
                    "edge.LOG", std::make_unique<test::ChangingSource>(
                                    test::BuildLog(log.spec), [](std::vector<std::uint8_t>&) {}));
                OpenedLog again = test::OpenSource(
                    "edge.LOG", std::make_unique<test::ChangingSource>(
                                    test::BuildLog(log.spec), [](std::vector<std::uint8_t>&) {}));
                EXPECT_EQ(measured.bytes, keptBack.bytes);
                EXPECT_EQ(ConvertToMemory(r, reread).bytes, keptBack.bytes);
                EXPECT_EQ(test::ConvertIntoOnceSink(r, again).bytes, keptBack.bytes);
                EXPECT_EQ(measured.report.rows, keptBack.report.rows);
                EXPECT_EQ(measured.report.warnings.size(), keptBack.report.warnings.size());
                Read(measured.bytes);
            }
        }
    }
    for (const auto& run : test::GoldenRuns(OutputFormat::Las)) {
        if (std::string(run.name) != "edge case") continue;
        test::ExpectGolden("las_edge_case.las",
                           test::ConvertSpecOnce(test::EdgeCaseLog(), run.request).bytes);
    }
}

// Where the output can be taken back, the rows go straight out in the narrowest fields, a row
// for every grid point; a log that does not fit that is measured after all and written again,
// with the bytes, warnings and a progress that never goes back as when it was measured first.
TEST(LasWriter, RowsTakenOnTrustAreMeasuredAfterAllWhenTheyDoNotFit) {
    auto withValue = [](std::size_t frame, float value) {
        LogSpec spec = PlainLog(2, 40);
        spec.frames[frame][1] = value;
        return spec;
    };
    LogSpec cut = PlainLog(2, 40);
    cut.frames.resize(25);  // the header promises 40 frames
    struct Case {
        const char* name;
        LogSpec spec;
        int decimals;
        int framePasses;
    };
    const Case cases[] = {
        {"values that fit", PlainLog(2, 40), kShortestDecimals, 1},
        {"a value of ten characters", withValue(7, -123456.79f), kShortestDecimals, 1},
        {"a NaN, written as the null value", withValue(7, std::nanf("")), kShortestDecimals, 1},
        {"a wide value in the first row", withValue(0, -0.123456789f), kShortestDecimals, 3},
        {"a wide value in the last row", withValue(39, -0.123456789f), kShortestDecimals, 3},
        {"a wide value, three decimals", withValue(20, 123456789.0f), 3, 3},
        {"a log that ends early", cut, kShortestDecimals, 3},
        {"a log that ends early, three decimals", cut, 3, 3},
    };
    for (const Case& c : cases) {
        for (const unsigned threads : {1u, 2u}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            RunRequest r = OwnGridRequest(c.spec);
            r.valueDecimals = c.decimals;
            r.threads = threads;
            std::vector<int> percents;
            OpenResult trusted =
                OpenLogBytes("edge.LOG", test::BuildLog(c.spec), UnitMode::Decimetre, '.');
            const MemoryTable las =
                ConvertToMemory(r, trusted.log, [&](int p) { percents.push_back(p); });
            OpenResult measuredFirst =
                OpenLogBytes("edge.LOG", test::BuildLog(c.spec), UnitMode::Decimetre, '.');
            const MemoryTable measured = test::ConvertIntoOnceSink(r, measuredFirst.log);
            EXPECT_EQ(las.report.framePasses, c.framePasses);
            EXPECT_EQ(measured.report.framePasses, 2);
            EXPECT_EQ(las.bytes, measured.bytes);
            EXPECT_EQ(las.report.bytes, las.bytes.size());
            EXPECT_EQ(las.report.rows, measured.report.rows);
            ASSERT_EQ(las.report.warnings.size(), measured.report.warnings.size());
            for (std::size_t i = 0; i < las.report.warnings.size(); ++i) {
                EXPECT_EQ(las.report.warnings[i].message, measured.report.warnings[i].message);
            }
            Read(las.bytes);
            EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
            EXPECT_EQ(std::adjacent_find(percents.begin(), percents.end()), percents.end());
            // A log that ends early ends its progress there too.
            ASSERT_FALSE(percents.empty());
            if (las.report.warnings.empty()) {
                EXPECT_EQ(percents.back(), 100);
            }
        }
    }
}

std::vector<std::uint8_t> FrameBytes(const LogSpec& spec, std::size_t frames) {
    std::vector<std::uint8_t> bytes = test::BuildLog(spec);
    bytes.resize(kHeaderSize + frames * static_cast<std::size_t>(spec.curveCount) * 4);
    return bytes;
}

// STOP and the field width stand before the rows; a log that gives other rows when they are
// written than when they were measured fails the run rather than leave a header that lies. An
// output that cannot be taken back is measured for first, always.
TEST(LasWriter, ALogThatChangesBetweenMeasuringAndWritingFailsTheRun) {
    const LogSpec spec = PlainLog(2, 9);
    const std::vector<std::uint8_t> whole = test::BuildLog(spec);
    auto setValue = [](std::size_t frame, std::size_t curve, float value) {
        return [=](std::vector<std::uint8_t>& bytes) {
            std::memcpy(bytes.data() + kHeaderSize + (frame * 2 + curve) * 4, &value, 4);
        };
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> first;  // the bytes measured
        std::function<void(std::vector<std::uint8_t>&)> change;
        int decimals;
        const char* message;
    };
    const Case cases[] = {
        {"ends earlier", whole,
         [](std::vector<std::uint8_t>& bytes) { bytes.resize(kHeaderSize + 3 * 2 * 4 + 5); },
         kShortestDecimals, "its frames gave 3 rows, not the 9 they gave when they were measured"},
        {"goes on further", FrameBytes(spec, 6),
         [&](std::vector<std::uint8_t>& bytes) { bytes = whole; }, kShortestDecimals,
         "its frames gave more than the 6 rows they gave when they were measured"},
        {"a value grows", whole, setValue(4, 1, -0.123456789f), kShortestDecimals,
         "row 5 holds a value wider than the 10 characters its values measured"},
        {"a value grows, three decimals", whole, setValue(6, 0, 123456789.0f), 3,
         "row 7 holds a value wider than the 10 characters its values measured"},
        {"a value grows into a row with a NaN, three decimals", whole,
         [&](std::vector<std::uint8_t>& bytes) {
             setValue(2, 0, std::numeric_limits<float>::quiet_NaN())(bytes);
             setValue(2, 1, -12345678.0f)(bytes);
         },
         3, "row 3 holds a value wider than the 10 characters its values measured"},
    };
    // With two threads the rows are written by block writers, which check them as the one
    // writer does.
    for (const Case& c : cases) {
        for (const unsigned threads : {1u, 2u}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            OpenedLog log = test::OpenSource(
                "w.LOG", std::make_unique<test::ChangingSource>(c.first, c.change));
            RunRequest r = OwnGridRequest(spec);
            r.valueDecimals = c.decimals;
            r.threads = threads;
            try {
                test::ConvertIntoOnceSink(r, log);
                ADD_FAILURE() << "converted";
            } catch (const Error& e) {
                EXPECT_EQ(std::string(e.what()),
                          std::string("'w.LOG': LAS output: the log changed while it was read: ") +
                              c.message + "; convert it again once it stays as it is");
            }
            EXPECT_FALSE(log.IsOpen());
        }
    }
}

}  // namespace
}  // namespace bw
