// Proves FormatValue, the value text of LAS and CSV, equal to std::to_chars for every float bit
// pattern: the shortest form (kShortestDecimals, the default) against std::to_chars(...,
// std::chars_format::fixed), NaN and infinity included, or N decimals (--decimals N) against
// std::to_chars(..., std::chars_format::fixed, N) for the finite patterns, which are all that
// the writers pass. It also checks that nothing is written past the room of kMaxValueChars.
//
// Usage: check_float_text [--decimals=N] [--block] [--step=N] [--threads=N]
//   --decimals  check N decimals (0 to 20) instead of the shortest form
//   --block     check the decimals found 16 values at a time: the shortest form
//               (FindShortestDecimals, with WriteShortestFound, the rest by FormatValue) or,
//               with --decimals, N of them (FindFixedDecimals, N from 0 to 9), and the LAS
//               fields, CSV cells and kept texts built from the block (WriteFoundFields,
//               WriteFoundCells, WriteFoundTexts), as the rows write them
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
#include <span>
#include <string>

#include "FloatText.h"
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
    bool block = false;
    std::uint64_t step = 1;
};

void Report(Shared& shared, std::uint32_t bits, const std::string& actual,
            const std::string& expected) {
    ReportMismatch(shared, bits, "", actual, expected);
}

// The library's text of `value`: the shortest form for kShortestDecimals, else `decimals` of
// them.
std::to_chars_result LibraryText(char* first, char* last, float value, int decimals) {
    return decimals == bw::kShortestDecimals
               ? std::to_chars(first, last, value, std::chars_format::fixed)
               : std::to_chars(first, last, value, std::chars_format::fixed, decimals);
}

// Checks one pattern, unless it is NaN or infinity with --decimals; `room` is kMaxValueChars
// bytes followed by kGuardBytes guard bytes. With `block`, the pattern is value `lane` of it and
// its text comes from the block where the block found it. Returns whether it checked.
bool CheckPattern(Shared& shared, std::uint32_t bits, char* room,
                  const bw::DecimalBlock* block = nullptr, std::size_t lane = 0) {
    const auto value = std::bit_cast<float>(bits);
    const bool shortest = shared.decimals == bw::kShortestDecimals;
    if (!shortest && (bits & 0x7F800000u) == 0x7F800000u) return false;
    char expected[bw::kMaxValueChars];
    const std::to_chars_result library =
        LibraryText(expected, expected + sizeof expected, value, shared.decimals);
    // A single text comes from the block for the shortest form only; fixed decimals found are
    // checked as the fields built from the block (CheckFields).
    const bool found = shortest && block != nullptr && ((block->found >> lane) & 1u) != 0;
    const char* end = found ? bw::WriteShortestFound(room, value, *block, lane)
                            : bw::FormatValue(room, value, shared.decimals);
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

// Checks the fields, cells and kept texts built from `block` a run of values at a time
// (WriteFoundFields, WriteFoundCells, WriteFoundTexts), as LAS and CSV rows write them:
// right-aligned in 15 characters (one store a field; the widest texts do not fit and go one at
// a time) and in 31 (two stores), after a comma, and behind their length as LAS rows kept back
// hold them; the values not written by a run are written as their library text.
void CheckFields(Shared& shared, const std::uint32_t* patterns, std::span<const float> values,
                 const bw::DecimalBlock& block) {
    std::string texts[bw::DecimalBlock::kLanes];
    for (std::size_t lane = 0; lane < values.size(); ++lane) {
        char text[bw::kMaxValueChars];
        const auto r = LibraryText(text, text + sizeof text, values[lane], shared.decimals);
        texts[lane].assign(text, r.ptr);
    }
    // Widths 0 and 99 stand for CSV cells and the texts of LAS rows kept back.
    constexpr std::size_t kCsv = 0;
    constexpr std::size_t kKept = 99;
    for (const std::size_t width : {std::size_t{15}, std::size_t{31}, kCsv, kKept}) {
        auto field = [&](std::size_t lane) {
            const std::string& t = texts[lane];
            if (width == kCsv) return "," + t;
            if (width == kKept) return static_cast<char>(t.size()) + t;
            return " " + std::string(width - std::min(width, t.size()), ' ') + t;
        };
        std::size_t widest = 0;
        std::size_t longest = 0;
        char room[bw::DecimalBlock::kLanes * (bw::kMaxValueChars + 1) + 32];
        char* p = room;
        char* starts[bw::DecimalBlock::kLanes + 1];
        for (std::size_t lane = 0; lane < values.size(); ++lane) {
            const std::size_t from = lane;
            char* const before = p;
            if (width == kCsv) {
                lane = bw::WriteFoundCells(p, values, block, lane, ',');
            } else if (width == kKept) {
                lane = bw::WriteFoundTexts(p, values, block, lane, widest);
            } else {
                lane = bw::WriteFoundFields(p, values, block, lane, width);
            }
            // The run's fields, by the lengths they must have.
            char* q = before;
            for (std::size_t i = from; i < lane; ++i) {
                starts[i] = q;
                q += field(i).size();
                longest = std::max(longest, texts[i].size());
            }
            if (q != p) {
                Report(shared, patterns[from], "(a run that ends elsewhere than its fields)",
                       field(from));
                return;
            }
            if (lane == values.size()) break;
            starts[lane] = p;
            const std::string one = field(lane);
            std::memcpy(p, one.data(), one.size());
            p += one.size();
        }
        starts[values.size()] = p;
        if (width == kKept && widest != longest) {
            Report(shared, patterns[0],
                   "(kept texts reported " + std::to_string(widest) + " as the longest)",
                   std::to_string(longest));
        }
        for (std::size_t lane = 0; lane < values.size(); ++lane) {
            const std::string expected = field(lane);
            const std::string actual(starts[lane], starts[lane + 1]);
            if (actual != expected) {
                Report(shared, patterns[lane],
                       (width == kCsv ? "csv cell '" : "field of " + std::to_string(width) + " '") +
                           actual + "'",
                       expected);
            }
        }
    }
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
        std::uint64_t pattern = (first + shared.step - 1) / shared.step * shared.step;
        if (shared.block) {
            // Sixteen at a time, and fewer at the chunk's end, as a row's last values come.
            while (pattern < first + kChunkSize) {
                std::uint32_t patterns[bw::DecimalBlock::kLanes];
                float values[bw::DecimalBlock::kLanes];
                std::size_t count = 0;
                for (; count < bw::DecimalBlock::kLanes && pattern < first + kChunkSize;
                     ++count, pattern += shared.step) {
                    patterns[count] = static_cast<std::uint32_t>(pattern);
                    values[count] = std::bit_cast<float>(patterns[count]);
                }
                bw::DecimalBlock block;
                bw::FindDecimals({values, count}, shared.decimals, block);
                for (std::size_t lane = 0; lane < count; ++lane) {
                    if (CheckPattern(shared, patterns[lane], room, &block, lane)) ++checked;
                }
                CheckFields(shared, patterns, {values, count}, block);
            }
        }
        for (; pattern < first + kChunkSize; pattern += shared.step) {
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
        if (std::strcmp(argv[i], "--block") == 0) {
            shared.block = true;
        } else if (std::strncmp(argv[i], "--decimals=", 11) == 0 &&
                   ParseNumber(argv[i] + 11, 0, bw::kMaxValueDecimals, value)) {
            shared.decimals = static_cast<int>(value);
        } else {
            std::fprintf(stderr,
                         "usage: %s [--decimals=N] [--block] [--step=N] [--threads=N]\n"
                         "  bad argument '%s'\n",
                         argv[0], argv[i]);
            return 2;
        }
    }
    if (shared.block && shared.decimals > bw::kMaxBlockDecimals) {
        std::fprintf(stderr, "%s: --block checks the shortest form or 0 to %d decimals\n", argv[0],
                     bw::kMaxBlockDecimals);
        return 2;
    }
    shared.step = options.step;
    if (shared.step == 1) {
        std::printf("checking all 2^32 bit patterns");
    } else {
        std::printf("checking every %llu-th of the 2^32 bit patterns",
                    static_cast<unsigned long long>(shared.step));
    }
    if (shared.decimals == bw::kShortestDecimals) {
        std::printf(", shortest form%s, against std::to_chars on %u threads\n",
                    shared.block ? " found 16 at a time" : "", options.threads);
    } else {
        std::printf(", finite ones with %d decimals%s, against std::to_chars on %u threads\n",
                    shared.decimals, shared.block ? " found 16 at a time" : "", options.threads);
    }
    std::fflush(stdout);

    shared.start = std::chrono::steady_clock::now();
    RunOnThreads(options.threads, [&shared] { Work(shared); });

    return PrintVerdict(shared.checked.load(), shared.mismatches.load(), shared.start);
}
