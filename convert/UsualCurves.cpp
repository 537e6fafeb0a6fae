#include "UsualCurves.h"

#include <array>
#include <string>

#include "TextCodec.h"

namespace bw {
namespace {

// The curves of common open-hole logging suites and the scales their plots customarily use:
// gamma ray on 0-150 API, resistivities on a four-decade logarithmic grid from 0.2 ohm.m,
// porosity and slowness reversed so that porous rock lies to the left on every track, and
// curves without an absolute zero (SP, temperature, tension) fitted to the data. The Chinese
// names are the two-character terms of domestic logging practice for the same measurements.
// Extend the table here; the plot finds a curve by either name.
constexpr std::array kUsualCurves{
    UsualCurve{"GR", "伽马", ScaleKind::Linear, 0.0, 150.0},
    UsualCurve{"SP", "自然", ScaleKind::Relative},
    UsualCurve{"SP", "电位", ScaleKind::Relative},
    UsualCurve{"CAL", "井径", ScaleKind::Linear, 6.0, 16.0},
    UsualCurve{"CALI", "", ScaleKind::Linear, 6.0, 16.0},
    UsualCurve{"AC", "声波", ScaleKind::Linear, 140.0, 40.0},
    UsualCurve{"DT", "", ScaleKind::Linear, 140.0, 40.0},
    UsualCurve{"DEN", "密度", ScaleKind::Linear, 1.95, 2.95},
    UsualCurve{"RHOB", "", ScaleKind::Linear, 1.95, 2.95},
    UsualCurve{"CNL", "中子", ScaleKind::Linear, 45.0, -15.0},
    UsualCurve{"NPHI", "", ScaleKind::Linear, 45.0, -15.0},
    UsualCurve{"PE", "光电", ScaleKind::Linear, 0.0, 10.0},
    UsualCurve{"RT", "电阻", ScaleKind::Logarithmic, 0.2, 2000.0},
    UsualCurve{"LLD", "深侧", ScaleKind::Logarithmic, 0.2, 2000.0},
    UsualCurve{"LLS", "浅侧", ScaleKind::Logarithmic, 0.2, 2000.0},
    UsualCurve{"MSFL", "微球", ScaleKind::Logarithmic, 0.2, 2000.0},
    UsualCurve{"ILD", "深感", ScaleKind::Logarithmic, 0.2, 2000.0},
    UsualCurve{"ILM", "中感", ScaleKind::Logarithmic, 0.2, 2000.0},
    UsualCurve{"LL8", "八侧", ScaleKind::Logarithmic, 0.2, 2000.0},
    UsualCurve{"RXO", "冲洗", ScaleKind::Logarithmic, 0.2, 2000.0},
    UsualCurve{"RD", "", ScaleKind::Logarithmic, 0.2, 2000.0},
    UsualCurve{"RS", "", ScaleKind::Logarithmic, 0.2, 2000.0},
    UsualCurve{"K", "钾", ScaleKind::Linear, 0.0, 5.0},
    UsualCurve{"TH", "钍", ScaleKind::Linear, 0.0, 20.0},
    UsualCurve{"U", "铀", ScaleKind::Linear, 0.0, 10.0},
    UsualCurve{"DEV", "井斜", ScaleKind::Linear, 0.0, 90.0},
    UsualCurve{"AZIM", "方位", ScaleKind::Linear, 0.0, 360.0},
    UsualCurve{"TEMP", "温度", ScaleKind::Relative},
    UsualCurve{"TENS", "张力", ScaleKind::Relative},
};

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::span<const UsualCurve> UsualCurves() {
    return kUsualCurves;
}

const UsualCurve* FindUsualCurve(std::string_view rawName) {
    if (rawName.empty()) return nullptr;
    const std::string shown = DecodeForDisplay(rawName);
    for (const UsualCurve& curve : kUsualCurves) {
        if (SameIgnoringAsciiCase(shown, curve.mnemonic)) return &curve;
    }
    for (const UsualCurve& curve : kUsualCurves) {
        if (!curve.name.empty() && shown == curve.name) return &curve;
    }
    return nullptr;
}

}  // namespace bw
