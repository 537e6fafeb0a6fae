#include "FileSettings.h"

#include <algorithm>
#include <memory>

#include "CurveSelection.h"
#include "Error.h"
#include "FloatEnvironment.h"
#include "MnemonicFile.h"
#include "NumberFormat.h"

namespace bw::cli {

FieldTexts ResolveFieldTexts(const CliOptions& options, const OpenView& view,
                             float sampleInterval) {
    FieldTexts f{view.Edit3, view.Edit4, view.Edit5, view.mode};
    // Choosing the other radio button runs its click handler, which may propose a new interval;
    // choosing the one already selected runs nothing.
    if (options.mode && *options.mode != view.mode) {
        f.mode = *options.mode;
        const auto proposal = f.mode == UnitMode::Metric ? MetricSelectedEdit5(true)
                                                         : DecimetreSelectedEdit5(sampleInterval);
        if (proposal) f.edit5 = *proposal;
    }
    if (options.start) f.edit3 = *options.start;
    if (options.end) f.edit4 = *options.end;
    if (options.step) f.edit5 = *options.step;
    return f;
}

RunRequest MakeRunRequest(const CliOptions& options, const FieldTexts& fields,
                          const std::vector<bool>& selected, const std::string& outputPath) {
    RunRequest r;
    r.outputPath = outputPath;
    r.startText = fields.edit3;
    r.endText = fields.edit4;
    r.stepText = fields.edit5;
    r.mode = fields.mode;
    r.tabMode = options.tab;
    r.conciseMode = options.concise;
    r.selected = selected;
    // At most 64 curves can be marked, so the count always fits.
    r.selectedCount =
        options.count
            ? *options.count
            : static_cast<std::int16_t>(std::count(selected.begin(), selected.end(), true));
    r.decimalSeparator = '.';
    r.format = options.format;
    r.csvByteOrderMark = options.byteOrderMark;
    r.warningsFail = options.strict;
    r.csvMnemonics = options.csvMnemonics;
    r.lasEncoding = options.lasEncoding;
    r.mnemonics = options.mnemonics;
    // An export's grid is the log's own wherever the command line chose nothing.
    r.startChosen = options.start.has_value();
    r.endChosen = options.end.has_value();
    r.stepChosen = options.step.has_value();
    r.valueDecimals = options.decimals.value_or(kShortestDecimals);
    r.csvSafe = options.csvSafe;
    r.sync = !options.noSync;
    return r;
}

std::optional<std::string> LoadMnemonics(CliOptions& options) {
    if (!options.mnemonicsFile) return std::nullopt;
    try {
        options.mnemonics =
            std::make_shared<const MnemonicMap>(ReadMnemonicFile(*options.mnemonicsFile));
    } catch (const Error& e) {
        return std::string("--mnemonics: ") + e.what();
    }
    return std::nullopt;
}

RunRequest RequestForFile(const CliOptions& options, const OpenResult& opened,
                          const std::string& input, const std::string& outputPath) {
    const auto selected =
        SelectCurves(opened.view.curveNames, CurveChoice{options.curveNames, options.curveIndexes},
                     input, options.mnemonics.get());
    const FieldTexts fields =
        ResolveFieldTexts(options, opened.view, opened.log.header.SampleInterval);
    return MakeRunRequest(options, fields, selected, outputPath);
}

std::optional<std::uint64_t> CountRows(OpenResult& opened, const CliOptions& options) {
    struct Counter final : RowSink {
        void Row(float, std::span<const float>) override {}
    };
    try {
        const FieldTexts fields =
            ResolveFieldTexts(options, opened.view, opened.log.header.SampleInterval);
        const std::vector<bool> all(opened.view.curveNames.size(), true);
        const RunRequest request = MakeRunRequest(options, fields, all, "");
        const FloatEnvironment env;
        const ConversionSettings settings = SettingsForRun(request, opened.log);
        Counter counter;
        if (options.format == OutputFormat::Table) {
            return ResampleFrames(settings, opened.log, counter).rows;
        }
        // The exports lie on their exact grid.
        const ExactGrid grid = ExportGridForRun(request, settings, opened.log);
        return ResampleOnGrid(grid, SelectedIndexes(settings, all.size()), opened.log, counter)
            .rows;
    } catch (const Error&) {
        return std::nullopt;
    }
}

}  // namespace bw::cli
