// The command line and the output planning on arbitrary arguments. Parsing must never throw,
// must give the same outcome twice (getopt keeps global state), and must explain every refusal;
// a usage error printed for the terminal holds no control character. For a conversion, the plan
// names one table per INPUT, keeps the INPUTs in order and refuses every table that another
// INPUT also gets. The plan only looks at the file system (the paths are fuzzed), it writes
// nothing.
//
// Input layout: the arguments after the program name, each ended by a NUL byte.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Options.h"
#include "OutputPlan.h"
#include "TerminalText.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "FuzzCli: %s\n", what);
    std::abort();
}

void Check(bool ok, const char* what) {
    if (!ok) Fail(what);
}

// True when `text` holds something a terminal acts on: a C0 control, DEL, a byte outside valid
// UTF-8 (read alone, 0x9B is a CSI), a C1 control or a bidirectional control. Written apart
// from TerminalSafe, as the check of it.
bool HasControl(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            if (b < 0x20 || b == 0x7F) return true;
            ++i;
            continue;
        }
        const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        if (length == 0 || i + length > text.size()) return true;
        std::uint32_t cp = b & (0x7Fu >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0u) != 0x80u) return true;
            cp = (cp << 6) | (c & 0x3Fu);
        }
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return true;
        if (cp <= 0x9F || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
            (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069)) {
            return true;
        }
        i += length;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args{"borewise-convert"};
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty() && args.size() < 64) {
        const auto nul = rest.find('\0');
        args.emplace_back(rest.substr(0, nul));
        if (nul == std::string_view::npos) break;
        rest.remove_prefix(nul + 1);
    }

    using bw::cli::Action;
    const bw::cli::ParseOutcome first = bw::cli::ParseCommandLine(args);
    const bw::cli::ParseOutcome second = bw::cli::ParseCommandLine(args);
    Check(first.action == second.action && first.error == second.error &&
              first.options == second.options,
          "the same command line parsed otherwise the second time");
    if (first.action == Action::UsageError) {
        Check(!first.error.empty(), "a usage error without a reason");
        const std::string text = bw::cli::UsageErrorText(first.error);
        // Two lines, each ended by a line feed, and nothing in them a terminal would act on.
        const auto lf = text.find('\n');
        Check(lf != std::string::npos && text.back() == '\n', "usage error lines");
        Check(!HasControl(text.substr(0, lf)) &&
                  !HasControl(std::string_view(text).substr(lf + 1, text.size() - lf - 2)),
              "a control character reaches the terminal in a usage error");
        return 0;
    }
    const std::string safe = bw::TerminalSafe(args.back());
    Check(!HasControl(safe), "TerminalSafe let a control through");
    Check(bw::TerminalSafe(safe) == safe, "TerminalSafe changed its own output");
    if (first.action != Action::Convert) return 0;

    const bw::cli::CliOptions& o = first.options;
    Check(!o.inputs.empty(), "a conversion without INPUT");
    const std::vector<bw::cli::PlannedFile> plan =
        bw::cli::PlanOutputs(o.inputs, o.output, o.outputDir, bw::DefaultExtension(o.format));
    Check(plan.size() == o.inputs.size(), "not one planned table per INPUT");
    std::map<std::string, int> tables;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        Check(plan[i].input == o.inputs[i], "the plan reordered the INPUTs");
        Check(!plan[i].output.empty(), "a planned table without a name");
        if (o.output) Check(plan[i].output == *o.output, "-o was not the table");
        ++tables[plan[i].output];
    }
    // Tables named alike are one file: each of them must be refused.
    for (const auto& file : plan) {
        if (tables[file.output] > 1) Check(file.refusal.has_value(), "a shared table went through");
    }
    return 0;
}
