#pragma once

// The naive way to write the table, the yardstick of the benchmarks: one read() per frame and
// one fprintf() per cell, with the engine's arithmetic for a window start and an output step in
// decimetre mode. It writes the two title lines and the column heading, not the settings lines,
// so tables are compared from their first data row.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace bw::bench {

/// Converts the log at `logPath` into `outPath` from `windowStart` in steps of `outStep`, the
/// naive way; returns the bytes written. Throws std::runtime_error when a file fails.
inline std::uint64_t NaiveConvert(const std::string& logPath, const std::string& outPath,
                                  float windowStart, float outStep) {
    const int fd = ::open(logPath.c_str(), O_RDONLY);
    if (fd < 0) throw std::runtime_error("cannot open " + logPath);
    std::FILE* f = std::fopen(outPath.c_str(), "wb");
    if (f == nullptr) {
        ::close(fd);
        throw std::runtime_error("cannot create " + outPath);
    }
    unsigned char header[512] = {};
    if (::read(fd, header, sizeof header) != static_cast<ssize_t>(sizeof header)) {
        ::close(fd);
        std::fclose(f);
        throw std::runtime_error(logPath + ": short header");
    }
    std::int16_t count = 0;
    float startDepth = 0, endDepth = 0, interval = 0;
    std::memcpy(&count, header + 164, 2);
    std::memcpy(&startDepth, header + 424, 4);
    std::memcpy(&endDepth, header + 428, 4);
    std::memcpy(&interval, header + 432, 4);
    const int curves = count < 0 ? 0 : count > 64 ? 64 : count;

    char text[81] = {};
    std::memcpy(text, header + 84, 80);
    std::fprintf(f, "%s\r\n", text);
    std::memcpy(text, header + 4, 80);
    std::fprintf(f, "%s\r\n", text);
    std::fprintf(f, "     DEPTH ");
    for (int i = 0; i < curves; ++i) {
        char name[5] = {};
        std::memcpy(name, header + 168 + 4 * i, 4);
        std::fprintf(f, "%13s", name);
    }
    std::fprintf(f, "\r\n");

    float current[64] = {}, previous[64] = {};
    const auto frameBytes = static_cast<ssize_t>(sizeof(float)) * curves;
    float frameDepth = startDepth, next = windowStart;
    bool first = true;
    const long double si = interval;
    while (frameDepth <= endDepth) {
        if (::read(fd, current, static_cast<std::size_t>(frameBytes)) != frameBytes) break;
        const long double x = next, d = frameDepth;
        if (x <= d && x >= d - si) {
            std::fprintf(f, "%13.3f", static_cast<double>(next));
            for (int i = 0; i < curves; ++i) {
                float v = current[i];
                if (outStep != interval && !first) {
                    const long double p = previous[i];
                    v = static_cast<float>(p + ((current[i] - p) / si) * ((x + si) - d));
                }
                std::fprintf(f, "%13.3f", static_cast<double>(v));
            }
            std::fprintf(f, "\r\n");
            next = static_cast<float>(static_cast<long double>(outStep) + next);
        }
        std::memcpy(previous, current, sizeof current);
        first = false;
        frameDepth = static_cast<float>(si + frameDepth);
    }
    ::close(fd);
    const long size = std::ftell(f);
    if (std::fclose(f) != 0 || size < 0) throw std::runtime_error("cannot write " + outPath);
    return static_cast<std::uint64_t>(size);
}

}  // namespace bw::bench
