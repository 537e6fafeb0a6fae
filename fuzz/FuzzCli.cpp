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

bool HasControl(std::string_view text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || u == 0x9B) return true;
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
