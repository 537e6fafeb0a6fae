// Garbage in: thousands of seeded random and mutated logs. Every one must be refused with
// bw::Error or converted; nothing may crash, throw anything else or run on without end. Most go
// through the engine in a child process, which reports each input it starts, so that a crash or
// a hang (no progress within the time bound) names the input; a few hundred go through the
// built program, which must end with exit code 0, 1 or 2 and leave no temporary file.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Error.h"
#include "LogBuilder.h"
#include "OpenLog.h"
#include "RunConversion.h"

namespace bw {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kSeed = 0x5EED0F6A4BA6Eull;
constexpr int kEngineInputs = 4000;
constexpr int kToolInputs = 300;
constexpr int kSecondsPerInput = 10;

// SplitMix64: the same numbers on every machine and library, unlike the standard distributions.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    /// A number from 0 to n - 1.
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
    bool OneIn(std::size_t n) { return Below(n) == 0; }
    std::uint8_t Byte() { return static_cast<std::uint8_t>(Next()); }
    template <typename T>
    T Pick(const std::vector<T>& items) {
        return items[Below(items.size())];
    }

  private:
    std::uint64_t state_;
};

// Values that break careless arithmetic, besides plain random bits.
float OddFloat(Random& r) {
    const std::vector<float> odd{0.0f,
                                 -0.0f,
                                 1.0f,
                                 0.125f,
                                 -1.0f,
                                 1e-45f,
                                 1.17549435e-38f,
                                 std::numeric_limits<float>::max(),
                                 -std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN(),
                                 std::bit_cast<float>(0x7F800001u),  // signalling NaN
                                 16777216.0f,
                                 1e7f,
                                 -1e7f,
                                 1000.0f,
                                 0.1f};
    if (r.OneIn(3)) return std::bit_cast<float>(static_cast<std::uint32_t>(r.Next()));
    return r.Pick(odd);
}

void PutFloat(Bytes& log, std::size_t at, float v) {
    const auto u = std::bit_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) {
        if (at + static_cast<std::size_t>(i) < log.size()) {
            log[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(u >> (8 * i));
        }
    }
}

test::LogSpec PlausibleLog(Random& r) {
    test::LogSpec spec;
    spec.textA = "RUN " + std::to_string(r.Below(100));
    spec.textB = "WELL";
    spec.curveCount = static_cast<std::int16_t>(1 + r.Below(64));
    for (int c = 0; c < spec.curveCount; ++c) {
        std::string name;
        for (std::size_t n = r.Below(5); n > 0; --n) name += static_cast<char>(r.Byte());
        spec.names.push_back(name);
    }
    spec.startDepth = r.Pick(std::vector<float>{0.0f, 1000.0f, -500.0f, 2500.5f, 123.4f});
    spec.sampleInterval = r.Pick(std::vector<float>{0.125f, 0.5f, 1.0f, 0.1f, 2.0f, 0.25f});
    const std::size_t frames = r.Below(48);
    spec.endDepth = spec.startDepth +
                    spec.sampleInterval * static_cast<float>(frames + r.Below(3)) -
                    spec.sampleInterval;
    for (std::size_t f = 0; f < frames; ++f) {
        std::vector<float> frame;
        for (int c = 0; c < spec.curveCount; ++c) {
            frame.push_back(r.OneIn(20) ? OddFloat(r)
                                        : static_cast<float>(r.Below(100000)) / 100.0f);
        }
        spec.frames.push_back(frame);
    }
    return spec;
}

// One garbage input: random bytes, or a plausible log with its header or body damaged.
Bytes MakeGarbage(Random& r) {
    const std::size_t kind = r.Below(5);
    if (kind == 0) {
        Bytes bytes(r.OneIn(2) ? r.Below(600) : 512 + r.Below(2000));
        for (auto& b : bytes) b = r.Byte();
        return bytes;
    }
    Bytes log = test::BuildLog(PlausibleLog(r));
    if (kind == 1) {
        // Header fields set to values outside what a log should hold.
        if (r.OneIn(2)) {
            const auto count = static_cast<std::uint16_t>(r.Pick(std::vector<int>{
                -32768, -1, 0, 1, 63, 64, 65, 32767, static_cast<int>(r.Below(65536)) - 32768}));
            log[164] = static_cast<std::uint8_t>(count);
            log[165] = static_cast<std::uint8_t>(count >> 8);
        }
        for (std::size_t at : {424u, 428u, 432u}) {
            if (r.OneIn(2)) PutFloat(log, at, OddFloat(r));
        }
    } else if (kind == 2) {
        // Random bytes changed anywhere, most often in the header.
        for (std::size_t n = 1 + r.Below(16); n > 0; --n) {
            const std::size_t at =
                r.OneIn(2) ? r.Below(std::min<std::size_t>(log.size(), 512)) : r.Below(log.size());
            log[at] =
                r.OneIn(2) ? r.Byte() : static_cast<std::uint8_t>(log[at] ^ (1u << r.Below(8)));
        }
    } else if (kind == 3) {
        // Cut anywhere, or followed by junk.
        if (r.OneIn(2)) {
            log.resize(r.Below(log.size() + 1));
        } else {
            for (std::size_t n = r.Below(300); n > 0; --n) log.push_back(r.Byte());
        }
    } else {
        // Frames of random bits: NaNs of every payload, infinities, denormals.
        for (std::size_t i = 512; i < log.size(); ++i) log[i] = r.Byte();
    }
    return log;
}

// A header with no curves names no frame bytes, so the pass steps through its depth range
// without reading: up to tens of millions of rows for garbage depths. That is finite and shows
// nothing new after the first megabytes, so tables are cut off there, in memory and on disk.
constexpr std::uint64_t kMaxTable = std::uint64_t{16} << 20;

// Counts the bytes of a table without keeping them.
class CountingSink final : public ByteSink {
  public:
    void Write(const char*, std::size_t size) override {
        bytes += size;
        if (bytes > kMaxTable) throw Error("garbage test: table cut off");
    }
    std::uint64_t bytes = 0;
};

// Runs one input through Open and a conversion with the settings Open proposes or typed ones.
// Returns what went wrong beyond a clean refusal, or nothing.
std::string ConvertInProcess(const Bytes& bytes, Random& r) {
    try {
        const UnitMode before = r.OneIn(2) ? UnitMode::Metric : UnitMode::Decimetre;
        OpenResult opened = OpenLogBytes("garbage.LOG", bytes, before, '.');
        RunRequest request;
        request.mode = r.OneIn(3) ? (opened.view.mode == UnitMode::Metric ? UnitMode::Decimetre
                                                                          : UnitMode::Metric)
                                  : opened.view.mode;
        request.startText =
            r.OneIn(4) ? std::to_string(static_cast<int>(r.Below(5000)) - 100) : opened.view.Edit3;
        request.endText = r.OneIn(4) ? std::to_string(r.Below(5000)) : opened.view.Edit4;
        request.stepText = r.OneIn(4)
                               ? r.Pick(std::vector<std::string>{"0", "0.3", "1e6", "-1", "x"})
                               : opened.view.Edit5;
        request.tabMode = r.OneIn(2);
        request.conciseMode = r.OneIn(2);
        for (int i = 0; i < kFrameCapacity; ++i) request.selected.push_back(!r.OneIn(3));
        request.selectedCount = static_cast<std::int16_t>(r.Next());
        CountingSink sink;
        const RunReport report = ConvertToSink(request, opened.log, sink);
        if (report.bytes != sink.bytes) return "reported size differs from the bytes written";
    } catch (const Error&) {
    } catch (const std::exception& e) {
        return std::string("threw something other than bw::Error: ") + e.what();
    }
    return "";
}

// The child's side: runs every input, telling the parent which one starts and how each failed.
[[noreturn]] void RunEngineInputs(int reportFd) {
    Random r(kSeed);
    int failures = 0;
    for (int i = 0; i < kEngineInputs; ++i) {
        const std::int32_t index = i;
        if (::write(reportFd, &index, sizeof index) != sizeof index) ::_exit(3);
        const Bytes bytes = MakeGarbage(r);
        const std::string problem = ConvertInProcess(bytes, r);
        if (!problem.empty()) {
            std::fprintf(stderr, "garbage input %d: %s\n", i, problem.c_str());
            ++failures;
        }
    }
    ::_exit(failures == 0 ? 0 : 1);
}

TEST(GarbageIn, EngineRefusesOrConvertsEveryInputWithinTheTimeBound) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(pipeFds[0]);
        RunEngineInputs(pipeFds[1]);
    }
    ::close(pipeFds[1]);

    int started = -1;
    bool hung = false;
    for (;;) {
        pollfd p{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, kSecondsPerInput * 1000);
        if (ready == 0) {
            hung = true;
            ::kill(pid, SIGKILL);
            break;
        }
        std::int32_t index = 0;
        const ssize_t got = ::read(pipeFds[0], &index, sizeof index);
        if (got <= 0) break;
        started = index;
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_FALSE(hung) << "garbage input " << started << " ran longer than " << kSecondsPerInput
                       << " s";
    if (!hung) {
        ASSERT_FALSE(WIFSIGNALED(status))
            << "garbage input " << started << " ended the process with signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "see the failures listed above";
        EXPECT_EQ(started, kEngineInputs - 1);
    }
}

TEST(GarbageIn, ToolEndsWithExitCode0To2AndLeavesNoTemporaryFile) {
    test::TempDir dir;
    Random r(kSeed ^ 0x700Lu);
    for (int i = 0; i < kToolInputs; ++i) {
        const std::string name = "g" + std::to_string(i) + ".LOG";
        test::WriteFile(dir.file(name), MakeGarbage(r));
        std::vector<std::string> args{name, "-o", "table.txt"};
        if (r.OneIn(4)) args.push_back(r.OneIn(2) ? "--metric" : "--decimetre");
        if (r.OneIn(4)) args.push_back("--tab");
        if (r.OneIn(4)) args.push_back("--concise");
        if (r.OneIn(8)) args.insert(args.end(), {"--step", "0.3"});
        const test::ChildResult result = test::RunChild(
            BOREWISE_CONVERT_PROGRAM, args,
            {.cwd = dir.path(), .fileSizeLimit = kMaxTable, .timeoutSeconds = kSecondsPerInput});
        ASSERT_TRUE(result.started && !result.timedOut && result.signal == 0)
            << name << ": " << test::Describe(result) << "\n"
            << result.err;
        EXPECT_TRUE(result.exitCode >= 0 && result.exitCode <= 2)
            << name << ": " << test::Describe(result) << "\n"
            << result.err;
        std::vector<std::string> expected{name};
        if (result.exitCode == 0) expected.push_back("table.txt");
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(test::ListFolder(dir.path()), expected) << name << "\n" << result.err;
        std::filesystem::remove(dir.file(name));
        std::filesystem::remove(dir.file("table.txt"));
    }
}

}  // namespace
}  // namespace bw
