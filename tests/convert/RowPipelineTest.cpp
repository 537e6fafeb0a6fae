// The pipelined pass: rows gathered into blocks and formatted on other threads give the same
// bytes, progress and warnings as the pass on one thread, and every failure ends it as it ends
// that one, with no thread left running.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Error.h"
#include "LogBuilder.h"
#include "RowPipeline.h"
#include "RunConversion.h"
#include "Stop.h"
#include "TableWriter.h"

namespace bw {
namespace {

using test::LogSpec;

// Threads of this process now, from the kernel's count: a pass that left a worker running
// shows here.
int ThreadCount() {
    // Reads the kernel's per-process status file line by line; this only works where /proc is
    // mounted, as on Linux.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind with position 0 is a prefix test; substr(8) drops the eight characters of
        // "Threads:" and stoi skips the whitespace that follows, so "Threads:\t5" gives 5.
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    }
    // -1 when no such line was found, which no real count can equal, so a later comparison with a
    // count fails rather than passing by chance.
    return -1;
}

// The threads once those joined have left: a joined thread can still be counted for a moment
// while the kernel ends it, so the count is read again for up to a second until it is
// `expected`.
int ThreadCountAfterJoins(int expected) {
    // Polls every millisecond, at most 1000 times, and returns the last count read, so a failing
    // test prints the count actually seen rather than a made-up value.
    int count = ThreadCount();
    for (int i = 0; i < 1000 && count != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = ThreadCount();
    }
    return count;
}

// Log-like values with every kind of cell mixed in: negatives, NaN, infinities and numbers too
// wide for their cell, so that some rows spill past a block's usual room.
float Sample(int frame, int curve, bool wide) {
    // Unsigned multiplication wraps, so h is a fixed mix of frame and curve; `^` binds looser than
    // `*`, so the two products are computed first. The same frame and curve always give the same
    // value, so every run over one log sees identical data.
    const std::uint32_t h = static_cast<std::uint32_t>(frame) * 2654435761u ^
                            static_cast<std::uint32_t>(curve) * 40503u;
    // Even h gives 3.0e38 divided by 1 to 7, odd h gives -1.5e30 divided by 1 to 7: always finite,
    // but far wider than any normal cell.
    if (wide) return (h % 2 == 0 ? 3.0e38f : -1.5e30f) / static_cast<float>(1 + h % 7);
    // Residues 0, 1 and 2 of 97 give the special values, so about three cells in a hundred are
    // NaN, -inf or the large integer.
    switch (h % 97) {
        case 0:
            return std::numeric_limits<float>::quiet_NaN();
        case 1:
            return -std::numeric_limits<float>::infinity();
        case 2:
            return 123456789.0f;
        default:
            // h % 200000 - 50000 lies in -50000 .. 149999, so values run from about -7142.86 to
            // 21428.43, with fractions from the division by 7.
            return static_cast<float>(static_cast<int>(h % 200000) - 50000) / 7.0f;
    }
}

// `curves` curves every 0.125 from 1000, `frames` frames; with `wide`, huge values throughout.
LogSpec PipeLog(int curves, int frames, bool wide = false) {
    LogSpec spec;
    spec.textA = "PIPE RUN";
    spec.textB = "PIPE WELL";
    spec.curveCount = static_cast<std::int16_t>(curves);
    for (int c = 0; c < curves; ++c) spec.names.push_back("C" + std::to_string(c));
    spec.startDepth = 1000.0f;
    spec.sampleInterval = 0.125f;
    // Puts the last frame exactly on the end depth: 0.125 is exact in binary, so 20000 frames end
    // at 1000 + 2499.875 = 3499.875 with no rounding.
    spec.endDepth = 1000.0f + 0.125f * static_cast<float>(frames - 1);
    for (int f = 0; f < frames; ++f) {
        std::vector<float> frame;
        for (int c = 0; c < curves; ++c) frame.push_back(Sample(f, c, wide));
        spec.frames.push_back(frame);
    }
    return spec;
}

// Every curve of `spec` from its start to its end at `step`.
RunRequest WholeLog(const LogSpec& spec, const std::string& step) {
    // The start matches PipeLog's first frame, and the end 1e9 lies far past any log here, so the
    // log's own end bounds the window.
    RunRequest r;
    r.startText = "1000";
    r.endText = "1e9";
    r.stepText = step;
    r.selected.assign(static_cast<std::size_t>(spec.curveCount), true);
    // Every curve is marked, so the selected count equals the curve count.
    r.selectedCount = spec.curveCount;
    return r;
}

// What one run into memory gave.
struct Outcome {
    std::string bytes;
    std::vector<int> percents;
    std::vector<std::string> warnings;
    std::uint64_t rows = 0;
    std::uint64_t reportedBytes = 0;
    std::string error;
};

// The request is taken by value so each call can set its own thread count. A failure is kept as
// text in `error`, which lets a failing single-thread run and a failing pipelined run be compared
// just like successful ones.
Outcome Convert(const std::vector<std::uint8_t>& log, RunRequest request, unsigned threads) {
    request.threads = threads;
    OpenResult opened = OpenLogBytes("pipe.LOG", log, UnitMode::Decimetre, '.');
    Outcome o;
    try {
        // The progress callback appends every percentage it is given, so the order and any repeats
        // are compared as well.
        MemoryTable table = ConvertToMemory(request, opened.log,
                                            [&o](int percent) { o.percents.push_back(percent); });
        o.bytes = std::move(table.bytes);
        for (const Warning& w : table.report.warnings) o.warnings.push_back(w.message);
        o.rows = table.report.rows;
        o.reportedBytes = table.report.bytes;
    } catch (const Error& e) {
        o.error = e.what();
    }
    return o;
}

void ExpectSameOutcome(const Outcome& pipelined, const Outcome& single) {
    EXPECT_EQ(pipelined.error, single.error);
    EXPECT_EQ(pipelined.percents, single.percents);
    EXPECT_EQ(pipelined.warnings, single.warnings);
    EXPECT_EQ(pipelined.rows, single.rows);
    EXPECT_EQ(pipelined.reportedBytes, single.reportedBytes);
    // Sizes are compared first so a length mismatch prints two readable numbers; the contents go
    // through EXPECT_TRUE so a difference does not dump both whole tables.
    EXPECT_EQ(pipelined.bytes.size(), single.bytes.size());
    EXPECT_TRUE(pipelined.bytes == single.bytes) << "the bytes differ";
}

// How the rows are laid out.
enum class Layout { Table, Tab, Concise, Csv, Las, LasThreeDecimals };

struct SameBytesCase {
    const char* name;
    int curves;
    int frames;  // 0: as many as a block's rows, plus `extra`
    int extra;
    const char* step;
    Layout layout = Layout::Table;
    bool wide = false;
    std::size_t cutFrames = 0;  // the file ends after this many frames (0: whole)
};

class PipelinedRun : public ::testing::TestWithParam<SameBytesCase> {};

TEST_P(PipelinedRun, GivesTheBytesProgressAndWarningsOfOneThread) {
    const SameBytesCase& c = GetParam();
    // The block size depends on the curve count, so the boundary cases ask for it instead of
    // fixing a number; with step 0.125 equal to the log's interval each frame gives one row, so
    // frames equal rows.
    const int block = static_cast<int>(DefaultBlockRows(static_cast<std::size_t>(c.curves)));
    const int frames = c.frames > 0 ? c.frames : block + c.extra;
    const LogSpec spec = PipeLog(c.curves, frames, c.wide);
    std::vector<std::uint8_t> log = test::BuildLog(spec);
    if (c.cutFrames > 0) {
        // Half a frame past the last whole one, as a copy cut short leaves it.
        log.resize(512 + c.cutFrames * static_cast<std::size_t>(c.curves) * 4 + 2);
    }
    RunRequest request = WholeLog(spec, c.step);
    const bool las = c.layout == Layout::Las || c.layout == Layout::LasThreeDecimals;
    // Csv picks the CSV format and either Las layout picks LAS; Tab and Concise stay on the table
    // format and differ only by the two flags set below.
    request.format = c.layout == Layout::Csv ? OutputFormat::Csv
                     : las                   ? OutputFormat::Las
                                             : OutputFormat::Table;
    // Only this layout changes the decimals; every other case keeps the request's default.
    if (c.layout == Layout::LasThreeDecimals) request.valueDecimals = 3;
    request.tabMode = c.layout == Layout::Tab;
    request.conciseMode = c.layout == Layout::Concise;
    // The single-thread run is the reference, and it must succeed for the comparison to mean
    // anything.
    const Outcome single = Convert(log, request, 1);
    ASSERT_EQ(single.error, "");
    // A log cut short gives exactly one warning, and a whole log gives none.
    EXPECT_EQ(single.warnings.size(), c.cutFrames > 0 ? 1u : 0u);
    // Each thread count is run against the same request and log, so any difference can only come
    // from the pipeline.
    for (const unsigned threads : {2u, 3u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        ExpectSameOutcome(Convert(log, request, threads), single);
    }
}

// Test names come from each case's name field, so names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, PipelinedRun,
    ::testing::Values(
        SameBytesCase{"CopyPath", 8, 20000, 0, "0.125"},
        SameBytesCase{"InterpolationPath", 8, 20000, 0, "0.15"},
        SameBytesCase{"FinerThanTheInterval", 3, 6000, 0, "0.05"},
        SameBytesCase{"TabMode", 8, 12000, 0, "0.125", Layout::Tab},
        SameBytesCase{"ConciseMode", 8, 12000, 0, "0.15", Layout::Concise},
        SameBytesCase{"SixtyFourCurves", 64, 3000, 0, "0.125"},
        SameBytesCase{"WideNumbersSpill", 64, 2000, 0, "0.125", Layout::Table, true},
        SameBytesCase{"TinyLog", 2, 5, 0, "0.125"},
        SameBytesCase{"NoCurvesRowsOfDepthsAlone", 0, 30000, 0, "0.125"},
        SameBytesCase{"OneFrame", 2, 1, 0, "0.125"},
        SameBytesCase{"EndsEarlyWithItsWarning", 8, 20000, 0, "0.15", Layout::Table, false, 15000},
        SameBytesCase{"OneRowShortOfABlock", 3, 0, -1, "0.125"},
        SameBytesCase{"ExactlyABlock", 3, 0, 0, "0.125"},
        SameBytesCase{"OneRowPastABlock", 3, 0, 1, "0.125"},
        SameBytesCase{"CsvCopy", 8, 20000, 0, "0.125", Layout::Csv},
        SameBytesCase{"CsvInterpolated", 8, 20000, 0, "0.1", Layout::Csv},
        SameBytesCase{"LasMeasured", 4, 9000, 0, "0.125", Layout::Las},
        SameBytesCase{"LasInterpolated", 8, 9000, 0, "0.1", Layout::Las},
        SameBytesCase{"LasThreeDecimals", 8, 9000, 0, "0.15", Layout::LasThreeDecimals},
        SameBytesCase{"LasWideNumbers", 64, 2000, 0, "0.125", Layout::Las, true},
        SameBytesCase{"LasEndsEarlyWithItsWarning", 8, 20000, 0, "0.15", Layout::Las, false,
                      15000}),
    [](const ::testing::TestParamInfo<SameBytesCase>& tested) { return tested.param.name; });

// The pipeline alone, with blocks of a few rows, over rows of the table's resampler: every
// block boundary and the hand-over between threads are met many times.
struct SmallBlockCase {
    const char* name;
    // Rows per block handed to the pipeline, kept small here so that even short logs cross many
    // block boundaries.
    std::size_t blockRows;
    int frames;
    unsigned threads;
};

class SmallBlocks : public ::testing::TestWithParam<SmallBlockCase> {};

ConversionSettings SettingsFor(const OpenedLog& log, const char* step) {
    const LogHeader& h = log.header;
    // The same window as WholeLog, 1000 to 1e9, with the log's own start, end and interval from
    // its header.
    ConversionSettings s = ReadConversionSettings("1000", "1e9", step, UnitMode::Decimetre,
                                                  h.StartDepth, h.EndDepth, h.SampleInterval);
    s.Selected.assign(static_cast<std::size_t>(h.CurveCount), true);
    return s;
}

// A null shape gives the reference: one TableWriter fed directly by ResampleFrames. Otherwise the
// pipeline asks the maker for a TableWriter on each buffer it supplies, and both paths share one
// set of settings.
std::string TableRows(const std::vector<std::uint8_t>& log, const char* step,
                      const PipelineShape* shape) {
    OpenResult opened = OpenLogBytes("pipe.LOG", log, UnitMode::Decimetre, '.');
    const ConversionSettings settings = SettingsFor(opened.log, step);
    std::string bytes;
    StringSink sink(bytes);
    OutputBuffer out(sink);
    if (shape == nullptr) {
        TableWriter rows(out, settings);
        (void)ResampleFrames(settings, opened.log, rows);
    } else {
        // The maker holds settings by reference; this is sound because RunPipelinedPass returns
        // before settings leaves scope.
        const RowWriterMaker make = [&settings](OutputBuffer& b) {
            return std::make_unique<TableWriter>(b, settings);
        };
        (void)RunPipelinedPass(
            out, make, static_cast<std::size_t>(opened.log.header.CurveCount), *shape,
            [&](RowSink& rows) { return ResampleFrames(settings, opened.log, rows); });
    }
    // Bytes still held in the buffer reach the string only through Flush; without it the tail of
    // the table would be missing from the comparison.
    out.Flush();
    return bytes;
}

TEST_P(SmallBlocks, GiveTheBytesOfOneWriter) {
    const SmallBlockCase& c = GetParam();
    const std::vector<std::uint8_t> log = test::BuildLog(PipeLog(5, c.frames));
    // 0.125 equals PipeLog's interval, so frame values are copied; 0.15 makes every row an
    // interpolation.
    for (const char* step : {"0.125", "0.15"}) {
        const std::string single = TableRows(log, step, nullptr);
        // Both ways of writing are checked, so the bytes must match whether or not worker threads
        // may write to the sink.
        for (const bool anyThreadWrites : {false, true}) {
            SCOPED_TRACE(std::string(step) + (anyThreadWrites ? ", any thread writes" : ""));
            const PipelineShape shape{.threads = c.threads,
                                      .blockRows = c.blockRows,
                                      .writeOnAnyThread = anyThreadWrites};
            EXPECT_TRUE(TableRows(log, step, &shape) == single) << "the bytes differ";
        }
    }
}

// With seven-row blocks and step 0.125, 6, 7, 8 and 14 frames give rows one short of a block,
// exactly one block, one row past it, and exactly two blocks.
INSTANTIATE_TEST_SUITE_P(Cases, SmallBlocks,
                         ::testing::Values(SmallBlockCase{"OneRowShortOfABlock", 7, 6, 2},
                                           SmallBlockCase{"ExactlyABlock", 7, 7, 2},
                                           SmallBlockCase{"OneRowPastABlock", 7, 8, 2},
                                           SmallBlockCase{"TwoBlocksExactly", 7, 14, 2},
                                           SmallBlockCase{"ManyBlocks", 7, 3000, 2},
                                           SmallBlockCase{"ManyBlocksOfOneRow", 1, 500, 2},
                                           SmallBlockCase{"ManyBlocksFourThreads", 5, 3000, 4},
                                           SmallBlockCase{"NoWorkerAtAll", 7, 300, 1}),
                         [](const ::testing::TestParamInfo<SmallBlockCase>& tested) {
                             return tested.param.name;
                         });

// A sink that takes `limit` bytes, then fails as a full disk does.
class FailingSink final : public ByteSink {
  public:
    explicit FailingSink(std::size_t limit) : limit_(limit) {}
    void Write(const char*, std::size_t size) override {
        // A write that would cross the limit is refused as a whole, so taken_ never exceeds
        // limit_; with limit 0 the first nonempty write throws, while an empty write still passes.
        if (taken_ + size > limit_) throw Error("'t.txt': cannot write the table: disk full");
        taken_ += size;
    }

  private:
    std::size_t limit_;
    std::size_t taken_ = 0;
};

std::string FailingRun(const std::vector<std::uint8_t>& log, RunRequest request, unsigned threads,
                       std::size_t limit) {
    request.threads = threads;
    OpenResult opened = OpenLogBytes("pipe.LOG", log, UnitMode::Decimetre, '.');
    FailingSink sink(limit);
    try {
        (void)ConvertToSink(request, opened.log, sink);
    } catch (const Error& e) {
        // The log must be closed even though the run ended with an error.
        EXPECT_FALSE(opened.log.IsOpen()) << "frames were read, so the log is closed";
        return e.what();
    }
    return "";
}

TEST(PipelinedFailure, AWriteErrorIsTheSameErrorAndNoThreadStays) {
    const LogSpec spec = PipeLog(16, 30000);
    const std::vector<std::uint8_t> log = test::BuildLog(spec);
    const RunRequest request = WholeLog(spec, "0.125");
    const int threadsBefore = ThreadCount();
    // In the header, in the first block, after several blocks, in the last one.
    for (const std::size_t limit :
         {std::size_t{100}, std::size_t{200000}, std::size_t{2500000}, std::size_t{6600000}}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        // The single-thread run must fail with the sink's own message, unchanged; the two- and
        // four-thread runs must then give exactly this text.
        const std::string single = FailingRun(log, request, 1, limit);
        ASSERT_EQ(single, "'t.txt': cannot write the table: disk full");
        EXPECT_EQ(FailingRun(log, request, 2, limit), single);
        EXPECT_EQ(FailingRun(log, request, 4, limit), single);
        // Checked after every limit, so a worker left running by any one failure shows up at once.
        EXPECT_EQ(ThreadCountAfterJoins(threadsBefore), threadsBefore);
    }
}

// The pipeline alone into a sink that fails after `limit` bytes: the pass ends with the sink's
// error on the calling thread, whichever thread met it, and no worker stays.
TEST(PipelinedFailure, AWriteErrorOnAnyThreadReachesTheCallingThread) {
    const std::vector<std::uint8_t> log = test::BuildLog(PipeLog(5, 3000));
    const std::string whole = TableRows(log, "0.15", nullptr);
    const int threadsBefore = ThreadCount();
    for (const bool anyThreadWrites : {false, true}) {
        // Limit 0 fails the very first write; whole.size() - 1 leaves only the last byte
        // unwritten, so the failure comes at the latest possible point.
        for (const std::size_t limit : {std::size_t{0}, std::size_t{5000}, whole.size() - 1}) {
            SCOPED_TRACE("limit " + std::to_string(limit) +
                         (anyThreadWrites ? ", any thread writes" : ""));
            OpenResult opened = OpenLogBytes("pipe.LOG", log, UnitMode::Decimetre, '.');
            const ConversionSettings settings = SettingsFor(opened.log, "0.15");
            const RowWriterMaker make = [&settings](OutputBuffer& b) {
                return std::make_unique<TableWriter>(b, settings);
            };
            FailingSink sink(limit);
            OutputBuffer out(sink, 2 * OutputBuffer::kMaxReserve);
            try {
                (void)RunPipelinedPass(
                    out, make, 5,
                    PipelineShape{
                        .threads = 2, .blockRows = 9, .writeOnAnyThread = anyThreadWrites},
                    [&](RowSink& rows) { return ResampleFrames(settings, opened.log, rows); });
                // Flush is inside the try because with the largest limit the failing write can be
                // this final flush; ADD_FAILURE is reached only if nothing threw.
                out.Flush();
                ADD_FAILURE() << "the write error was lost";
            } catch (const Error& e) {
                EXPECT_STREQ(e.what(), "'t.txt': cannot write the table: disk full");
            }
            EXPECT_EQ(ThreadCountAfterJoins(threadsBefore), threadsBefore);
        }
    }
}

// Records which threads wrote.
class ThreadNotingSink final : public ByteSink {
  public:
    void Write(const char* data, std::size_t size) override {
        // Write can be called from several threads when any thread may write, so the lock guards
        // both the set and the string; bytes are appended in the order the calls take the lock.
        const std::lock_guard lock(mutex);
        writers.insert(std::this_thread::get_id());
        bytes.append(data, size);
    }
    std::mutex mutex;
    std::set<std::thread::id> writers;
    std::string bytes;
};

TEST(PipelinedStream, OnlyTheCallingThreadWritesUnlessAnyThreadMay) {
    const std::vector<std::uint8_t> log = test::BuildLog(PipeLog(5, 3000));
    const std::string whole = TableRows(log, "0.125", nullptr);
    for (const bool anyThreadWrites : {false, true}) {
        SCOPED_TRACE(anyThreadWrites ? "any thread writes" : "the calling thread writes");
        OpenResult opened = OpenLogBytes("pipe.LOG", log, UnitMode::Decimetre, '.');
        const ConversionSettings settings = SettingsFor(opened.log, "0.125");
        const RowWriterMaker make = [&settings](OutputBuffer& b) {
            return std::make_unique<TableWriter>(b, settings);
        };
        ThreadNotingSink sink;
        OutputBuffer out(sink, 2 * OutputBuffer::kMaxReserve);
        (void)RunPipelinedPass(
            out, make, 5,
            PipelineShape{.threads = 3, .blockRows = 4, .writeOnAnyThread = anyThreadWrites},
            [&](RowSink& rows) { return ResampleFrames(settings, opened.log, rows); });
        out.Flush();
        // The bytes must match the one-writer table in both modes, whichever threads did the
        // writing.
        EXPECT_TRUE(sink.bytes == whole) << "the bytes differ";
        if (!anyThreadWrites) {
            // Without writeOnAnyThread, the set of writers must be exactly this test's own thread.
            EXPECT_EQ(sink.writers, std::set<std::thread::id>{std::this_thread::get_id()});
        }
    }
}

// A row writer that fails at row `failAt` of all it is given, as a writer may on a row it
// cannot write.
class FailingRows final : public RowSink {
  public:
    FailingRows(std::size_t failAt, std::shared_ptr<std::atomic<std::size_t>> seen)
        : failAt_(failAt), seen_(std::move(seen)) {}
    void Row(float, std::span<const float>) override {
        // The increment comes first, so the first row counts as 1; failAt 1 fails on the very
        // first row any writer sees.
        if (++*seen_ == failAt_) throw Error("rows: a row the writer cannot take");
    }

  private:
    std::size_t failAt_;
    std::shared_ptr<std::atomic<std::size_t>> seen_;
};

TEST(PipelinedFailure, AnErrorOfTheRowWriterReachesTheCallingThread) {
    const int threadsBefore = ThreadCount();
    for (const std::size_t failAt : {std::size_t{1}, std::size_t{50}, std::size_t{999}}) {
        auto seen = std::make_shared<std::atomic<std::size_t>>(0);
        const RowWriterMaker make = [&](OutputBuffer&) {
            return std::make_unique<FailingRows>(failAt, seen);
        };
        std::string bytes;
        StringSink sink(bytes);
        OutputBuffer out(sink);
        const float values[2] = {1.0f, 2.0f};
        try {
            (void)RunPipelinedPass(out, make, 2, PipelineShape{.threads = 2, .blockRows = 10},
                                   [&](RowSink& rows) {
                                       // 1000 rows, so failAt 999 fails near the very end of the
                                       // pass, after many blocks of ten.
                                       for (int i = 0; i < 1000; ++i) rows.Row(1.0f, values);
                                       return PassResult{};
                                   });
            ADD_FAILURE() << "no error at row " << failAt;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "rows: a row the writer cannot take");
        }
        EXPECT_EQ(ThreadCountAfterJoins(threadsBefore), threadsBefore);
    }
}

TEST(PipelinedFailure, AnErrorOfThePassEndsTheWorkers) {
    const int threadsBefore = ThreadCount();
    std::string bytes;
    StringSink sink(bytes);
    OutputBuffer out(sink);
    // Default settings are enough, since the rows come from the lambda below and not from a log.
    const ConversionSettings settings;
    const RowWriterMaker make = [&settings](OutputBuffer& b) {
        return std::make_unique<TableWriter>(b, settings);
    };
    const float values[3] = {1.0f, 2.0f, 3.0f};
    try {
        (void)RunPipelinedPass(out, make, 3, PipelineShape{.threads = 3, .blockRows = 16},
                               [&](RowSink& rows) -> PassResult {
                                   // 5000 rows in blocks of 16 hand many blocks to the workers
                                   // before the pass itself throws.
                                   for (int i = 0; i < 5000; ++i) rows.Row(1.0f, values);
                                   throw Error("frames: the depth stays at 1");
                               });
        ADD_FAILURE() << "the error was lost";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "frames: the depth stays at 1");
    }
    EXPECT_EQ(ThreadCountAfterJoins(threadsBefore), threadsBefore);
}

TEST(PipelinedFailure, ADepthThatStopsAdvancingFailsAsOnOneThread) {
    // From 2^24 - 5000 by 1 the depth reaches 2^24 and stays there, after thousands of rows.
    LogSpec spec = PipeLog(4, 6000);
    // Starts 5000 below 2^24 = 16777216; 6000 frames at interval 1 would run to 16778215, but the
    // float depth stops at 2^24 after 5000 steps.
    spec.startDepth = 16777216.0f - 5000.0f;
    spec.sampleInterval = 1.0f;
    spec.endDepth = 16777216.0f + 2000.0f;
    const std::vector<std::uint8_t> log = test::BuildLog(spec);
    RunRequest request = WholeLog(spec, "1");
    // The window's start and end are 2^24 - 5000 and 2^24 + 2000, the same as the log's own span.
    request.startText = "16772216";
    request.endText = "16779216";
    const Outcome single = Convert(log, request, 1);
    // The single-thread run must fail at the stuck depth; the pipelined run must then match it in
    // every field, including the progress reported before the failure.
    EXPECT_NE(single.error.find("stays at 16777216"), std::string::npos) << single.error;
    const int threadsBefore = ThreadCount();
    ExpectSameOutcome(Convert(log, request, 2), single);
    EXPECT_EQ(ThreadCountAfterJoins(threadsBefore), threadsBefore);
}

class PipelinedStop : public ::testing::Test {
  protected:
    // The stop request is reset after every test, so a stop raised in one test, even one ended
    // early by an assertion, is never seen by the next.
    void TearDown() override { RequestStop(0); }
};

TEST_F(PipelinedStop, AStopMidPassLeavesTheTargetAndNoThread) {
    test::TempDir dir;
    const LogSpec spec = PipeLog(8, 40000);
    test::WriteFile(dir.file("w.LOG"), test::BuildLog(spec));
    // An existing target with known content, so the test can show a stopped run leaves it as it
    // was.
    test::WriteFile(dir.file("w.txt"), {'o', 'l', 'd'});
    const int threadsBefore = ThreadCount();
    for (const unsigned threads : {1u, 2u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        OpenResult opened = OpenLogFile(dir.file("w.LOG"), UnitMode::Decimetre, '.');
        RunRequest request = WholeLog(spec, "0.125");
        request.outputPath = dir.file("w.txt");
        request.threads = threads;
        std::vector<int> seen;
        try {
            (void)RunConversion(request, opened.log, [&](int percent) {
                seen.push_back(percent);
                // The stop is requested at 60 and ThrowIfStopped throws inside the callback, so 60
                // must be the last percentage recorded.
                if (percent == 60) RequestStop(SIGINT);
                ThrowIfStopped();
            });
            ADD_FAILURE() << "the run was not stopped";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "interrupted; no table written");
        }
        // Reset before the next thread count; otherwise the second run would stop at its first
        // progress report.
        RequestStop(0);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), 60);
        // Exactly the two original files: no temporary output is left behind, and the old target
        // is not replaced.
        EXPECT_EQ(test::ListFolder(dir.path()), (std::vector<std::string>{"w.LOG", "w.txt"}));
        EXPECT_EQ(test::ReadFile(dir.file("w.txt")), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
        EXPECT_EQ(ThreadCountAfterJoins(threadsBefore), threadsBefore);
    }
}

TEST(PipelinedRunToFile, WritesTheFileOfOneThread) {
    test::TempDir dir;
    const LogSpec spec = PipeLog(8, 20000);
    test::WriteFile(dir.file("w.LOG"), test::BuildLog(spec));
    for (const unsigned threads : {1u, 2u}) {
        OpenResult opened = OpenLogFile(dir.file("w.LOG"), UnitMode::Decimetre, '.');
        RunRequest request = WholeLog(spec, "0.15");
        // A different target for each thread count, so the two files can be compared afterwards.
        request.outputPath = dir.file(threads == 1 ? "one.txt" : "two.txt");
        request.threads = threads;
        request.sync = false;
        (void)RunConversion(request, opened.log);
    }
    EXPECT_TRUE(test::ReadFile(dir.file("one.txt")) == test::ReadFile(dir.file("two.txt")));
}

}  // namespace
}  // namespace bw
