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
    UsualCurve{"伽马", "GR", ScaleKind::Linear, 0.0, 150.0},
    UsualCurve{"自然", "SP", ScaleKind::Relative},
    UsualCurve{"电位", "SP", ScaleKind::Relative},
    UsualCurve{"井径", "CAL", ScaleKind::Linear, 6.0, 16.0},
    UsualCurve{"", "CALI", ScaleKind::Linear, 6.0, 16.0},
    UsualCurve{"声波", "AC", ScaleKind::Linear, 140.0, 40.0},
    UsualCurve{"", "DT", ScaleKind::Linear, 140.0, 40.0},
    UsualCurve{"密度", "DEN", ScaleKind::Linear, 1.95, 2.95},
    UsualCurve{"", "RHOB", ScaleKind::Linear, 1.95, 2.95},
    UsualCurve{"中子", "CNL", ScaleKind::Linear, 45.0, -15.0},
    UsualCurve{"", "NPHI", ScaleKind::Linear, 45.0, -15.0},
    UsualCurve{"光电", "PE", ScaleKind::Linear, 0.0, 10.0},
    UsualCurve{"电阻", "RT", ScaleKind::Logarithmic, 0.2, 2000.0},
    UsualCurve{"深侧", "LLD", ScaleKind::Logarithmic, 0.2, 2000.0},
    UsualCurve{"浅侧", "LLS", ScaleKind::Logarithmic, 0.2, 2000.0},
    UsualCurve{"微球", "MSFL", ScaleKind::Logarithmic, 0.2, 2000.0},
    UsualCurve{"深感", "ILD", ScaleKind::Logarithmic, 0.2, 2000.0},
    UsualCurve{"中感", "ILM", ScaleKind::Logarithmic, 0.2, 2000.0},
    UsualCurve{"八侧", "LL8", ScaleKind::Logarithmic, 0.2, 2000.0},
    UsualCurve{"冲洗", "RXO", ScaleKind::Logarithmic, 0.2, 2000.0},
    UsualCurve{"", "RD", ScaleKind::Logarithmic, 0.2, 2000.0},
    UsualCurve{"", "RS", ScaleKind::Logarithmic, 0.2, 2000.0},
    UsualCurve{"钾", "K", ScaleKind::Linear, 0.0, 5.0},
    UsualCurve{"钍", "TH", ScaleKind::Linear, 0.0, 20.0},
    UsualCurve{"铀", "U", ScaleKind::Linear, 0.0, 10.0},
    UsualCurve{"井斜", "DEV", ScaleKind::Linear, 0.0, 90.0},
    UsualCurve{"方位", "AZIM", ScaleKind::Linear, 0.0, 360.0},
    UsualCurve{"温度", "TEMP", ScaleKind::Relative},
    UsualCurve{"张力", "TENS", ScaleKind::Relative},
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
