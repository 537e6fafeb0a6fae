// make_demo_log: writes a synthetic well log for demonstrations, tests and benchmarks.

#include <getopt.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "DemoLog.h"
#include "DisplayText.h"
#include "Error.h"

namespace {

// Installed as borewise-demo-log, built as make_demo_log: messages use the name it was run by.
std::string gProgram = "make_demo_log";

// Follows "Usage: PROGRAM".
constexpr const char* kUsage =
    " [OPTIONS]\n"
    "Writes a synthetic well log: beds of shale, sand, limestone and coal seen by the curves\n"
    "GR, CALI, RT, DEN, AC, SP, then in GB2312 中子 (neutron), 井径 (caliper 2) and 电阻\n"
    "(shallow resistivity), then PE, RXO, 声波 (shear, GB2312) and C12 ... C63.\n"
    "The same options always give the same bytes.\n"
    "\n"
    "  -o, --output FILE     the log to write (default: demo.ZH)\n"
    "  -c, --curves N        number of curves, 1 to 64 (default: 8)\n"
    "  -s, --start DEPTH     first frame depth (default: 1000)\n"
    "  -i, --interval STEP   sample interval (default: 0.125)\n"
    "  -n, --frames N        number of frames (default: 2000)\n"
    "      --end DEPTH       last depth instead of --frames; frames stop at or before it\n"
    "      --size BYTES      file size instead of --frames, rounded down to whole frames\n"
    "      --seed N          seed of the synthetic well (default: 1)\n"
    "      --text-a TEXT     second title line (default: GB2312 text and RUN 1)\n"
    "      --text-b TEXT     first title line (default: BOREWISE DEMO WELL 1)\n"
    "  -h, --help            this text\n";

// Long-only options get codes from 256 upward, so getopt_long's return value can never be mistaken
// for a short option character: kEnd is 256 and kTextB is 260.
enum : int { kEnd = 256, kSize, kSeed, kTextA, kTextB };

// Accepts only when from_chars consumes the whole text without error. For example, "12x" stops at
// 'x' and fails, and an out-of-range value reports an error and fails too. Empty text is rejected
// before parsing. Ranges are not checked here.
template <typename T>
bool ParseNumber(std::string_view text, T& out) {
    if (text.empty()) return false;
    const char* last = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), last, out);
    return ec == std::errc() && ptr == last;
}

// Exit status 2 marks a command-line mistake, and main returns 1 only when writing the log fails.
int Usage(const std::string& message) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", gProgram.c_str(),
                 message.c_str(), gProgram.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Without a '/', rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept. For
    // example, "/usr/bin/borewise-demo-log" gives "borewise-demo-log".
    if (argc > 0 && argv[0][0] != '\0') {
        const std::string_view path = argv[0];
        gProgram = std::string(path.substr(path.rfind('/') + 1));
    }
    // getopt_long needs the all-null entry at the end. The error report after the switch also
    // walks this table up to that entry to name an option.
    const option longOptions[] = {{"output", required_argument, nullptr, 'o'},
                                  {"curves", required_argument, nullptr, 'c'},
                                  {"start", required_argument, nullptr, 's'},
                                  {"interval", required_argument, nullptr, 'i'},
                                  {"frames", required_argument, nullptr, 'n'},
                                  {"end", required_argument, nullptr, kEnd},
                                  {"size", required_argument, nullptr, kSize},
                                  {"seed", required_argument, nullptr, kSeed},
                                  {"text-a", required_argument, nullptr, kTextA},
                                  {"text-b", required_argument, nullptr, kTextB},
                                  {"help", no_argument, nullptr, 'h'},
                                  {nullptr, 0, nullptr, 0}};
    bw::demo::DemoLogSpec spec;
    std::string output = "demo.ZH";
    // opterr = 0 silences getopt's own messages. The leading ':' in the option string makes a
    // missing value return ':' rather than '?', so both cases reach Usage with their own message.
    opterr = 0;
    for (;;) {
        const int c = getopt_long(argc, argv, ":o:c:s:i:n:h", longOptions, nullptr);
        if (c == -1) break;
        // optarg is null for options without a value, such as -h or an unknown option.
        const std::string value = optarg ? optarg : "";
        // Used only in the ':' and unknown-option messages, to quote the option as it was typed.
        const std::string word = argv[optind - 1];
        bool ok = true;
        switch (c) {
            case 'o':
                output = value;
                break;
            case 'c':
                ok = ParseNumber(value, spec.curves);
                break;
            case 's':
                ok = ParseNumber(value, spec.startDepth);
                break;
            case 'i':
                ok = ParseNumber(value, spec.interval);
                break;
            case 'n':
                // emplace marks the option as given before parsing, and a repeated option
                // overwrites the earlier value. Which of frames, end and size ends up used is left
                // to WriteDemoLog, which throws bw::Error for a bad combination.
                ok = ParseNumber(value, spec.frames.emplace());
                break;
            case kEnd:
                ok = ParseNumber(value, spec.endDepth.emplace());
                break;
            case kSize:
                ok = ParseNumber(value, spec.sizeBytes.emplace());
                break;
            case kSeed:
                ok = ParseNumber(value, spec.seed);
                break;
            case kTextA:
                spec.textA = value;
                break;
            case kTextB:
                spec.textB = value;
                break;
            case 'h':
                // Help goes to stdout and exits with status 0, unlike the errors, which go to
                // stderr.
                std::printf("Usage: %s%s", gProgram.c_str(), kUsage);
                return 0;
            case ':':
                return Usage("option '" + word + "' needs a value");
            default:
                return Usage("unknown option '" + word + "'");
        }
        if (!ok) {
            std::string name;
            // Each code appears once in the table, so this finds the long name even when the short
            // form was typed. For example, "-c x" is reported as "--curves".
            for (const option* o = longOptions; o->name != nullptr; ++o) {
                if (o->val == c) name = std::string("--") + o->name;
            }
            return Usage("option '" + name + "': '" + value + "' is not a valid number");
        }
    }
    // GNU getopt_long moves non-options to the end, so any leftover argument, wherever it was
    // typed, is reported here.
    if (optind < argc) return Usage(std::string("unexpected argument '") + argv[optind] + "'");
    try {
        // The summary prints the resolved layout, not the request. For example, with --size the
        // frame count is rounded down, and the end depth is the last frame's actual depth.
        const auto layout = bw::demo::WriteDemoLog(spec, output);
        std::printf("%s: wrote %s: %d curves, %lld frames, %s to %s by %s\n", gProgram.c_str(),
                    bw::QuotePath(output).c_str(), spec.curves,
                    static_cast<long long>(layout.frames),
                    bw::DisplayText(layout.startDepth, '.').c_str(),
                    bw::DisplayText(layout.endDepth, '.').c_str(),
                    bw::DisplayText(spec.interval, '.').c_str());
    } catch (const bw::Error& e) {
        // Errors from checking or writing the log exit with status 1.
        std::fprintf(stderr, "%s: %s\n", gProgram.c_str(), e.what());
        return 1;
    }
    return 0;
}
