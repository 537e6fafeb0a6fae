#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LogHeader.h"
#include "LogReader.h"

namespace bw {

/// The unit mode of a run: metric (RadioButton1) or decimetre (RadioButton2).
enum class UnitMode { Metric, Decimetre };

/// A log that Open has read the header of, positioned at its first frame.
struct OpenedLog {
    std::string path;
    LogHeader header;
    std::unique_ptr<LogReader> reader;  ///< null once a run has closed the log
    std::optional<FileId> fileId;       ///< set for logs opened from disk

    /// True while frames can still be read from it.
    bool IsOpen() const { return reader != nullptr; }
    /// Closes the log; the header stays.
    void Close() { reader.reset(); }
};

/// What the window shows after Open: the labels, the proposed settings, the unit mode and the
/// curve list.
struct OpenView {
    std::string Label2;  ///< "起始深度：" and the start depth
    std::string Label3;  ///< "结束深度：" and the end depth
    std::string Label9;  ///< "采样间隔：" and the interval
    std::string Edit3;   ///< proposed window start
    std::string Edit4;   ///< proposed window end
    std::string Edit5;   ///< proposed output interval
    UnitMode mode = UnitMode::Decimetre;
    bool radioButton2Enabled = true;
    std::vector<std::string> curveNames;  ///< raw bytes, slot order

    bool operator==(const OpenView&) const = default;
};

/// The result of a successful Open.
struct OpenResult {
    OpenedLog log;
    OpenView view;
};

/// Rule of RadioButton1Click: the text Edit5 gets when metric mode becomes selected, if any.
std::optional<std::string> MetricSelectedEdit5(bool radioButton1Checked);

/// Rule of RadioButton2Click: "1.0" when the log in memory has an interval of exactly 1.0.
std::optional<std::string> DecimetreSelectedEdit5(float sampleInterval);

/// Checks the header against the limits the conversion needs; throws bw::Error naming `path`.
void ValidateLogHeader(const LogHeader& header, const std::string& path);

/// Decodes and validates the header from a reader at offset 0 and leaves it at the first frame.
LogHeader ReadLogHeader(LogReader& reader, const std::string& path);

/// Works out what the window shows for `header` when `modeBefore` was selected before Open.
OpenView MakeOpenView(const LogHeader& header, UnitMode modeBefore, char decimalSeparator);

/// Opens the log at `path`, reads and checks its header. Throws bw::Error with a clear reason.
OpenResult OpenLogFile(const std::string& path, UnitMode modeBefore, char decimalSeparator);

/// The same as OpenLogFile for a log read once from the stream `fd` (standard input); `name`
/// stands in for the path in messages. A regular file behind `fd` keeps its identity, so that
/// the table cannot overwrite it.
OpenResult OpenLogStream(const std::string& name, int fd, UnitMode modeBefore,
                         char decimalSeparator);

/// The same as OpenLogFile for a log held in memory; `name` stands in for the path in messages.
OpenResult OpenLogBytes(const std::string& name, std::vector<std::uint8_t> bytes,
                        UnitMode modeBefore, char decimalSeparator);

}  // namespace bw
