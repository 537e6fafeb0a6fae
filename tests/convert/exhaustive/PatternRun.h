#pragma once

// What the exhaustive checkers share: argument numbers, threads and the progress lines.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bw::exhaustive {

/// Every 32-bit pattern, taken in chunks that threads claim one at a time.
inline constexpr std::uint64_t kPatternCount = std::uint64_t{1} << 32;
inline constexpr std::uint64_t kChunkSize = std::uint64_t{1} << 22;
inline constexpr std::uint64_t kChunkCount = kPatternCount / kChunkSize;
/// Mismatches shown at most; the rest are counted.
inline constexpr int kMaxReported = 50;

/// Reads a whole decimal argument within [minimum, maximum].
inline bool ParseNumber(const char* text, long minimum, long maximum, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= minimum && value <= maximum;
}

/// The options every checker takes: --threads=N (default: one per core) and --step=N.
struct RunOptions {
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::uint64_t step = 1;
};

/// Takes `argument` into `options` when it is one of theirs; false for anything else.
inline bool TakeRunOption(const char* argument, RunOptions& options) {
    long value = 0;
    if (std::strncmp(argument, "--threads=", 10) == 0 && ParseNumber(argument + 10, 1, 64, value)) {
        options.threads = static_cast<unsigned>(value);
        return true;
    }
    if (std::strncmp(argument, "--step=", 7) == 0 &&
        ParseNumber(argument + 7, 1, 1L << 30, value)) {
        options.step = static_cast<std::uint64_t>(value);
        return true;
    }
    return false;
}

/// Seconds since `start`.
inline double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Prints a progress line after every 64th part of `chunkCount` chunks and after the last.
inline void PrintProgress(std::uint64_t chunksDone, std::uint64_t chunkCount, std::uint64_t checked,
                          std::uint64_t mismatches, std::chrono::steady_clock::time_point start) {
    if (chunksDone % (chunkCount / 64) != 0 && chunksDone != chunkCount) return;
    std::printf("%5.1f%%  %llu patterns  %llu mismatches  %.0f s\n",
                100.0 * static_cast<double>(chunksDone) / static_cast<double>(chunkCount),
                static_cast<unsigned long long>(checked),
                static_cast<unsigned long long>(mismatches), SecondsSince(start));
    std::fflush(stdout);
}

/// What the threads of a run share: the next chunk to claim, the counts and the output.
struct PatternCounters {
    std::atomic<std::uint64_t> nextChunk{0};
    std::atomic<std::uint64_t> mismatches{0};
    std::atomic<std::uint64_t> checked{0};
    std::mutex printMutex;  ///< guards the output and chunksDone
    std::uint64_t chunksDone = 0;
    std::chrono::steady_clock::time_point start;
};

/// Counts a mismatch of pattern `bits` and prints it, up to kMaxReported of them: "MISMATCH bits
/// 0x...<where>: got '<actual>', expected '<expected>'".
inline void ReportMismatch(PatternCounters& counters, std::uint32_t bits, const std::string& where,
                           const std::string& actual, const std::string& expected) {
    const std::uint64_t count = ++counters.mismatches;
    if (count > kMaxReported) return;
    const std::lock_guard<std::mutex> lock(counters.printMutex);
    std::printf("MISMATCH bits 0x%08X%s: got '%s', expected '%s'\n", bits, where.c_str(),
                actual.c_str(), expected.c_str());
    if (count == kMaxReported) std::printf("(further mismatches are counted, not shown)\n");
    std::fflush(stdout);
}

/// Adds a finished chunk's `checked` patterns, runs `alsoUnderLock` with the output locked (for a
/// checker's own lines) and prints the progress line when one is due.
template <typename Also>
void EndChunk(PatternCounters& counters, std::uint64_t checked, Also&& alsoUnderLock) {
    counters.checked += checked;
    const std::lock_guard<std::mutex> lock(counters.printMutex);
    ++counters.chunksDone;
    alsoUnderLock();
    PrintProgress(counters.chunksDone, kChunkCount, counters.checked.load(),
                  counters.mismatches.load(), counters.start);
}

/// Runs `work` on `threadCount` threads and waits for all of them.
inline void RunOnThreads(unsigned threadCount, const std::function<void()>& work) {
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < threadCount; ++i) threads.emplace_back(work);
    for (std::thread& thread : threads) thread.join();
}

/// Prints the verdict line and returns the exit status: 0 without mismatches, 1 with some.
inline int PrintVerdict(std::uint64_t checked, std::uint64_t mismatches,
                        std::chrono::steady_clock::time_point start) {
    std::printf("%s: %llu patterns, %llu mismatches, %.0f s\n", mismatches == 0 ? "PASS" : "FAIL",
                static_cast<unsigned long long>(checked),
                static_cast<unsigned long long>(mismatches), SecondsSince(start));
    return mismatches == 0 ? 0 : 1;
}

}  // namespace bw::exhaustive
