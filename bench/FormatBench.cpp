// Google Benchmark figures for the number formatter and the table writer: nanoseconds per cell
// for a row of 64 values, one cell at a time (FormatFixed3) against a block (FormatFixed3Cells),
// the writer's whole rows into memory, and the shortest exact values of LAS and CSV (ours
// against std::to_chars, and three decimals beside them). A program to run by hand:
//
//   build/bench/format_bench [--benchmark_repetitions=5 ...]
//
// "items_per_second" counts cells, so 1e9 / items_per_second is the time per cell.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "ConversionSettings.h"
#include "FloatText.h"
#include "NumberFormat.h"
#include "NumberFormatPaths.h"
#include "OutputBuffer.h"
#include "TableWriter.h"

namespace {

constexpr std::size_t kCurves = 64;
constexpr std::size_t kRows = 1024;

// Rows of curves that wander smoothly through values of the size real curves have, as the
// whole-process benchmark's generated log does.
std::vector<float> LogLikeRows() {
    std::mt19937 random(12345);
    std::normal_distribution<float> step(0.0f, 0.5f);
    std::vector<float> level(kCurves);
    for (std::size_t i = 0; i < kCurves; ++i) level[i] = 10.0f * static_cast<float>(i + 1);
    std::vector<float> rows;
    rows.reserve(kRows * kCurves);
    for (std::size_t r = 0; r < kRows; ++r) {
        for (float& v : level) {
            v += step(random);
            rows.push_back(v);
        }
    }
    return rows;
}

// Magnitudes spread over 10^-3 to 10^7 with random signs: no two neighbours alike.
std::vector<float> ScatteredRows() {
    std::mt19937 random(99);
    std::uniform_real_distribution<float> power(-3.0f, 7.0f);
    std::vector<float> rows(kRows * kCurves);
    for (float& v : rows) {
        v = std::pow(10.0f, power(random));
        if ((random() & 1u) != 0) v = -v;
    }
    return rows;
}

const std::vector<float>& Rows(std::int64_t kind) {
    static const std::vector<float> logLike = LogLikeRows();
    static const std::vector<float> scattered = ScatteredRows();
    return kind == 0 ? logLike : scattered;
}

void SetLabel(benchmark::State& state, const char* more = "") {
    state.SetLabel(std::string(state.range(0) == 0 ? "log-like values" : "scattered values") +
                   more);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRows * kCurves));
}

// The general formatter, one call per cell, as the writer worked before blocks.
void CellAtATime(benchmark::State& state) {
    const std::vector<float>& rows = Rows(state.range(0));
    std::vector<char> out(kCurves * bw::kMaxFixed3Cell);
    for (auto _ : state) {
        for (std::size_t r = 0; r < kRows; ++r) {
            char* p = out.data();
            for (std::size_t i = 0; i < kCurves; ++i)
                p = bw::FormatFixed3(p, rows[r * kCurves + i], 13);
            benchmark::DoNotOptimize(p);
        }
        benchmark::ClobberMemory();
    }
    SetLabel(state);
}
BENCHMARK(CellAtATime)->Arg(0)->Arg(1);

// The block formatter on rows of 64 cells, fixed-width (13) and TAB (separator and 10), on
// one path: range(2) indexes detail::AvailableCellPaths(), and -1 is the dispatched call
// (FormatFixed3Cells, which takes the fastest).
void BlockOfCells(benchmark::State& state) {
    const std::vector<float>& rows = Rows(state.range(0));
    const bool tab = state.range(1) != 0;
    const char separator = '\t';
    const std::span<const bw::detail::CellPath> paths = bw::detail::AvailableCellPaths();
    const std::int64_t pathIndex = state.range(2);
    if (pathIndex >= static_cast<std::int64_t>(paths.size())) {
        state.SkipWithError("path not available on this processor");
        return;
    }
    std::vector<char> out(kCurves * bw::kMaxFixed3Cell);
    for (auto _ : state) {
        for (std::size_t r = 0; r < kRows; ++r) {
            const std::span<const float> row(rows.data() + r * kCurves, kCurves);
            const int width = tab ? 10 : 13;
            const char* sep = tab ? &separator : nullptr;
            char* p = pathIndex < 0 ? bw::FormatFixed3Cells(out.data(), row, width, sep)
                                    : bw::detail::FormatFixed3CellsOn(
                                          paths[static_cast<std::size_t>(pathIndex)], out.data(),
                                          row, width, sep);
            benchmark::DoNotOptimize(p);
        }
        benchmark::ClobberMemory();
    }
    const std::string path =
        pathIndex < 0 ? "dispatched"
                      : bw::detail::CellPathName(paths[static_cast<std::size_t>(pathIndex)]);
    SetLabel(state, (std::string(tab ? ", TAB, " : ", ") + path).c_str());
}
// Each path on log-like and scattered values at width 13, then on TAB cells; the path list
// goes scalar, SSE2, AVX2, AVX-512, AVX-512 VBMI as far as the processor has them.
BENCHMARK(BlockOfCells)
    ->ArgsProduct({{0, 1}, {0}, {0, 1, 2, 3, 4, -1}})
    ->ArgsProduct({{0}, {1}, {0, 1, 2, 3, 4, -1}});

// LAS and CSV values, one value at a time after a comma: FormatValue with `decimals`, or the
// library's std::to_chars, which writes the same bytes as the shortest form.
template <bool kLibrary>
void ValueCells(benchmark::State& state, int decimals) {
    const std::vector<float>& rows = Rows(state.range(0));
    std::vector<char> out(kCurves * (bw::kMaxValueChars + 1));
    for (auto _ : state) {
        for (std::size_t r = 0; r < kRows; ++r) {
            char* p = out.data();
            for (std::size_t i = 0; i < kCurves; ++i) {
                const float value = rows[r * kCurves + i];
                *p++ = ',';
                if constexpr (kLibrary) {
                    p = std::to_chars(p, p + bw::kMaxValueChars, value, std::chars_format::fixed)
                            .ptr;
                } else {
                    p = bw::FormatValue(p, value, decimals);
                }
            }
            benchmark::DoNotOptimize(p);
        }
        benchmark::ClobberMemory();
    }
    SetLabel(state);
}

// Full precision, the shortest exact text: ours against the library's.
void ShortestOurs(benchmark::State& state) {
    ValueCells<false>(state, bw::kShortestDecimals);
}
BENCHMARK(ShortestOurs)->Arg(0)->Arg(1);

void ShortestToChars(benchmark::State& state) {
    ValueCells<true>(state, bw::kShortestDecimals);
}
BENCHMARK(ShortestToChars)->Arg(0)->Arg(1);

// Values as the LAS and CSV rows write them: decimals found 16 at a time, then each text
// written one by one (Arg 2: 0; the shortest from its decimal) or the fields built in vector
// registers (1); right-aligned in LAS fields of 15 characters (Arg 1: 0) or after a comma (1);
// the shortest texts (Arg 3: -1) or two decimals (2).
void DecimalBlocks(benchmark::State& state) {
    const std::vector<float>& rows = Rows(state.range(0));
    const bool las = state.range(1) == 0;
    const bool vector = state.range(2) == 1;
    const int decimals = static_cast<int>(state.range(3));
    const bool shortest = decimals == bw::kShortestDecimals;
    constexpr std::size_t kWidth = 15;
    std::vector<char> out(kCurves * (bw::kMaxValueChars + 1) + 32);
    char text[bw::kMaxValueChars];
    for (auto _ : state) {
        for (std::size_t r = 0; r < kRows; ++r) {
            char* p = out.data();
            bw::ForEachDecimalBlock(
                std::span<const float>(&rows[r * kCurves], kCurves), decimals,
                [&](std::span<const float> part, const bw::DecimalBlock& block) {
                    for (std::size_t i = 0; i < part.size(); ++i) {
                        if (vector) {
                            i = las ? bw::WriteFoundFields(p, part, block, i, kWidth)
                                    : bw::WriteFoundCells(p, part, block, i, ',');
                            if (i == part.size()) break;
                        }
                        const char* end = shortest && block.Found(i)
                                              ? bw::WriteShortestFound(text, part[i], block, i)
                                              : bw::FormatValue(text, part[i], decimals);
                        const auto length = static_cast<std::size_t>(end - text);
                        if (las) {
                            std::memset(p, ' ', kWidth + 1 - length);
                            std::memcpy(p + kWidth + 1 - length, text, length);
                            p += kWidth + 1;
                        } else {
                            *p++ = ',';
                            std::memcpy(p, text, length);
                            p += length;
                        }
                    }
                });
            benchmark::DoNotOptimize(p);
        }
        benchmark::ClobberMemory();
    }
    const std::string label =
        std::string(las ? ", LAS fields" : ", CSV cells") + (shortest ? "" : ", two decimals");
    SetLabel(state, label.c_str());
}
BENCHMARK(DecimalBlocks)->ArgsProduct({{0, 1}, {0, 1}, {0, 1}, {bw::kShortestDecimals, 2}});

// --decimals 3, the table's formatter through FormatValue, and --decimals 2.
void ThreeDecimalValues(benchmark::State& state) {
    ValueCells<false>(state, 3);
}
BENCHMARK(ThreeDecimalValues)->Arg(0)->Arg(1);

void TwoDecimalValues(benchmark::State& state) {
    ValueCells<false>(state, 2);
}
BENCHMARK(TwoDecimalValues)->Arg(0)->Arg(1);

// Drops what the writer hands on, so the figure is the writer's alone.
class DiscardSink final : public bw::ByteSink {
  public:
    void Write(const char*, std::size_t) override {}
};

// Whole data rows through the table writer and its output buffer: depth cell, 64 value cells
// and the line end, as the engine writes them.
void TableRows(benchmark::State& state) {
    const std::vector<float>& rows = Rows(state.range(0));
    DiscardSink sink;
    bw::OutputBuffer buffer(sink);
    bw::ConversionSettings settings;
    bw::TableWriter writer(buffer, settings);
    for (auto _ : state) {
        for (std::size_t r = 0; r < kRows; ++r) {
            writer.Row(1000.0f + static_cast<float>(r) * 0.125f,
                       std::span<const float>(rows.data() + r * kCurves, kCurves));
        }
    }
    benchmark::DoNotOptimize(buffer.Size());
    SetLabel(state);
}
BENCHMARK(TableRows)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
