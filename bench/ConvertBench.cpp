// Measures the conversion engine on a generated 64-curve log of about 210 MB, for the copy path
// (the log's interval equals the output interval) and the interpolation path, beside a plain
// conversion that reads one frame per read() call and writes one fprintf() per cell. Prints the
// output rate in MB/s (10^6 bytes per second) of each and checks that all write the same bytes.
//
//   convert_bench [frames] [folder] [engine|las]
//
// Defaults: 820000 frames, the system's temporary folder. With "engine", the baseline is left
// out (for profiling the engine alone); with "las", only LAS against the table is measured.

#include <fcntl.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "LogBuilder.h"
#include "NaiveConversion.h"
#include "NumberFormat.h"
#include "RunConversion.h"

namespace {

constexpr int kCurves = 64;
constexpr float kStartDepth = 1000.0f;
constexpr float kInterval = 0.125f;

using Clock = std::chrono::steady_clock;

// A log whose curves wander smoothly through values of the size real curves have.
void GenerateLog(const std::string& path, long frames) {
    bw::test::LogSpec spec;
    spec.textA = "BENCH RUN";
    spec.textB = "GENERATED WELL";
    spec.curveCount = kCurves;
    for (int i = 0; i < kCurves; ++i) spec.names.push_back("C" + std::to_string(i));
    spec.startDepth = kStartDepth;
    spec.sampleInterval = kInterval;
    spec.endDepth = kStartDepth + static_cast<float>(frames - 1) * kInterval;
    const auto header = bw::test::EncodeHeader(spec);

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) throw std::runtime_error("cannot create " + path);
    std::fwrite(header.data(), 1, header.size(), f);
    std::mt19937 random(12345);
    std::normal_distribution<float> step(0.0f, 0.5f);
    std::vector<float> level(kCurves);
    for (int i = 0; i < kCurves; ++i)
        level[static_cast<std::size_t>(i)] = 10.0f * static_cast<float>(i + 1);
    std::vector<float> block;
    block.reserve(4096 * kCurves);
    for (long k = 0; k < frames; ++k) {
        for (float& v : level) {
            v += step(random);
            block.push_back(v);
        }
        if (block.size() == block.capacity() || k + 1 == frames) {
            std::fwrite(block.data(), sizeof(float), block.size(), f);
            block.clear();
        }
    }
    if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + path);
}

bw::RunRequest Request(const std::string& out, const char* step) {
    bw::RunRequest r;
    r.outputPath = out;
    r.startText = "1000.0625";  // between two frames, so interpolated values are real blends
    r.endText = "1e9";
    r.stepText = step;
    r.mode = bw::UnitMode::Decimetre;
    r.selected.assign(kCurves, true);
    r.selectedCount = kCurves;
    return r;
}

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Processor time of this thread, user and system: on a busy machine it shows what the work
// costs, while the wall clock also counts the time other programs had the core.
double CpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Timer {
    Clock::time_point wall = Clock::now();
    double cpu = CpuSeconds();
};

void Print(const char* what, std::uint64_t bytes, const Timer& since) {
    const double wall = Seconds(since.wall);
    const double cpu = CpuSeconds() - since.cpu;
    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf("%-46s %7.1f MB  %6.2f s %7.1f MB/s   cpu %6.2f s %7.1f MB/s\n", what, mb, wall,
                mb / wall, cpu, mb / cpu);
    std::fflush(stdout);
}

// Counts what the engine writes and drops it, to show the engine without the file system.
class DiscardSink final : public bw::ByteSink {
  public:
    /// With `rewindable`, a sink that can take back what it was given, as a file can.
    explicit DiscardSink(bool rewindable = false) : rewindable_(rewindable) {}
    void Write(const char*, std::size_t) override {}
    bool CanRewind() const override { return rewindable_; }

  private:
    bool rewindable_;
};

// Compares the data rows of two tables (the baseline writes no header block).
bool SameRows(const std::string& a, const std::string& b) {
    auto rows = [](const std::string& path) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        std::string text;
        char buf[1 << 16];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
        const auto heading = text.find("     DEPTH ");
        if (heading != std::string::npos)
            text.erase(0, text.find('\n', heading) + 1);
        else
            text.erase(0, text.find('\n', text.find('\n') + 1) + 1);
        return text;
    };
    return rows(a) == rows(b);
}

// What the syncs that make a table durable cost: a batch of small tables (where they weigh
// most) written with and without them, into the same folder.
void SyncCost(const std::string& dir) {
    constexpr int kTables = 50;
    constexpr long kFrames = 2000;  // a table of about 0.5 MB
    const std::string log = dir + "/small.LOG";
    GenerateLog(log, kFrames);
    std::printf("\nsyncs, %d small tables of %ld frames each:\n", kTables, kFrames);
    for (const bool sync : {true, false}) {
        Timer timer;
        std::uint64_t bytes = 0;
        for (int i = 0; i < kTables; ++i) {
            auto opened = bw::OpenLogFile(log, bw::UnitMode::Decimetre, '.');
            bw::RunRequest request = Request(dir + "/small.txt", "0.125");
            request.sync = sync;
            bytes += bw::RunConversion(request, opened.log).bytes;
        }
        Print(sync ? "RunConversion, synced (default)" : "RunConversion, --no-sync", bytes, timer);
        std::printf("%-46s %7.1f ms per table\n", "", Seconds(timer.wall) * 1000.0 / kTables);
    }
    std::filesystem::remove(dir + "/small.txt");
    std::filesystem::remove(log);
}

// LAS against the table of the same window and step, in processor time: LAS in one pass on a
// layout taken on trust (a log file into an output that can be taken back, as a file can), LAS
// measured first and streamed (a log file into a stream), and LAS kept back in a row store (the
// log read once from a descriptor, as standard input is), each with the shortest exact values
// and with three decimals. Rounds side by side; the median of each is printed with its ratio to
// the table's.
void LasAgainstTable(const std::string& log) {
    constexpr int kRounds = 3;
    struct Run {
        const char* name;
        bw::OutputFormat format;
        int decimals;
        bool stream;
        bool rewindable = false;
    };
    const Run runs[] = {
        {"table", bw::OutputFormat::Table, bw::kShortestDecimals, false},
        {"LAS, one pass", bw::OutputFormat::Las, bw::kShortestDecimals, false, true},
        {"LAS --decimals 3, one pass", bw::OutputFormat::Las, 3, false, true},
        {"LAS, measured and streamed", bw::OutputFormat::Las, bw::kShortestDecimals, false},
        {"LAS --decimals 3, measured and streamed", bw::OutputFormat::Las, 3, false},
        {"LAS, kept back (log read once)", bw::OutputFormat::Las, bw::kShortestDecimals, true},
        {"LAS --decimals 3, kept back (log read once)", bw::OutputFormat::Las, 3, true},
    };
    struct Path {
        const char* name;
        const char* start;
        const char* step;
    };
    // On the frames from the log's start (each row a frame as stored), and between them.
    for (const Path& path :
         {Path{"copy", "1000", "0.125"}, Path{"interpolation", "1000.0625", "0.15"}}) {
        std::printf(
            "\nLAS against the table, same rows, %s path (start %s, step %s), processor "
            "time, median of %d:\n",
            path.name, path.start, path.step, kRounds);
        std::vector<std::vector<double>> seconds(std::size(runs));
        std::vector<std::uint64_t> bytes(std::size(runs));
        for (int round = 0; round < kRounds; ++round) {
            for (std::size_t i = 0; i < std::size(runs); ++i) {
                const Run& run = runs[i];
                bw::RunRequest r = Request("", path.step);
                r.startText = path.start;
                r.format = run.format;
                r.lasDate = "2024-05-01";
                r.valueDecimals = run.decimals;
                const int fd = run.stream ? ::open(log.c_str(), O_RDONLY | O_CLOEXEC) : -1;
                auto opened = run.stream ? bw::OpenLogStream(log, fd, bw::UnitMode::Decimetre, '.')
                                         : bw::OpenLogFile(log, bw::UnitMode::Decimetre, '.');
                DiscardSink discard(run.rewindable);
                const Timer timer;
                bytes[i] = bw::ConvertToSink(r, opened.log, discard).bytes;
                seconds[i].push_back(CpuSeconds() - timer.cpu);
                if (fd >= 0) ::close(fd);
            }
        }
        double table = 0.0;
        for (std::size_t i = 0; i < std::size(runs); ++i) {
            std::sort(seconds[i].begin(), seconds[i].end());
            const double median = seconds[i][kRounds / 2];
            if (i == 0) table = median;
            std::printf("  %-46s %7.1f MB  cpu %6.3f s  %5.2fx the table\n", runs[i].name,
                        static_cast<double>(bytes[i]) / 1e6, median, median / table);
        }
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const long frames = argc > 1 ? std::atol(argv[1]) : 820000;
    const std::string folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string();
    const bool engineOnly = argc > 3 && std::strcmp(argv[3], "engine") == 0;
    const bool lasOnly = argc > 3 && std::strcmp(argv[3], "las") == 0;
    std::string dir = folder + "/borewise-bench-XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    int status = 0;
    try {
        const std::string log = dir + "/bench.LOG";
        auto t = Clock::now();
        GenerateLog(log, frames);
        std::printf("log: %ld frames of %d curves, %.1f MB, generated in %.1f s\n", frames, kCurves,
                    static_cast<double>(std::filesystem::file_size(log)) / 1e6, Seconds(t));

        if (lasOnly) {
            LasAgainstTable(log);
            std::filesystem::remove_all(dir);
            return 0;
        }

        struct Path {
            const char* name;
            const char* stepText;
            float step;
        };
        for (const Path& p :
             {Path{"copy", "0.125", 0.125f}, Path{"interpolation", "0.15", 0.15f}}) {
            std::printf("\n%s path (OutStep %s, log interval 0.125):\n", p.name, p.stepText);
            const std::string engineOut = dir + "/engine.txt";
            const std::string baseOut = dir + "/baseline.txt";

            auto opened = bw::OpenLogFile(log, bw::UnitMode::Decimetre, '.');
            Timer timer;
            const bw::RunReport report =
                bw::RunConversion(Request(engineOut, p.stepText), opened.log);
            Print("engine, RunConversion into a file", report.bytes, timer);

            opened = bw::OpenLogFile(log, bw::UnitMode::Decimetre, '.');
            DiscardSink discard;
            timer = Timer{};
            const bw::RunReport inMemory =
                bw::ConvertToSink(Request("", p.stepText), opened.log, discard);
            Print("engine, formatting only (output dropped)", inMemory.bytes, timer);

            // The same two on two threads: the rows formatted on a second one while this one
            // reads, resamples and writes (cpu: this thread's share).
            bw::RunRequest pipelined = Request(engineOut + ".2", p.stepText);
            pipelined.threads = 2;
            opened = bw::OpenLogFile(log, bw::UnitMode::Decimetre, '.');
            timer = Timer{};
            const bw::RunReport twoThreads = bw::RunConversion(pipelined, opened.log);
            Print("engine, 2 threads, into a file", twoThreads.bytes, timer);
            std::filesystem::remove(engineOut + ".2");
            opened = bw::OpenLogFile(log, bw::UnitMode::Decimetre, '.');
            timer = Timer{};
            (void)bw::ConvertToSink(pipelined, opened.log, discard);
            Print("engine, 2 threads, formatting only", inMemory.bytes, timer);

            if (engineOnly) {
                std::filesystem::remove(engineOut);
                continue;
            }
            timer = Timer{};
            const std::uint64_t baseBytes = bw::bench::NaiveConvert(
                log, baseOut, std::strtof(Request("", p.stepText).startText.c_str(), nullptr),
                p.step);
            Print("baseline, read() per frame + fprintf per cell", baseBytes, timer);

            const bool same = SameRows(engineOut, baseOut);
            std::printf("data rows identical: %s\n", same ? "yes" : "NO");
            if (!same) status = 1;
            std::filesystem::remove(engineOut);
            std::filesystem::remove(baseOut);
        }

        // The exports: full precision (shortest exact values) against three decimals, on the
        // log's own grid (every frame as stored) and on a finer decimal grid (interpolated).
        std::printf("\nexports, formatting only (output dropped), processor time:\n");
        for (const bw::OutputFormat format : {bw::OutputFormat::Las, bw::OutputFormat::Csv}) {
            for (const char* step : {"", "0.1"}) {
                double seconds[2] = {};
                std::uint64_t bytes[2] = {};
                for (const int decimals : {bw::kShortestDecimals, 3}) {
                    bw::RunRequest r = Request("", *step != '\0' ? step : "0.125");
                    r.format = format;
                    r.lasDate = "2024-05-01";
                    r.startChosen = r.endChosen = false;
                    r.stepChosen = *step != '\0';
                    r.valueDecimals = decimals;
                    auto opened = bw::OpenLogFile(log, bw::UnitMode::Decimetre, '.');
                    DiscardSink discard;
                    const Timer timer;
                    const bw::RunReport report = bw::ConvertToSink(r, opened.log, discard);
                    const int k = decimals == 3 ? 1 : 0;
                    seconds[k] = CpuSeconds() - timer.cpu;
                    bytes[k] = report.bytes;
                }
                std::printf(
                    "%-4s %-28s full %6.2f s (%7.1f MB), three decimals %6.2f s (%7.1f MB):"
                    " full costs %.2fx\n",
                    std::string(bw::FormatName(format)).c_str(),
                    *step != '\0' ? "step 0.1 (interpolated)" : "the log's own grid", seconds[0],
                    static_cast<double>(bytes[0]) / 1e6, seconds[1],
                    static_cast<double>(bytes[1]) / 1e6, seconds[0] / seconds[1]);
                std::fflush(stdout);
            }
        }
        LasAgainstTable(log);
        SyncCost(dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "convert_bench: %s\n", e.what());
        status = 1;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return status;
}
