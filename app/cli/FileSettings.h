#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "OpenLog.h"
#include "Options.h"
#include "RunConversion.h"

namespace bw::cli {

/// The texts of Edit3, Edit4 and Edit5 and the unit mode for one log: what Open proposed
/// (`view`), then the mode the user forced (running that mode's handler as the window does when
/// the mode changes), then the texts the user typed.
struct FieldTexts {
    std::string edit3;
    std::string edit4;
    std::string edit5;
    UnitMode mode = UnitMode::Decimetre;
    bool operator==(const FieldTexts&) const = default;
};

/// Works out the field texts for a log with interval `sampleInterval` that Open showed as `view`.
FieldTexts ResolveFieldTexts(const CliOptions& options, const OpenView& view, float sampleInterval);

/// The request for one log: its field texts, the layout options, the check marks `selected`,
/// the count (--count, or the number of marks as Confirm counts them) and `outputPath`.
RunRequest MakeRunRequest(const CliOptions& options, const FieldTexts& fields,
                          const std::vector<bool>& selected, const std::string& outputPath);

/// Reads the file of --mnemonics, when given, into `options.mnemonics`: once for a whole run,
/// before any INPUT. Returns the usage error ("--mnemonics: ...") when the file cannot be read
/// or parsed, nothing otherwise.
std::optional<std::string> LoadMnemonics(CliOptions& options);

/// The request for converting the log `opened`, read from `input`, into `outputPath`: the curves
/// the options select (by name, index or mnemonic), the field texts and the layout, as for any
/// INPUT of the tool. Throws bw::Error, naming `input`, for a curve the log does not have.
RunRequest RequestForFile(const CliOptions& options, const OpenResult& opened,
                          const std::string& input, const std::string& outputPath);

/// The data rows a conversion of `opened` with `options` would write: the pass itself (on the
/// exports' grid for LAS and CSV), run without formatting a byte, since a file that ends early
/// ends it early too. Reads the log's frames. Nothing when the settings would be refused.
std::optional<std::uint64_t> CountRows(OpenResult& opened, const CliOptions& options);

}  // namespace bw::cli
