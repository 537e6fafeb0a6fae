#include "FileSettings.h"

#include <algorithm>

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
    return r;
}

}  // namespace bw::cli
