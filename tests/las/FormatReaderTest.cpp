#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "FormatTestLogs.h"
#include "LasRules.h"
#include "LogBuilder.h"
#include "RunProgram.h"

namespace bw {
namespace {

using test::LasReading;
using test::ProgramResult;
using test::RunProgram;

// `name` as the shell would find it on PATH.
std::optional<std::string> FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

std::string Text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

double Number(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

std::vector<std::string> Words(const std::string& text, char separator = ' ') {
    std::vector<std::string> words;
    std::stringstream in(text);
    for (std::string w; std::getline(in, w, separator);) words.push_back(w);
    return words;
}

// What a reader script printed: "key rest" lines, with repeated keys (rows) kept in order.
struct ReaderLines {
    std::map<std::string, std::string> facts;
    std::vector<std::string> repeated;
};

ReaderLines ParseReader(const std::string& out, const std::string& repeatedKey) {
    ReaderLines r;
    std::stringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const auto space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == repeatedKey) {
            r.repeated.push_back(rest);
        } else if (key == "well" || key == "curve") {
            const auto at = rest.find(' ');
            r.facts[key + " " + rest.substr(0, at)] =
                at == std::string::npos ? "" : rest.substr(at + 1);
        } else {
            r.facts[key] = rest;
        }
    }
    return r;
}

// A log named the way Chinese logging crews name curves, with a Chinese well name.
test::LogSpec ChineseLog() {
    test::LogSpec spec = test::EdgeCaseLog();
    spec.textA = "\xB2\xE2\xBE\xAE\xB9\xAB\xCB\xBE";  // 测井公司
    spec.textB = "\xB4\xF3\xC7\xEC 1 \xBE\xAE";         // 大庆 1 井
    spec.names = {"\xD6\xD0\xD7\xD3",   // 中子
                  "\xBE\xAE\xBE\xB6",   // 井径
                  "\xC9\xF9\xB2\xA8",   // 声波
                  "\xC3\xDC\xB6\xC8",   // 密度
                  "\xD9\xA4\xC2\xED",   // 伽马
                  "\xB5\xE7\xCE\xBB",   // 电位
                  "\xC7\xFA\xCF\xDF",   // 曲线
                  "\xC9\xEE\xB6\xC8"};  // 深度
    return spec;
}

// One conversion checked by the readers: the INPUT and the settings, as typed on the command line.
struct Conversion {
    const char* name;
    test::LogSpec (*log)();  // the log written here; null for the demo log
    std::vector<std::string> settings;
    std::vector<std::string> lasCurves;  // what the LAS reader should list
    double step;                         // STEP the LAS should carry
    const char* well;
    const char* comp;
    std::vector<std::string> csvHeader;
};

std::vector<Conversion> Conversions() {
    const std::vector<std::string> demoCsv = {"DEPTH",
                                              "GR",
                                              "CALI",
                                              "RT",
                                              "DEN",
                                              "AC",
                                              "SP",
                                              "\xE4\xB8\xAD\xE5\xAD\x90",
                                              "\xE4\xBA\x95\xE5\xBE\x84"};
    const std::vector<std::string> demoLas = {"DEPT", "GR", "CALI", "RT", "DEN",
                                              "AC",   "SP", "CNL",  "CAL"};
    const std::vector<std::string> edgeWindow = {"--metric", "--start", "500", "--end", "503",
                                                 "--step",   "0.375"};
    return {
        {"demo window",
         nullptr,
         {"--metric", "--start", "1000", "--end", "1005", "--step", "0.25"},
         demoLas,
         0.25,
         "BOREWISE DEMO WELL 1",
         "he cheng shu ju RUN 1",
         demoCsv},
        {"whole demo log", nullptr, {}, demoLas, 0.125, "BOREWISE DEMO WELL 1",
         "he cheng shu ju RUN 1", demoCsv},
        // las-js takes a value up to its first colon, where LAS 2.0 takes it up to the last one:
        // it reads "EDGE WELL: 7" as "EDGE WELL". The rule checker reads the whole value.
        {"edge-case log",
         test::EdgeCaseLog,
         edgeWindow,
         {"DEPT", "GR", "DEPT_3", "C02", "GR_2", "SP", "AB", "gr_3", "DEPT_2"},
         0.375,
         "EDGE WELL",
         "ce shi RUN 3",
         {"DEPTH", "GR", "\xE6\xB7\xB1\xE5\xBA\xA6", "C02", "GR_2", "SP", "A,\"B", "gr_3", "DEPT"}},
        {"Chinese log",
         ChineseLog,
         edgeWindow,
         {"DEPT", "CNL", "CAL", "AC", "DEN", "GR", "SP", "QUXIAN", "DEPT_2"},
         0.375,
         "da qing 1 jing",
         "ce jing gong si",
         {"DEPTH", "中子", "井径", "声波", "密度", "伽马", "电位", "曲线", "深度"}},
    };
}

class FormatReader : public ::testing::Test {
  protected:
    // Converts `c` with `format` arguments into `output` and returns its bytes.
    std::string Convert(const Conversion& c, std::vector<std::string> formatArgs,
                        const std::string& output) {
        std::vector<std::string> args = c.settings;
        args.insert(args.end(), formatArgs.begin(), formatArgs.end());
        args.insert(args.end(), {"-q", "-o", dir_.file(output), Input(c)});
        const ProgramResult r = RunProgram(BOREWISE_CONVERT_PROGRAM, args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return Text(test::ReadFile(dir_.file(output)));
    }

    // The data cells of the table of the same settings, in TAB mode and concise mode.
    std::vector<std::vector<std::string>> TableOf(const Conversion& c) {
        return test::TableCells(Convert(c, {"--tab", "--concise"}, "table.txt"));
    }

    std::string Input(const Conversion& c) {
        if (c.log == nullptr) return test::DemoLogPath();
        const std::string path = dir_.file("edge.LOG");
        test::WriteFile(path, test::BuildLog(c.log()));
        return path;
    }

    // What las-js reads in `las` (a file of the folder), decoded from `encoding`.
    ReaderLines ReadLas(const std::string& las, const char* encoding = "latin1") {
        const ProgramResult r = RunProgram(
            *FindProgram("node"), {std::string(LAS_READER_DIR) + "/read_las.js", dir_.file(las),
                                   encoding});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return ParseReader(r.out, "row");
    }

    // Skips the test when node, npm or las-js is missing; true when they are all there.
    static bool LasJsInstalled() {
        return FindProgram("node") && FindProgram("npm") &&
               access((std::string(LAS_READER_DIR) + "/node_modules/las-js/package.json").c_str(),
                      F_OK) == 0;
    }

    test::TempDir dir_;
};

TEST_F(FormatReader, LasJsReadsTheCurvesRowsDepthsAndValuesOfTheTable) {
    const auto node = FindProgram("node");
    if (!node || !FindProgram("npm")) {
        GTEST_SKIP() << "node and npm are needed to run the las-js reader; they are not installed";
    }
    ASSERT_EQ(
        access((std::string(LAS_READER_DIR) + "/node_modules/las-js/package.json").c_str(), F_OK),
        0)
        << "las-js is not installed in " << LAS_READER_DIR
        << "; the ctest test las_reader_install installs it";

    for (const Conversion& c : Conversions()) {
        SCOPED_TRACE(c.name);
        const std::string las = Convert(c, {"--format", "las", "--decimals", "3"}, "out.las");
        EXPECT_EQ(test::LasRuleViolations(las), std::vector<std::string>{});
        const auto table = TableOf(c);
        ASSERT_FALSE(table.empty());

        const ReaderLines got = ReadLas("out.las");
        EXPECT_EQ(got.facts.at("version"), "2");
        EXPECT_EQ(got.facts.at("wrap"), "false");
        EXPECT_EQ(Words(got.facts.at("curves")), c.lasCurves);
        EXPECT_EQ(got.facts.at("rows"), std::to_string(table.size()));
        EXPECT_EQ(Number(got.facts.at("well STRT")), Number(table.front()[0]));
        EXPECT_EQ(Number(got.facts.at("well STOP")), Number(table.back()[0]));
        EXPECT_EQ(Number(got.facts.at("well STEP")), c.step);
        EXPECT_EQ(got.facts.at("well NULL"), "-999.25");
        EXPECT_EQ(got.facts.at("well WELL"), c.well);
        EXPECT_EQ(got.facts.at("well COMP"), c.comp);
        // las-js's ~Other pattern runs on through lines of letters, digits and spaces, so it
        // reads "BOREWISE DEMO WELL 1" as empty; the writer's own tests check that section.

        ASSERT_EQ(got.repeated.size(), table.size());
        for (std::size_t row = 0; row < table.size(); ++row) {
            const auto values = Words(got.repeated[row]);
            ASSERT_EQ(values.size(), table[row].size()) << "row " << row;
            for (std::size_t f = 0; f < values.size(); ++f) {
                const std::string& cell = table[row][f];
                // On a frame the export takes the frame's own value, where the table blends in
                // the frame before, which may be infinite.
                if (test::IsTableNonFinite(cell) && Number(values[f]) != -999.25) continue;
                const double want = test::IsTableNonFinite(cell) ? -999.25 : Number(cell);
                EXPECT_EQ(Number(values[f]), want)
                    << "row " << row << ", field " << f << ": las-js read " << values[f]
                    << ", the table has " << cell;
            }
        }
    }
}

// The descriptions of the default file give back the GB18030 names; with --las-encoding utf-8
// las-js finds the Chinese names themselves.
TEST_F(FormatReader, LasJsFindsTheChineseNamesInTheDescriptions) {
    if (!LasJsInstalled()) GTEST_SKIP() << "node, npm or las-js is missing";
    const Conversion c = Conversions()[3];
    ASSERT_STREQ(c.name, "Chinese log");
    Convert(c, {"--format", "las"}, "ascii.las");
    ReaderLines got = ReadLas("ascii.las");
    EXPECT_EQ(got.facts.at("curve CNL"), "zhong zi \\xD6\\xD0\\xD7\\xD3");
    EXPECT_EQ(got.facts.at("curve QUXIAN"), "qu xian \\xC7\\xFA\\xCF\\xDF");

    const std::string las = Convert(c, {"--format", "las", "--las-encoding", "utf-8"}, "utf8.las");
    got = ReadLas("utf8.las", "utf8");
    EXPECT_EQ(Words(got.facts.at("curves")), c.lasCurves);
    EXPECT_EQ(got.facts.at("curve CNL"), "中子");
    EXPECT_EQ(got.facts.at("curve CAL"), "井径");
    EXPECT_EQ(got.facts.at("curve DEPT_2"), "深度");
    EXPECT_EQ(got.facts.at("well WELL"), "大庆 1 井");
    EXPECT_EQ(got.facts.at("well COMP"), "测井公司");
    EXPECT_NE(las.find("~Other Information\r\n大庆 1 井\r\n测井公司\r\n"), std::string::npos);
}

// A mnemonic file renames curves in the LAS file, the CSV header and --info alike; a mistake in
// it is a usage error before any file is converted.
TEST_F(FormatReader, MnemonicFileAppliesEverywhereAndItsMistakesStopTheRun) {
    const Conversion c = Conversions()[3];
    const std::string map = "# our names\n中子 = NPHI\n曲线=CURVE1\n";
    test::WriteFile(dir_.file("m.txt"), std::vector<std::uint8_t>(map.begin(), map.end()));
    std::string las = Convert(c, {"--format", "las", "--mnemonics", dir_.file("m.txt")}, "m.las");
    LasReading reading;
    EXPECT_EQ(test::LasRuleViolations(las, &reading), std::vector<std::string>{});
    EXPECT_EQ(reading.mnemonics,
              (std::vector<std::string>{"DEPT", "NPHI", "CAL", "AC", "DEN", "GR", "SP", "CURVE1",
                                        "DEPT_2"}));
    const std::string csv = Convert(c, {"--format", "csv", "--csv-mnemonics", "--no-bom",
                                        "--mnemonics", dir_.file("m.txt"), "--curves", "nphi, CAL"},
                                    "m.csv");
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "DEPT,NPHI,CAL");

    ProgramResult r = RunProgram(BOREWISE_CONVERT_PROGRAM,
                                 {"--info", "--mnemonics", dir_.file("m.txt"), Input(c)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("curve 0: 中子 (NPHI)\ncurve 1: 井径 (CAL)\n"), std::string::npos) << r.out;

    const std::string bad = "中子=N PHI\n";
    test::WriteFile(dir_.file("bad.txt"), std::vector<std::uint8_t>(bad.begin(), bad.end()));
    r = RunProgram(BOREWISE_CONVERT_PROGRAM,
                   {"-q", "--format", "las", "--mnemonics", "bad.txt", "w.LOG"}, dir_.path());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err,
              "borewise-convert: --mnemonics: 'bad.txt' line 1: 'N PHI' for '中子' is not a LAS "
              "mnemonic; need 1 to 8 printable ASCII characters without spaces, '.', ':', ',', '#' "
              "or '~'\nTry 'borewise-convert --help' for more information.\n");
    r = RunProgram(BOREWISE_CONVERT_PROGRAM, {"-q", "--mnemonics", "none.txt", "w.LOG"},
                   dir_.path());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err,
              "borewise-convert: --mnemonics: 'none.txt': cannot open the file: No such file or "
              "directory\nTry 'borewise-convert --help' for more information.\n");
}

TEST_F(FormatReader, PythonCsvReadsTheNamesAndValuesOfTheTable) {
    const auto python = FindProgram("python3");
    ASSERT_TRUE(python) << "python3 is not installed; scripts/setup installs it";
    for (const Conversion& c : Conversions()) {
        for (const bool bom : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (bom ? ", with BOM" : ", without BOM"));
            std::vector<std::string> args = {"--format", "csv", "--decimals", "3"};
            if (!bom) args.push_back("--no-bom");
            Convert(c, args, "out.csv");
            const auto table = TableOf(c);

            const ProgramResult r = RunProgram(*python, {CSV_READER_SCRIPT, dir_.file("out.csv")});
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const ReaderLines got = ParseReader(r.out, "record");
            EXPECT_EQ(got.facts.at("bom"), bom ? "yes" : "no");
            EXPECT_EQ(got.facts.at("crlf"), "yes");
            ASSERT_EQ(got.repeated.size(), table.size() + 1);
            EXPECT_EQ(Words(got.repeated[0], '\t'), c.csvHeader);
            for (std::size_t row = 0; row < table.size(); ++row) {
                // A trailing empty field is lost by splitting; the reader's TAB count keeps it.
                std::vector<std::string> fields = Words(got.repeated[row + 1], '\t');
                if (!got.repeated[row + 1].empty() && got.repeated[row + 1].back() == '\t') {
                    fields.emplace_back();
                }
                ASSERT_EQ(fields.size(), table[row].size()) << "row " << row;
                EXPECT_EQ(Number(fields[0]), Number(table[row][0])) << "row " << row;
                for (std::size_t f = 1; f < fields.size(); ++f) {
                    const std::string& cell = table[row][f];
                    // On a frame the export takes the frame's own value (see the LAS test).
                    if (test::IsTableNonFinite(cell) && !fields[f].empty()) continue;
                    EXPECT_EQ(fields[f], test::IsTableNonFinite(cell) ? "" : cell)
                        << "row " << row << ", field " << f;
                }
            }
        }
    }
}

// A log with interval 1 has decimetre depths in decimetre mode, the mode Open proposes for it:
// LAS cannot name that unit, so the file is refused, nothing is written, and --metric works.
TEST_F(FormatReader, DecimetreDepthsAreRefusedWithAPointerToMetricMode) {
    test::LogSpec spec = test::EdgeCaseLog();
    spec.sampleInterval = 1.0f;
    spec.endDepth = 508.0f;
    test::WriteFile(dir_.file("dm.ZH"), test::BuildLog(spec));
    ProgramResult r =
        RunProgram(BOREWISE_CONVERT_PROGRAM, {"-q", "--format", "las", "dm.ZH"}, dir_.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "borewise-convert: error: 'dm.ZH': LAS output: the log's interval is 1, so in "
              "decimetre mode its depths are decimetres, a depth unit LAS cannot name; convert "
              "it in metric mode (--metric) to write the depths in metres\n");
    EXPECT_NE(access(dir_.file("dm.las").c_str(), F_OK), 0);

    r = RunProgram(BOREWISE_CONVERT_PROGRAM, {"-q", "--format", "las", "--metric", "dm.ZH"},
                   dir_.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    LasReading reading;
    EXPECT_EQ(test::LasRuleViolations(Text(test::ReadFile(dir_.file("dm.las"))), &reading),
              std::vector<std::string>{});
    // The log's own grid in metres: its nine frames 0.1 m apart.
    EXPECT_EQ(reading.strt, "50.0");
    EXPECT_EQ(reading.stop, "50.8");
    EXPECT_EQ(reading.step, "0.1");
}

// Logs of the usual intervals, exported with the defaults: one row per frame, every value read
// back as exactly the stored float, STEP the interval, and each depth start + i × STEP exactly,
// by las-js and by Python's csv module alike.
TEST_F(FormatReader, DefaultExportsKeepEveryFrameBitForBit) {
    const auto node = FindProgram("node");
    const bool lasReader =
        node && access((std::string(LAS_READER_DIR) + "/node_modules/las-js/package.json").c_str(),
                       F_OK) == 0;
    const auto python = FindProgram("python3");
    ASSERT_TRUE(python) << "python3 is not installed; scripts/setup installs it";
    struct Case {
        float interval;
        std::vector<std::string> flags;
        double step;  // in the depth unit written
    };
    const Case cases[] = {{0.1f, {}, 0.1},      {0.1524f, {}, 0.1524}, {0.2f, {}, 0.2},
                          {0.5f, {}, 0.5},      {1.0f, {"--metric"}, 0.1}};
    constexpr int kFrames = 833;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        test::LogSpec spec{.textA = "RUN 1",
                           .textB = "EXACT WELL",
                           .curveCount = 2,
                           .names = {"PHI", "RT"},
                           .startDepth = 2500.0f,
                           .endDepth = static_cast<float>(2500.0 + (kFrames - 1) * double{c.interval}),
                           .sampleInterval = c.interval,
                           .frames = {}};
        for (int k = 0; k < kFrames; ++k) {
            // Porosities in v/v and low resistivities: digits three decimals would lose.
            spec.frames.push_back({0.0001f * static_cast<float>(k) + 0.05f,
                                   0.010175f * (1.0f + 0.001f * static_cast<float>(k))});
        }
        test::WriteFile(dir_.file("x.ZH"), test::BuildLog(spec));
        auto convert = [&](const std::string& format, const std::string& out) {
            std::vector<std::string> args = c.flags;
            args.insert(args.end(), {"-q", "--format", format, "-o", dir_.file(out), dir_.file("x.ZH")});
            const ProgramResult r = RunProgram(BOREWISE_CONVERT_PROGRAM, args);
            EXPECT_EQ(r.exitCode, 0) << r.err;
        };
        const double start = c.flags.empty() ? 2500.0 : 250.0;
        // Each depth and value of one row as the readers give them back.
        auto check = [&](std::size_t row, const std::vector<std::string>& fields) {
            ASSERT_EQ(fields.size(), 3u) << "row " << row;
            EXPECT_EQ(Number(fields[0]), Number(test::ExactDepthText(start, c.step, row)))
                << "row " << row << ": depth " << fields[0];
            for (std::size_t f = 1; f < 3; ++f) {
                EXPECT_EQ(static_cast<float>(Number(fields[f])), spec.frames[row][f - 1])
                    << "row " << row << ", field " << f << ": " << fields[f];
            }
        };

        convert("csv", "x.csv");
        const ProgramResult csv = RunProgram(*python, {CSV_READER_SCRIPT, dir_.file("x.csv")});
        ASSERT_EQ(csv.exitCode, 0) << csv.err;
        const ReaderLines records = ParseReader(csv.out, "record");
        ASSERT_EQ(records.repeated.size(), kFrames + 1u);
        for (std::size_t row = 0; row < kFrames; ++row) {
            check(row, Words(records.repeated[row + 1], '\t'));
        }

        convert("las", "x.las");
        LasReading reading;
        EXPECT_EQ(test::LasRuleViolations(Text(test::ReadFile(dir_.file("x.las"))), &reading),
                  std::vector<std::string>{});
        EXPECT_EQ(Number(reading.step), c.step);
        if (!lasReader) continue;
        const ProgramResult las =
            RunProgram(*node, {std::string(LAS_READER_DIR) + "/read_las.js", dir_.file("x.las")});
        ASSERT_EQ(las.exitCode, 0) << las.err;
        const ReaderLines got = ParseReader(las.out, "row");
        EXPECT_EQ(got.facts.at("rows"), std::to_string(kFrames));
        EXPECT_EQ(Number(got.facts.at("well STEP")), c.step);
        ASSERT_EQ(got.repeated.size(), std::size_t{kFrames});
        for (std::size_t row = 0; row < kFrames; ++row) check(row, Words(got.repeated[row]));
    }
}

TEST_F(FormatReader, DefaultOutputNamesFollowTheFormat) {
    test::WriteFile(dir_.file("w.ZH"), test::BuildLog(test::EdgeCaseLog()));
    for (const char* format : {"table", "las", "csv"}) {
        const ProgramResult r = RunProgram(
            BOREWISE_CONVERT_PROGRAM, {"-q", "--metric", "--format", format, dir_.file("w.ZH")});
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    for (const char* name : {"w.txt", "w.las", "w.csv"}) {
        EXPECT_EQ(access(dir_.file(name).c_str(), F_OK), 0) << name;
    }
}

}  // namespace
}  // namespace bw
