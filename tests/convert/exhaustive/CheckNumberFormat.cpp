// Proves FormatFixed3, and FormatFixed3Cells on rows of 64 values on every path this processor
// has (scalar, SSE2, AVX2, AVX-512), equal to snprintf("%*.3f") for every float bit pattern.
// NaN and infinity patterns are checked against their fixed texts, since printf spells those
// differently. Each row is checked without and with a TAB before each cell.
//
// Usage: check_number_format [--step=N] [--threads=N] [--path=NAME] [WIDTH...]
//   WIDTH   field widths to check (default 13 and 10, the widths of the table's cells)
//   --step     check every Nth bit pattern only, for a quick trial run
//   --threads  threads to check with (default: one per core)
//   --path     check the blocks on this path only (scalar, sse2, avx2 or avx512)
// Exits 0 when every pattern matches, 1 on any mismatch, 2 on bad arguments.

#include <algorithm>
#include <atomic>
#include <bit>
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

#include "NumberFormat.h"
#include "NumberFormatPaths.h"

namespace {

constexpr std::uint64_t kPatternCount = std::uint64_t{1} << 32;
constexpr std::uint64_t kChunkSize = std::uint64_t{1} << 22;
constexpr std::uint64_t kChunkCount = kPatternCount / kChunkSize;
constexpr int kMaxReported = 50;

struct Shared {
    std::vector<int> widths;
    std::vector<bw::detail::CellPath> paths;
    std::uint64_t step = 1;
    std::atomic<std::uint64_t> nextChunk{0};
    std::atomic<std::uint64_t> mismatches{0};
    std::atomic<std::uint64_t> checked{0};
    std::mutex printMutex;
    std::uint64_t chunksDone = 0;
    std::uint64_t fixedChunksDone = 0;
    std::chrono::steady_clock::time_point start;
};

// What the table writer must produce: printf's bytes, or the fixed texts for NaN and infinity.
int Expected(char* buffer, std::size_t size, float value, int width) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    if ((bits & 0x7F800000u) == 0x7F800000u) {
        const bool negative = (bits >> 31) != 0;
        const char* text =
            (bits & 0x7FFFFFu) != 0 ? (negative ? "-NAN" : "+NAN") : (negative ? "-INF" : "+INF");
        return std::snprintf(buffer, size, "%*s", width, text);
    }
    return std::snprintf(buffer, size, "%*.3f", width, static_cast<double>(value));
}

void Report(Shared& shared, std::uint32_t bits, int width, const std::string& actual,
            const std::string& expected) {
    const std::uint64_t count = ++shared.mismatches;
    if (count > kMaxReported) return;
    std::lock_guard<std::mutex> lock(shared.printMutex);
    std::printf("MISMATCH bits 0x%08X width %d: got '%s', expected '%s'\n", bits, width,
                actual.c_str(), expected.c_str());
    if (count == kMaxReported) std::printf("(further mismatches are counted, not shown)\n");
    std::fflush(stdout);
}

constexpr std::size_t kRow = 64;

// Magnitudes below 2^27 (bit patterns below 0x4D000000, either sign) are the range of the fixed-
// width cells; the chunks are taken in an order that checks them first, so that a run cut short
// has covered them whole. Chunk k of the order is chunk ChunkInOrder(k) of the bit patterns.
constexpr std::uint64_t kFixedChunks = 0x4D000000ULL / kChunkSize;
constexpr std::uint64_t kHalfChunks = kChunkCount / 2;

std::uint64_t ChunkInOrder(std::uint64_t k) {
    if (k < 2 * kFixedChunks) return k < kFixedChunks ? k : kHalfChunks + (k - kFixedChunks);
    k -= 2 * kFixedChunks;
    const std::uint64_t rest = kHalfChunks - kFixedChunks;
    return k < rest ? kFixedChunks + k : kHalfChunks + kFixedChunks + (k - rest);
}

// printf's text of every pattern of a row, unpadded: the widths only add spaces before it, so
// the slow conversion runs once per pattern, not once per width.
struct RowTexts {
    std::string text[kRow];
};

std::string Padded(const std::string& text, int width) {
    const auto field = static_cast<std::size_t>(width);
    return text.size() < field ? std::string(field - text.size(), ' ') + text : text;
}

// Checks the block of one path: the cells of a row, each after `separator` when there is one.
void CheckBlock(Shared& shared, bw::detail::CellPath path, const float* values,
                const RowTexts& texts, std::size_t count, int width, const char* separator) {
    char row[kRow * bw::kMaxFixed3Cell];
    const char* cells = row;
    const char* cellsEnd =
        bw::detail::FormatFixed3CellsOn(path, row, {values, count}, width, separator);
    const std::string label = std::string("(") + bw::detail::CellPathName(path) +
                              (separator != nullptr ? ", after a TAB) " : ") ");
    for (std::size_t i = 0; i < count; ++i) {
        const auto bits = std::bit_cast<std::uint32_t>(values[i]);
        const std::string want =
            (separator != nullptr ? std::string(1, *separator) : "") + Padded(texts.text[i], width);
        // The block's cell has the expected length when all before it matched.
        const auto left = static_cast<std::size_t>(cellsEnd - cells);
        const std::string inRow(cells, std::min(left, want.size()));
        if (inRow != want) Report(shared, bits, width, label + inRow, want);
        cells += inRow.size();
    }
    if (cells != cellsEnd) {
        Report(shared, std::bit_cast<std::uint32_t>(values[0]), width,
               label + "a row with bytes left over", "");
    }
}

// Checks the patterns of one row (up to kRow) at one width, one by one and as a block on each
// path.
void CheckRow(Shared& shared, const float* values, const RowTexts& texts, std::size_t count,
              int width) {
    char single[bw::kMaxFixed3Chars];
    for (std::size_t i = 0; i < count; ++i) {
        const std::string want = Padded(texts.text[i], width);
        const char* end = bw::FormatFixed3(single, values[i], width);
        const std::string got(static_cast<const char*>(single), end);
        if (got != want) Report(shared, std::bit_cast<std::uint32_t>(values[i]), width, got, want);
    }
    static constexpr char kTab = '\t';
    for (const bw::detail::CellPath path : shared.paths) {
        CheckBlock(shared, path, values, texts, count, width, nullptr);
        CheckBlock(shared, path, values, texts, count, width, &kTab);
    }
}

void Work(Shared& shared) {
    float values[kRow];
    RowTexts texts;
    char expected[128];
    for (;;) {
        const std::uint64_t order = shared.nextChunk++;
        if (order >= kChunkCount) return;
        const std::uint64_t chunk = ChunkInOrder(order);
        const std::uint64_t first = chunk * kChunkSize;
        // Patterns first, first + step, ... belong to this chunk when they fall inside it.
        std::uint64_t pattern = (first + shared.step - 1) / shared.step * shared.step;
        std::uint64_t checked = 0;
        while (pattern < first + kChunkSize) {
            std::size_t count = 0;
            for (; count < kRow && pattern < first + kChunkSize; pattern += shared.step) {
                values[count++] = std::bit_cast<float>(static_cast<std::uint32_t>(pattern));
            }
            for (std::size_t i = 0; i < count; ++i) {
                const int n = Expected(expected, sizeof expected, values[i], 0);
                texts.text[i].assign(expected, n < 0 ? 0 : static_cast<std::size_t>(n));
            }
            for (const int width : shared.widths) CheckRow(shared, values, texts, count, width);
            checked += count;
        }
        shared.checked += checked;

        std::lock_guard<std::mutex> lock(shared.printMutex);
        ++shared.chunksDone;
        if (order < 2 * kFixedChunks && ++shared.fixedChunksDone == 2 * kFixedChunks) {
            std::printf("every magnitude below 2^27 checked: %llu mismatches so far\n",
                        static_cast<unsigned long long>(shared.mismatches.load()));
        }
        if (shared.chunksDone % (kChunkCount / 64) == 0 || shared.chunksDone == kChunkCount) {
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - shared.start)
                    .count();
            std::printf(
                "%5.1f%%  %llu patterns  %llu mismatches  %.0f s\n",
                100.0 * static_cast<double>(shared.chunksDone) / static_cast<double>(kChunkCount),
                static_cast<unsigned long long>(shared.checked.load()),
                static_cast<unsigned long long>(shared.mismatches.load()), seconds);
            std::fflush(stdout);
        }
    }
}

bool ParseNumber(const char* text, long minimum, long maximum, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= minimum && value <= maximum;
}

// The names of the paths this processor has, each after a space.
std::string PathNames() {
    std::string names;
    for (const bw::detail::CellPath path : bw::detail::AvailableCellPaths()) {
        names += std::string(" ") + bw::detail::CellPathName(path);
    }
    return names;
}

// Adds the path called `name` to the paths to check; false if this processor has none such.
bool FindPath(const char* name, Shared& shared) {
    for (const bw::detail::CellPath path : bw::detail::AvailableCellPaths()) {
        if (std::strcmp(name, bw::detail::CellPathName(path)) == 0) {
            shared.paths.push_back(path);
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Shared shared;
    unsigned threadCount = std::max(1u, std::thread::hardware_concurrency());
    for (int i = 1; i < argc; ++i) {
        long value = 0;
        if (std::strncmp(argv[i], "--threads=", 10) == 0 &&
            ParseNumber(argv[i] + 10, 1, 64, value)) {
            threadCount = static_cast<unsigned>(value);
        } else if (std::strncmp(argv[i], "--step=", 7) == 0 &&
                   ParseNumber(argv[i] + 7, 1, 1L << 30, value)) {
            shared.step = static_cast<std::uint64_t>(value);
        } else if (std::strncmp(argv[i], "--path=", 7) == 0 && FindPath(argv[i] + 7, shared)) {
        } else if (ParseNumber(argv[i], 0, static_cast<long>(bw::kMaxFixed3Chars), value)) {
            shared.widths.push_back(static_cast<int>(value));
        } else {
            std::fprintf(stderr,
                         "usage: %s [--step=N] [--threads=N] [--path=NAME] [WIDTH...]\n"
                         "  bad argument '%s' (paths here:%s)\n",
                         argv[0], argv[i], PathNames().c_str());
            return 2;
        }
    }
    if (shared.widths.empty()) shared.widths = {13, 10};
    if (shared.paths.empty()) {
        const auto available = bw::detail::AvailableCellPaths();
        shared.paths.assign(available.begin(), available.end());
    }

    if (shared.step == 1) {
        std::printf("checking all 2^32 bit patterns at width(s)");
    } else {
        std::printf("checking every %llu-th of the 2^32 bit patterns at width(s)",
                    static_cast<unsigned long long>(shared.step));
    }
    for (const int width : shared.widths) std::printf(" %d", width);
    std::printf(" on %u threads; blocks on", threadCount);
    for (const bw::detail::CellPath path : shared.paths) {
        std::printf(" %s", bw::detail::CellPathName(path));
    }
    std::printf("\n");
    std::fflush(stdout);

    shared.start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < threadCount; ++i) threads.emplace_back(Work, std::ref(shared));
    for (std::thread& thread : threads) thread.join();

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - shared.start).count();
    const std::uint64_t mismatches = shared.mismatches.load();
    std::printf("%s: %llu patterns, %llu mismatches, %.0f s\n", mismatches == 0 ? "PASS" : "FAIL",
                static_cast<unsigned long long>(shared.checked.load()),
                static_cast<unsigned long long>(mismatches), seconds);
    return mismatches == 0 ? 0 : 1;
}
