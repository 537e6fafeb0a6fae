#include "Info.h"

#include "CurveSelection.h"
#include "DisplayText.h"
#include "LogHeader.h"
#include "TerminalText.h"
#include "TextCodec.h"

namespace bw::cli {
namespace {

void Line(std::string& out, const char* key, const std::string& value) {
    out += key;
    out += ": ";
    out += TerminalSafe(value);
    out += '\n';
}

}  // namespace

std::string DescribeLog(const OpenResult& opened, std::optional<std::uint64_t> fileSize,
                        std::optional<std::uint64_t> rows) {
    const LogHeader& h = opened.log.header;
    const OpenView& v = opened.view;
    std::string out;
    // The path is shown decoded too, and every value made safe for a terminal, so that a control
    // character in it cannot break the lines.
    Line(out, "path", DecodeForDisplay(opened.log.path));
    Line(out, "text-a", DecodeForDisplay(h.TextA));
    Line(out, "text-b", DecodeForDisplay(h.TextB));
    Line(out, "start-depth", DisplayText(h.StartDepth, '.'));
    Line(out, "end-depth", DisplayText(h.EndDepth, '.'));
    Line(out, "sample-interval", DisplayText(h.SampleInterval, '.'));
    Line(out, "curve-count", std::to_string(h.CurveCount));
    if (fileSize) {
        Line(out, "file-size", std::to_string(*fileSize));
        const std::uint64_t frameBytes = FrameBytes(h);
        const std::uint64_t body = *fileSize > kHeaderSize ? *fileSize - kHeaderSize : 0;
        Line(out, "frames", std::to_string(frameBytes == 0 ? 0 : body / frameBytes));
    }
    Line(out, "default-mode", v.mode == UnitMode::Metric ? "metric" : "decimetre");
    Line(out, "default-start", v.Edit3);
    Line(out, "default-end", v.Edit4);
    Line(out, "default-step", v.Edit5);
    if (rows) Line(out, "rows", std::to_string(*rows));
    for (std::size_t i = 0; i < v.curveNames.size(); ++i) {
        out += "curve " + std::to_string(i) + ": " + ShownName(v.curveNames[i]) + '\n';
    }
    return out;
}

}  // namespace bw::cli
