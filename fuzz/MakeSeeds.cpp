// Writes the seed corpus of every fuzz target from inputs built in code, so that no binary comes
// from elsewhere. Usage: make_fuzz_seeds FOLDER; the seeds of target T go into FOLDER/T.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "LogBuilder.h"

namespace {

using bw::test::LogSpec;
using Bytes = std::vector<std::uint8_t>;

std::vector<std::pair<std::string, LogSpec>> Logs() {
    LogSpec demo{.textA = "RUN 2",
                 .textB = "DEMO WELL 3",
                 .curveCount = 3,
                 .names = {"GR", "CALI", "RT"},
                 .startDepth = 1000.0f,
                 .endDepth = 1001.0f,
                 .sampleInterval = 0.125f};
    for (int i = 0; i <= 8; ++i) {
        const float f = static_cast<float>(i);
        demo.frames.push_back({85.0f + f, 8.5f, 1.0f * f});
    }
    LogSpec decimetre{.textA = "A",
                      .textB = "B",
                      .curveCount = 1,
                      .names = {"\xC9\xEE"},
                      .startDepth = 100.0f,
                      .endDepth = 106.0f,
                      .sampleInterval = 1.0f,
                      .frames = {{10}, {12}, {11}, {15}, {14}, {20}, {18}}};
    LogSpec empty{.curveCount = 0, .startDepth = 5.0f, .endDepth = 6.0f, .sampleInterval = 0.5f};
    LogSpec truncated = demo;
    truncated.frames.resize(3);
    // Texts with line feeds and curves past the frame's end of the name table.
    LogSpec wide{.textA = "line\none",
                 .textB = "\r\n",
                 .curveCount = 64,
                 .startDepth = -2.0f,
                 .endDepth = 0.0f,
                 .sampleInterval = 0.5f};
    for (int c = 0; c < 64; ++c) wide.names.push_back("C" + std::to_string(c));
    for (int f = 0; f < 5; ++f) {
        std::vector<float> frame;
        for (int c = 0; c < 64; ++c) frame.push_back(static_cast<float>(f * 64 + c) * 0.5f);
        wide.frames.push_back(frame);
    }
    LogSpec special{.curveCount = 2,
                    .names = {"NAN", "INF"},
                    .startDepth = 0.0f,
                    .endDepth = 3.0f,
                    .sampleInterval = 1.0f,
                    .frames = {{1.0f, 1e38f},
                               {__builtin_nanf(""), __builtin_inff()},
                               {-__builtin_inff(), -1e38f},
                               {3.0f, 0.0f}}};
    return {{"demo", demo},           {"decimetre", decimetre}, {"no-curves", empty},
            {"truncated", truncated}, {"wide", wide},           {"special", special}};
}

void AppendFloat(Bytes& out, float v) {
    bw::test::AppendFloats(out, {v});
}

void AppendText(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

// Settings seeds: flags, the header's three depths, the three texts.
struct SettingsSeed {
    std::string name;
    std::uint8_t flags;
    float start, end, interval;
    std::string texts;
};

std::vector<SettingsSeed> SettingsSeeds() {
    return {
        {"proposed", 0, 1000.0f, 2000.0f, 0.125f, "1000\n2000\n0.125"},
        {"clamped", 0, 1000.0f, 2000.0f, 0.125f, "900\n2500\n0.1"},
        {"start-beyond-end", 0, 1000.0f, 2000.0f, 0.125f, "2400\n2600\n-2"},
        {"metric-decimetre-log", 1, 100.0f, 106.0f, 1.0f, "1234\n1500\n1.0"},
        {"comma", 2, 0.0f, 10.0f, 0.5f, " 1,5 \n\t2.5e+0\n1,"},
        {"exponents", 0, -1e30f, 1e30f, 1.0f, "-1E-45\n1e38\n.5e-1"},
        {"out-of-range", 0, 0.0f, 1.0f, 1.0f, "1e39\n0\n0"},
        {"not-numbers", 0, 0.0f, 1.0f, 1.0f, "0x10\nnan\ninf"},
        {"empty", 1, 0.0f, 0.0f, 0.0f, "\n\n"},
        // A NUL byte inside a text once cut the refusal's message short.
        {"nul-byte", 0, 1000.0f, 2000.0f, 0.125f, std::string("90\0xyz\n1e39\0\n1", 14)},
        {"long-digits", 0, 0.0f, 1.0f, 1.0f,
         "0.1000000000000000000000000000000000000001\n"
         "123456789012345678901234567890\n0.12499999999999999999"},
    };
}

Bytes EncodeSettings(const SettingsSeed& s) {
    Bytes out{s.flags};
    AppendFloat(out, s.start);
    AppendFloat(out, s.end);
    AppendFloat(out, s.interval);
    AppendText(out, s.texts);
    return out;
}

// Conversion seeds: flags, 64 check marks, the printed count, four texts (the three fields and
// the decimals), then the log.
Bytes EncodeConversion(std::uint8_t flags, std::uint64_t marks, std::int16_t count,
                       const std::string& texts, const Bytes& log) {
    Bytes out{flags};
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(marks >> (8 * i)));
    const auto u = static_cast<std::uint16_t>(count);
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
    AppendText(out, texts);
    out.insert(out.end(), log.begin(), log.end());
    return out;
}

void Write(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes) {
    std::filesystem::create_directories(folder);
    bw::test::WriteFile((folder / name).string(), bytes);
}

// The bytes of a string literal, NUL bytes inside it included, without the final NUL.
template <std::size_t N>
Bytes Args(const char (&text)[N]) {
    return Bytes(text, text + N - 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    for (const auto& [name, spec] : Logs()) {
        const Bytes log = bw::test::BuildLog(spec);
        Write(folder / "header", name + ".log", log);
        // Each log with the texts Open proposes, in both layouts, and with typed texts.
        Write(folder / "conversion", name + "-proposed",
              EncodeConversion(16, ~0ull, 3, "\n\n\n\n", log));
        Write(folder / "conversion", name + "-proposed-tab-concise-metric",
              EncodeConversion(16 | 1 | 2 | 4, 0x5ull, 2, "\n\n\n\n", log));
        Write(folder / "conversion", name + "-typed",
              EncodeConversion(8, 0x3ull, -1, "1000,5\n1e9\n0.2\n\n", log));
        // The other formats, one of them through a real file, with shortest and fixed decimals.
        Write(folder / "conversion", name + "-las-metric",
              EncodeConversion(16 | 1 | 32, ~0ull, 3, "\n\n\n\n", log));
        Write(folder / "conversion", name + "-las-2-decimals",
              EncodeConversion(16 | 32 | 128, ~0ull, 3, "\n\n\n2\n", log));
        Write(folder / "conversion", name + "-csv-file",
              EncodeConversion(16 | 64 | 128, 0x7ull, 3, "\n\n\n\n", log));
        Write(folder / "conversion", name + "-csv-9-decimals",
              EncodeConversion(16 | 64, ~0ull, 3, "\n\n\n9\n", log));
        Write(folder / "conversion", name + "-csv-safe-nobom",
              EncodeConversion(16 | 96, ~0ull, 3, "\n\n\n\n", log));
    }
    // Command lines, each argument ended by a NUL byte.
    const std::pair<const char*, Bytes> commandLines[] = {
        {"plain", Args("well.LOG\0")},
        {"output-dir-twice", Args("-d\0/tmp\0a.LOG\0a.ZH\0a.LOG\0")},
        {"every-option",
         Args("-o\0-\0--start=1\0--end\0002\0--step\0.5\0--metric\0--format\0csv\0--csv-safe\0"
              "--no-bom\0--no-sync\0--curves\0GR,\0--curve-indexes=0\0-j3\0-q\0-\0")},
        {"bad-option", Args("--\x1b[2J\0-x\0--c\0")},
        {"info", Args("--info\0-\0b.LOG\0--tab\0")},
    };
    for (const auto& [name, line] : commandLines) Write(folder / "cli", name, line);
    for (const auto& seed : SettingsSeeds())
        Write(folder / "settings", seed.name, EncodeSettings(seed));
    return 0;
}
