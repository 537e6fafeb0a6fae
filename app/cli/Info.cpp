#include "Info.h"

#include "DisplayText.h"
#include "LogHeader.h"
#include "TextCodec.h"

namespace bw::cli {

std::vector<LogFact> LogFacts(const OpenResult& opened, std::optional<std::uint64_t> fileSize) {
    const LogHeader& h = opened.log.header;
    const OpenView& v = opened.view;
    std::vector<LogFact> facts;
    auto fact = [&](std::string key, std::string value) {
        facts.push_back({std::move(key), std::move(value)});
    };
    // The path is shown decoded too, so that a control character in it cannot break the lines.
    fact("path", DecodeForDisplay(opened.log.path));
    fact("text-a", DecodeForDisplay(h.TextA));
    fact("text-b", DecodeForDisplay(h.TextB));
    fact("start-depth", DisplayText(h.StartDepth, '.'));
    fact("end-depth", DisplayText(h.EndDepth, '.'));
    fact("sample-interval", DisplayText(h.SampleInterval, '.'));
    fact("curve-count", std::to_string(h.CurveCount));
    if (fileSize) {
        fact("file-size", std::to_string(*fileSize));
        const std::uint64_t frameBytes = FrameBytes(h);
        const std::uint64_t body = *fileSize > kHeaderSize ? *fileSize - kHeaderSize : 0;
        fact("frames", std::to_string(frameBytes == 0 ? 0 : body / frameBytes));
    }
    fact("default-mode", v.mode == UnitMode::Metric ? "metric" : "decimetre");
    fact("default-start", v.Edit3);
    fact("default-end", v.Edit4);
    fact("default-step", v.Edit5);
    for (std::size_t i = 0; i < v.curveNames.size(); ++i) {
        fact("curve " + std::to_string(i), DecodeForDisplay(v.curveNames[i]));
    }
    return facts;
}

std::string DescribeLog(const OpenResult& opened, std::optional<std::uint64_t> fileSize) {
    std::string out;
    for (const auto& f : LogFacts(opened, fileSize)) out += f.key + ": " + f.value + '\n';
    return out;
}

}  // namespace bw::cli
