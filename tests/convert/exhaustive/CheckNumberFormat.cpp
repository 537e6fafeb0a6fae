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
#include <mutex>
#include <string>
#include <vector>

#include "NumberFormat.h"
#include "NumberFormatPaths.h"
#include "PatternRun.h"

namespace {

using bw::exhaustive::kChunkCount;
using bw::exhaustive::kChunkSize;
using bw::exhaustive::ParseNumber;
using bw::exhaustive::PatternCounters;
using bw::exhaustive::PrintVerdict;
using bw::exhaustive::RunOnThreads;
using bw::exhaustive::RunOptions;
using bw::exhaustive::TakeRunOption;

struct Shared : PatternCounters {
    std::vector<int> widths;
    std::vector<bw::detail::CellPath> paths;
    std::uint64_t step = 1;
    std::uint64_t fixedChunksDone = 0;  // guarded by printMutex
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
    bw::exhaustive::ReportMismatch(shared, bits, " width " + std::to_string(width), actual,
                                   expected);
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
    char text[kRow][64];
    std::size_t length[kRow];
};

// The bytes a row must come out as at one width, each cell after `separator` when there is
// one, built once and compared whole with each path's block; `start[i]` is where cell i begins.
struct ExpectedRow {
    char bytes[kRow * (bw::kMaxFixed3Cell + 1)];
    std::size_t size = 0;
    std::size_t start[kRow + 1];

    void Build(const RowTexts& texts, std::size_t count, int width, char separator) {
        char* out = bytes;
        for (std::size_t i = 0; i < count; ++i) {
            start[i] = static_cast<std::size_t>(out - bytes);
            if (separator != '\0') *out++ = separator;
            const auto field = static_cast<std::size_t>(width);
            const std::size_t length = texts.length[i];
            if (length < field) out = std::fill_n(out, field - length, ' ');
            out = std::copy_n(texts.text[i], length, out);
        }
        size = static_cast<std::size_t>(out - bytes);
        start[count] = size;
    }

    std::string Cell(std::size_t i) const { return {bytes + start[i], bytes + start[i + 1]}; }
};

// Reports cell by cell where the block of one path differs from the expected row; run only once
// the whole row was found to differ.
void ReportBlock(Shared& shared, bw::detail::CellPath path, const float* values,
                 const ExpectedRow& want, std::size_t count, int width, bool afterTab,
                 const char* cells, const char* cellsEnd) {
    const std::string label =
        std::string("(") + bw::detail::CellPathName(path) + (afterTab ? ", after a TAB) " : ") ");
    for (std::size_t i = 0; i < count; ++i) {
        const auto bits = std::bit_cast<std::uint32_t>(values[i]);
        const std::string expected = want.Cell(i);
        // The block's cell has the expected length when all before it matched.
        const auto left = static_cast<std::size_t>(cellsEnd - cells);
        const std::string inRow(cells, std::min(left, expected.size()));
        if (inRow != expected) Report(shared, bits, width, label + inRow, expected);
        cells += inRow.size();
    }
    if (cells != cellsEnd) {
        Report(shared, std::bit_cast<std::uint32_t>(values[0]), width,
               label + "a row with bytes left over", "");
    }
}

// Checks the patterns of one row (up to kRow) at one width, one by one and as a block on each
// path, without and with a TAB before each cell.
void CheckRow(Shared& shared, const float* values, const RowTexts& texts, std::size_t count,
              int width) {
    ExpectedRow plain;
    ExpectedRow tabbed;
    plain.Build(texts, count, width, '\0');
    tabbed.Build(texts, count, width, '\t');

    char single[bw::kMaxFixed3Chars];
    for (std::size_t i = 0; i < count; ++i) {
        const char* end = bw::FormatFixed3(single, values[i], width);
        const auto length = static_cast<std::size_t>(end - single);
        if (length != plain.start[i + 1] - plain.start[i] ||
            std::memcmp(single, plain.bytes + plain.start[i], length) != 0) {
            Report(shared, std::bit_cast<std::uint32_t>(values[i]), width,
                   std::string(static_cast<const char*>(single), end), plain.Cell(i));
        }
    }
    static constexpr char kTab = '\t';
    char row[kRow * bw::kMaxFixed3Cell];
    for (const bw::detail::CellPath path : shared.paths) {
        for (const ExpectedRow* want : {&plain, &tabbed}) {
            const bool afterTab = want == &tabbed;
            const char* end = bw::detail::FormatFixed3CellsOn(path, row, {values, count}, width,
                                                              afterTab ? &kTab : nullptr);
            const auto size = static_cast<std::size_t>(end - row);
            if (size != want->size || std::memcmp(row, want->bytes, size) != 0) {
                ReportBlock(shared, path, values, *want, count, width, afterTab, row, end);
            }
        }
    }
}

void Work(Shared& shared) {
    float values[kRow];
    RowTexts texts;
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
                const int n = Expected(texts.text[i], sizeof texts.text[i], values[i], 0);
                texts.length[i] =
                    n < 0 ? 0 : std::min(static_cast<std::size_t>(n), sizeof texts.text[i] - 1);
            }
            for (const int width : shared.widths) CheckRow(shared, values, texts, count, width);
            checked += count;
        }
        bw::exhaustive::EndChunk(shared, checked, [&shared, order] {
            if (order < 2 * kFixedChunks && ++shared.fixedChunksDone == 2 * kFixedChunks) {
                std::printf("every magnitude below 2^27 checked: %llu mismatches so far\n",
                            static_cast<unsigned long long>(shared.mismatches.load()));
            }
        });
    }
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
    RunOptions options;
    for (int i = 1; i < argc; ++i) {
        long value = 0;
        if (TakeRunOption(argv[i], options)) continue;
        if (std::strncmp(argv[i], "--path=", 7) == 0 && FindPath(argv[i] + 7, shared)) {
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
    shared.step = options.step;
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
    std::printf(" on %u threads; blocks on", options.threads);
    for (const bw::detail::CellPath path : shared.paths) {
        std::printf(" %s", bw::detail::CellPathName(path));
    }
    std::printf("\n");
    std::fflush(stdout);

    shared.start = std::chrono::steady_clock::now();
    RunOnThreads(options.threads, [&shared] { Work(shared); });

    return PrintVerdict(shared.checked.load(), shared.mismatches.load(), shared.start);
}
