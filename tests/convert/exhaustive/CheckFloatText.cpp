// Proves FormatValue, the value text of LAS and CSV, equal to std::to_chars for every float bit
// pattern: the shortest form (kShortestDecimals, the default) against std::to_chars(...,
// std::chars_format::fixed), NaN and infinity included, or N decimals (--decimals N) against
// std::to_chars(..., std::chars_format::fixed, N) for the finite patterns, which are all that
// the writers pass. It also checks that nothing is written past the room of kMaxValueChars.
//
// Usage: check_float_text [--decimals=N] [--step=N] [--threads=N]
//   --decimals  check N decimals (0 to 20) instead of the shortest form
//   --step      check every Nth bit pattern only, for a quick trial run
//   --threads   threads to check with (default: one per core)
// Exits 0 when every pattern matches, 1 on any mismatch, 2 on bad arguments.

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "NumberFormat.h"
#include "PatternRun.h"

namespace {

using bw::exhaustive::kChunkCount;
using bw::exhaustive::kChunkSize;
using bw::exhaustive::ParseNumber;
using bw::exhaustive::PatternCounters;
using bw::exhaustive::PrintVerdict;
using bw::exhaustive::ReportMismatch;
using bw::exhaustive::RunOnThreads;
using bw::exhaustive::RunOptions;
using bw::exhaustive::TakeRunOption;

constexpr char kGuard = '#';
constexpr std::size_t kGuardBytes = 16;

struct Shared : PatternCounters {
    int decimals = bw::kShortestDecimals;
    std::uint64_t step = 1;
};

void Report(Shared& shared, std::uint32_t bits, const std::string& actual,
            const std::string& expected) {
    ReportMismatch(shared, bits, "", actual, expected);
}

// Checks one pattern, unless it is NaN or infinity with --decimals; `room` is kMaxValueChars
// bytes followed by kGuardBytes guard bytes. Returns whether it checked.
bool CheckPattern(Shared& shared, std::uint32_t bits, char* room) {
    const auto value = std::bit_cast<float>(bits);
    const bool shortest = shared.decimals == bw::kShortestDecimals;
    if (!shortest && (bits & 0x7F800000u) == 0x7F800000u) return false;
    char expected[bw::kMaxValueChars];
    const std::to_chars_result library =
        shortest
            ? std::to_chars(expected, expected + sizeof expected, value, std::chars_format::fixed)
            : std::to_chars(expected, expected + sizeof expected, value, std::chars_format::fixed,
                            shared.decimals);
    const char* end = bw::FormatValue(room, value, shared.decimals);
    const auto length = static_cast<std::size_t>(library.ptr - expected);
    const bool inRoom = end >= room && end <= room + bw::kMaxValueChars;
    if (library.ec != std::errc{} || !inRoom || static_cast<std::size_t>(end - room) != length ||
        std::memcmp(room, expected, length) != 0) {
        Report(
            shared, bits,
            inRoom ? std::string(static_cast<const char*>(room), end) : "(an end outside the room)",
            library.ec == std::errc{} ? std::string(expected, length)
                                      : "(to_chars ran out of room)");
    }
    for (std::size_t i = 0; i < kGuardBytes; ++i) {
        if (room[bw::kMaxValueChars + i] != kGuard) {
            Report(shared, bits, "(a byte written past the room)", std::string(expected, length));
            std::memset(room + bw::kMaxValueChars, kGuard, kGuardBytes);
            break;
        }
    }
    return true;
}

void Work(Shared& shared) {
    char room[bw::kMaxValueChars + kGuardBytes];
    std::memset(room, kGuard, sizeof room);
    for (;;) {
        const std::uint64_t chunk = shared.nextChunk++;
        if (chunk >= kChunkCount) return;
        const std::uint64_t first = chunk * kChunkSize;
        std::uint64_t checked = 0;
        // Patterns first, first + step, ... belong to this chunk when they fall inside it.
        for (std::uint64_t pattern = (first + shared.step - 1) / shared.step * shared.step;
             pattern < first + kChunkSize; pattern += shared.step) {
            if (CheckPattern(shared, static_cast<std::uint32_t>(pattern), room)) ++checked;
        }
        bw::exhaustive::EndChunk(shared, checked, [] {});
    }
}

}  // namespace

int main(int argc, char** argv) {
    Shared shared;
    RunOptions options;
    for (int i = 1; i < argc; ++i) {
        long value = 0;
        if (TakeRunOption(argv[i], options)) continue;
        if (std::strncmp(argv[i], "--decimals=", 11) == 0 &&
            ParseNumber(argv[i] + 11, 0, bw::kMaxValueDecimals, value)) {
            shared.decimals = static_cast<int>(value);
        } else {
            std::fprintf(stderr,
                         "usage: %s [--decimals=N] [--step=N] [--threads=N]\n"
                         "  bad argument '%s'\n",
                         argv[0], argv[i]);
            return 2;
        }
    }
    shared.step = options.step;
    if (shared.step == 1) {
        std::printf("checking all 2^32 bit patterns");
    } else {
        std::printf("checking every %llu-th of the 2^32 bit patterns",
                    static_cast<unsigned long long>(shared.step));
    }
    if (shared.decimals == bw::kShortestDecimals) {
        std::printf(", shortest form, against std::to_chars on %u threads\n", options.threads);
    } else {
        std::printf(", finite ones with %d decimals, against std::to_chars on %u threads\n",
                    shared.decimals, options.threads);
    }
    std::fflush(stdout);

    shared.start = std::chrono::steady_clock::now();
    RunOnThreads(options.threads, [&shared] { Work(shared); });

    return PrintVerdict(shared.checked.load(), shared.mismatches.load(), shared.start);
}
