// Writes the seed corpus for the fuzz targets from logs built in code, so no binary comes
// from elsewhere. Usage: make_fuzz_seeds FOLDER
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "LogBuilder.h"

namespace {

using bw::test::LogSpec;

std::vector<std::pair<std::string, LogSpec>> Logs() {
    LogSpec demo{.textA = "RUN 2", .textB = "DEMO WELL 3", .curveCount = 3,
                 .names = {"GR", "CALI", "RT"}, .startDepth = 1000.0f, .endDepth = 1001.0f,
                 .sampleInterval = 0.125f};
    for (int i = 0; i <= 8; ++i) demo.frames.push_back({85.0f + i, 8.5f, 1.0f * static_cast<float>(i)});
    LogSpec decimetre{.textA = "A", .textB = "B", .curveCount = 1, .names = {"\xC9\xEE"},
                      .startDepth = 100.0f, .endDepth = 106.0f, .sampleInterval = 1.0f,
                      .frames = {{10}, {12}, {11}, {15}, {14}, {20}, {18}}};
    LogSpec empty{.curveCount = 0, .startDepth = 5.0f, .endDepth = 6.0f, .sampleInterval = 0.5f};
    LogSpec truncated = demo;
    truncated.frames.resize(3);
    return {{"demo", demo}, {"decimetre", decimetre}, {"no-curves", empty}, {"truncated", truncated}};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const auto& [name, spec] : Logs()) {
        bw::test::WriteFile((folder / (name + ".log")).string(), bw::test::BuildLog(spec));
    }
    return 0;
}
