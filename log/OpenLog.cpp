/*
 * Opens a log from a file, a stream or a memory buffer and turns its header into what the window
 * shows. The three entry points wrap their source in a LogReader and pass it to Finish, which
 * reads and checks the header, gives the reader its frame size, and builds the view. The reader
 * comes back positioned at the first frame. MakeOpenView reproduces the radio-button handlers: a
 * decimetre switch first, then a forced metric switch for intervals finer than 1.0.
 */
#include "OpenLog.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>

#include "DisplayText.h"
#include "Error.h"

namespace bw {
namespace {

// Error messages always print numbers with a '.' separator, whatever separator the window uses.
std::string NumberForMessage(float v) {
    return DisplayText(v, '.');
}

// The header is read through the reader before the reader is moved into the result, so the
// returned reader sits at the first frame. If ReadLogHeader throws, the reader and its source are
// destroyed as the exception leaves.
OpenResult Finish(const std::string& path, std::unique_ptr<LogReader> reader,
                  std::optional<FileId> id, UnitMode modeBefore, char decimalSeparator) {
    OpenResult result;
    result.log.path = path;
    result.log.header = ReadLogHeader(*reader, path);
    result.log.reader = std::move(reader);
    result.log.fileId = id;
    result.view = MakeOpenView(result.log.header, modeBefore, decimalSeparator);
    return result;
}

}  // namespace

// Only a checked button yields text. Unchecked returns nullopt, and callers then leave Edit5 as it
// was.
std::optional<std::string> MetricSelectedEdit5(bool radioButton1Checked) {
    if (radioButton1Checked) return std::string("0.125");
    return std::nullopt;
}

// The comparison is exact: 1.0f gives "1.0", while 0.9999f or 2.0f give nullopt.
std::optional<std::string> DecimetreSelectedEdit5(float sampleInterval) {
    if (sampleInterval == 1.0f) return std::string("1.0");
    return std::nullopt;
}

void ValidateLogHeader(const LogHeader& header, const std::string& path) {
    const std::string where = QuotePath(path) + ": header: ";
    if (header.CurveCount > kFrameCapacity) {
        throw Error(where + "curve count is " + std::to_string(header.CurveCount) +
                    ", need at most " + std::to_string(kFrameCapacity));
    }
    // A non-positive interval would never advance the depth past the end of the log.
    if (!std::isfinite(header.SampleInterval) || !(header.SampleInterval > 0.0f)) {
        // NaN and infinity fail the isfinite test. Zero and negatives fail the second test, so an
        // interval of 0 is reported as "sample interval is 0".
        throw Error(where + "sample interval is " + NumberForMessage(header.SampleInterval) +
                    ", need a positive number");
    }
    // Each depth only has to be finite. No order between start and end is checked here.
    if (!std::isfinite(header.StartDepth)) {
        throw Error(where + "start depth is " + NumberForMessage(header.StartDepth) +
                    ", need a finite number");
    }
    if (!std::isfinite(header.EndDepth)) {
        throw Error(where + "end depth is " + NumberForMessage(header.EndDepth) +
                    ", need a finite number");
    }
}

LogHeader ReadLogHeader(LogReader& reader, const std::string& path) {
    std::uint8_t bytes[kHeaderSize];
    const std::size_t got = reader.ReadHeaderBytes(bytes);
    // A short file is reported with the count that arrived, e.g. "file has 100 bytes, need"
    // followed by kHeaderSize.
    if (got < kHeaderSize) {
        throw Error(QuotePath(path) + ": header: file has " + std::to_string(got) +
                    " bytes, need " + std::to_string(kHeaderSize));
    }
    LogHeader header = DecodeLogHeader(std::span<const std::uint8_t, kHeaderSize>(bytes));
    ValidateLogHeader(header, path);
    // The frame size comes from ListedCurveCount and is set only after validation, once per
    // reader, as SetCurveCount requires.
    reader.SetCurveCount(ListedCurveCount(header));
    return header;
}

OpenView MakeOpenView(const LogHeader& header, UnitMode modeBefore, char decimalSeparator) {
    OpenView view;
    const std::string start = DisplayText(header.StartDepth, decimalSeparator);
    const std::string end = DisplayText(header.EndDepth, decimalSeparator);
    const std::string interval = DisplayText(header.SampleInterval, decimalSeparator);
    view.Label2 = "起始深度：" + start;
    view.Label3 = "结束深度：" + end;
    view.Label9 = "采样间隔：" + interval;
    view.Edit3 = start;
    view.Edit4 = end;
    view.Edit5 = interval;

    // Decimetre mode is selected first; its handler runs only if that is a change of mode.
    view.mode = UnitMode::Decimetre;
    // Example: the previous mode was Metric and the interval is 1.0, so Edit5 becomes "1.0". If
    // the previous mode was Decimetre, the handler is skipped and Edit5 keeps the interval text.
    if (modeBefore == UnitMode::Metric) {
        if (auto text = DecimetreSelectedEdit5(header.SampleInterval)) view.Edit5 = *text;
    }
    // A finer interval than 1.0 can only be metric; switching to it always runs its handler.
    if (!(header.SampleInterval >= 1.0f)) {
        // Example: an interval of 0.5 disables the decimetre button, selects Metric and sets Edit5
        // to "0.125". With an interval of 2.0 the mode stays Decimetre.
        view.radioButton2Enabled = false;
        view.mode = UnitMode::Metric;
        if (auto text = MetricSelectedEdit5(true)) view.Edit5 = *text;
    }
    view.curveNames = CurveNames(header);
    return view;
}

OpenResult OpenLogFile(const std::string& path, UnitMode modeBefore, char decimalSeparator) {
    auto source = std::make_unique<FileSource>(path);
    // The identity is taken before the source is moved into the reader.
    const FileId id = source->Id();
    return Finish(path, std::make_unique<LogReader>(std::move(source)), id, modeBefore,
                  decimalSeparator);
}

OpenResult OpenLogStream(const std::string& name, int fd, UnitMode modeBefore,
                         char decimalSeparator) {
    std::optional<FileId> id;
    struct stat st {};
    // fstat sorts what lies behind fd. A folder is refused. A regular file keeps its device and
    // inode. A pipe or terminal gets no identity.
    if (::fstat(fd, &st) != 0) {
        throw Error(QuotePath(name) + ": cannot open: " + SystemReason(errno));
    }
    if (S_ISDIR(st.st_mode)) throw Error(QuotePath(name) + ": cannot open: it is a folder");
    if (S_ISREG(st.st_mode)) {
        id = FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    }
    // StreamSource does not own fd, so the caller keeps it open for the reader's lifetime and
    // closes it.
    auto reader = std::make_unique<LogReader>(std::make_unique<StreamSource>(fd, name));
    return Finish(name, std::move(reader), id, modeBefore, decimalSeparator);
}

OpenResult OpenLogBytes(const std::string& name, std::vector<std::uint8_t> bytes,
                        UnitMode modeBefore, char decimalSeparator) {
    // Memory has no identity on disk, so fileId stays empty.
    auto reader = std::make_unique<LogReader>(std::make_unique<MemorySource>(std::move(bytes)));
    return Finish(name, std::move(reader), std::nullopt, modeBefore, decimalSeparator);
}

}  // namespace bw
