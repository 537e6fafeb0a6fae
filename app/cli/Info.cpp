#include "Info.h"

#include <cmath>

#include "DisplayText.h"
#include "Error.h"
#include "ExactGrid.h"
#include "Json.h"
#include "LasNames.h"
#include "LogHeader.h"
#include "TerminalText.h"
#include "TextCodec.h"

namespace bw::cli {
namespace {

std::string Hex(std::string_view bytes) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

// The number of frames the header's depths call for, rounded to the nearest whole frame so that
// the float steps of a long log do not make one frame more or less; 0 when they call for none.
std::uint64_t FramesCalledFor(const LogHeader& h) {
    const long double span = static_cast<long double>(h.EndDepth) - h.StartDepth;
    if (!(span >= 0.0L) || !(h.SampleInterval > 0.0f)) return 0;
    const long double frames = std::floor(span / h.SampleInterval + 0.5L) + 1.0L;
    if (!(frames < 1.0e18L)) return 0;
    return static_cast<std::uint64_t>(frames);
}

std::vector<std::string> Problems(const LogHeader& h, std::uint64_t fileSize,
                                  std::uint64_t frames) {
    std::vector<std::string> problems;
    const std::uint64_t frameBytes = FrameBytes(h);
    if (fileSize < kHeaderSize) return problems;  // Open refuses such a file
    const std::uint64_t rest = frameBytes == 0 ? 0 : (fileSize - kHeaderSize) % frameBytes;
    if (rest != 0) {
        problems.push_back("frames: the file ends inside a frame: its last " +
                           std::to_string(rest) + " bytes are less than a frame of " +
                           std::to_string(frameBytes) + " bytes and are not read");
    }
    const std::uint64_t wanted = FramesCalledFor(h);
    if (frames < wanted) {
        problems.push_back("frames: the header's depths " + DisplayText(h.StartDepth, '.') +
                           " to " + DisplayText(h.EndDepth, '.') + " by " +
                           DisplayText(h.SampleInterval, '.') + " call for " +
                           std::to_string(wanted) + " frames; the file has " +
                           std::to_string(frames));
    }
    return problems;
}

}  // namespace

LogInfo CollectLogInfo(const OpenResult& opened, std::optional<std::uint64_t> fileSize,
                       std::optional<std::uint64_t> rows, const MnemonicMap* user) {
    const LogHeader& h = opened.log.header;
    const OpenView& v = opened.view;
    LogInfo info;
    auto text = [&](const char* key, std::string value) {
        info.fields.push_back({key, std::move(value), false});
    };
    auto number = [&](const char* key, std::string value) {
        info.fields.push_back({key, std::move(value), true});
    };
    // A path is the system's bytes, UTF-8 on this platform, unlike the header's GB18030 texts;
    // the printers escape what is not valid UTF-8 and every control character.
    text("path", opened.log.path);
    text("text-a", DecodeForDisplay(h.TextA));
    text("text-b", DecodeForDisplay(h.TextB));
    number("start-depth", DisplayText(h.StartDepth, '.'));
    number("end-depth", DisplayText(h.EndDepth, '.'));
    number("sample-interval", DisplayText(h.SampleInterval, '.'));
    number("curve-count", std::to_string(h.CurveCount));
    if (fileSize) {
        number("file-size", std::to_string(*fileSize));
        const std::uint64_t frameBytes = FrameBytes(h);
        const std::uint64_t body = *fileSize > kHeaderSize ? *fileSize - kHeaderSize : 0;
        const std::uint64_t frames = frameBytes == 0 ? 0 : body / frameBytes;
        number("frames", std::to_string(frames));
        info.problems = Problems(h, *fileSize, frames);
    }
    text("default-mode", v.mode == UnitMode::Metric ? "metric" : "decimetre");
    number("default-start", v.Edit3);
    number("default-end", v.Edit4);
    number("default-step", v.Edit5);
    if (rows) number("rows", std::to_string(*rows));
    // A default table step that does not divide the interval interpolates every row; the user
    // may want the frames as they are.
    try {
        const Decimal step = ParseDecimal(v.Edit5);
        // Open selects metric mode only below 1, where depths are not scaled.
        if (!StepDivides(step, ShortestDecimal(h.SampleInterval))) {
            text("note", "the default step " + v.Edit5 + " does not divide the sample interval " +
                             ShortestText(h.SampleInterval) +
                             ", so the table's values are interpolated between frames; --format "
                             "las or csv writes every frame as it is");
        }
    } catch (const Error&) {
        // A step or interval too long to compare exactly: nothing to flag.
    }
    const std::vector<std::string> mnemonics = AllMnemonics(v.curveNames, user);
    for (std::size_t i = 0; i < v.curveNames.size(); ++i) {
        info.curves.push_back({static_cast<int>(i), DecodeForDisplay(v.curveNames[i]),
                               Hex(v.curveNames[i]), mnemonics[i]});
    }
    return info;
}

std::string DescribeLog(const OpenResult& opened, std::optional<std::uint64_t> fileSize,
                        std::optional<std::uint64_t> rows, const MnemonicMap* user) {
    const LogInfo info = CollectLogInfo(opened, fileSize, rows, user);
    std::string out;
    // Every value is made safe for a terminal, so that a control character in a path, a title
    // or a name cannot break the lines or steer the terminal.
    for (const InfoField& f : info.fields) out += f.key + ": " + TerminalSafe(f.value) + '\n';
    for (const InfoCurve& c : info.curves) {
        out += "curve " + std::to_string(c.index) + ": " + TerminalSafe(c.name) + " (" +
               TerminalSafe(c.mnemonic) + ")\n";
    }
    for (const std::string& p : info.problems) out += "problem: " + TerminalSafe(p) + '\n';
    return out;
}

std::string DescribeLogJson(const OpenResult& opened, std::optional<std::uint64_t> fileSize,
                            std::optional<std::uint64_t> rows, const MnemonicMap* user) {
    const LogInfo info = CollectLogInfo(opened, fileSize, rows, user);
    JsonObject object;
    for (const InfoField& f : info.fields) {
        if (f.number) {
            object.Number(f.key, f.value);
        } else {
            object.String(f.key, f.value);
        }
    }
    std::vector<std::string> curves;
    for (const InfoCurve& c : info.curves) {
        curves.push_back(JsonObject()
                             .Integer("index", c.index)
                             .String("name", c.name)
                             .String("raw", c.raw)
                             .String("mnemonic", c.mnemonic)
                             .Text());
    }
    object.Raw("curves", JsonArray(curves));
    std::vector<std::string> problems;
    for (const std::string& p : info.problems) problems.push_back(JsonString(p));
    object.Raw("problems", JsonArray(problems));
    return object.Text() + '\n';
}

}  // namespace bw::cli
