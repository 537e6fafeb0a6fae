#include "CurveTerms.h"

#include <array>
#include <string>

#include "TextCodec.h"

namespace bw {
namespace {

constexpr CurveScale Linear(double left, double right) {
    return {ScaleKind::Linear, left, right};
}
// Resistivities share a four-decade logarithmic grid from 0.2 ohm.m.
constexpr CurveScale kResistivity{ScaleKind::Logarithmic, 0.2, 2000.0};
constexpr CurveScale kRelative{ScaleKind::Relative};

// The short curve names of Chinese logging practice, as the acquisition systems of Chinese
// logging crews print them in 4-byte name slots, beside the mnemonics that the usual LAS and
// Western log vocabularies (API RP 33 curve names, service-company mnemonic lists) give the
// same measurement. Where the Chinese name is a family (电阻, resistivity), the mnemonic is that
// of its usual deep reading. 自然 and 电位 are the two halves of 自然电位 (spontaneous potential),
// and logs name the curve by either.
// The scales are those plots of open-hole logging suites customarily use: gamma ray on 0-150
// API, resistivities logarithmic, porosity and slowness reversed so that porous rock lies to the
// left on every track, and curves without an absolute zero (SP, temperature, tension) fitted to
// the data. Rows without a name are the Western mnemonics of the same measurements, for plots.
constexpr std::array kTerms = {
    CurveTerm{"伽马", "GR", Linear(0.0, 150.0)},    // natural gamma ray
    CurveTerm{"自然", "SP", kRelative},             // spontaneous potential
    CurveTerm{"电位", "SP", kRelative},             // spontaneous potential
    CurveTerm{"井径", "CAL", Linear(6.0, 16.0)},    // caliper
    CurveTerm{"", "CALI", Linear(6.0, 16.0)},       // caliper
    CurveTerm{"声波", "AC", Linear(140.0, 40.0)},   // acoustic (sonic) travel time
    CurveTerm{"", "DT", Linear(140.0, 40.0)},       // acoustic (sonic) travel time
    CurveTerm{"密度", "DEN", Linear(1.95, 2.95)},   // bulk density
    CurveTerm{"", "RHOB", Linear(1.95, 2.95)},      // bulk density
    CurveTerm{"中子", "CNL", Linear(45.0, -15.0)},  // compensated neutron
    CurveTerm{"", "NPHI", Linear(45.0, -15.0)},     // neutron porosity
    CurveTerm{"电阻", "RT", kResistivity},          // true resistivity
    CurveTerm{"深侧", "LLD", kResistivity},         // deep laterolog
    CurveTerm{"浅侧", "LLS", kResistivity},         // shallow laterolog
    CurveTerm{"微球", "MSFL", kResistivity},        // micro-spherically focused log
    CurveTerm{"深感", "ILD", kResistivity},         // deep induction
    CurveTerm{"中感", "ILM", kResistivity},         // medium induction
    CurveTerm{"八侧", "LL8", kResistivity},         // laterolog 8
    CurveTerm{"冲洗", "RXO", kResistivity},         // flushed-zone resistivity
    CurveTerm{"", "RD", kResistivity},              // deep resistivity
    CurveTerm{"", "RS", kResistivity},              // shallow resistivity
    CurveTerm{"光电", "PE", Linear(0.0, 10.0)},     // photoelectric factor
    CurveTerm{"井斜", "DEV", Linear(0.0, 90.0)},    // borehole deviation
    CurveTerm{"方位", "AZIM", Linear(0.0, 360.0)},  // borehole azimuth
    CurveTerm{"温度", "TEMP", kRelative},           // temperature
    CurveTerm{"张力", "TENS", kRelative},           // cable tension
    CurveTerm{"钾", "K", Linear(0.0, 5.0)},         // spectral gamma: potassium
    CurveTerm{"钍", "TH", Linear(0.0, 20.0)},       // spectral gamma: thorium
    CurveTerm{"铀", "U", Linear(0.0, 10.0)},        // spectral gamma: uranium
    CurveTerm{"深度", "DEPT", std::nullopt},        // depth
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

std::span<const CurveTerm> CurveTerms() {
    return kTerms;
}

const CurveTerm* FindCurveTerm(std::string_view name) {
    // Rows known only by their mnemonic have an empty name, which must not match them.
    if (name.empty()) return nullptr;
    for (const CurveTerm& term : kTerms) {
        if (term.name == name) return &term;
    }
    return nullptr;
}

const CurveTerm* FindUsualCurve(std::string_view rawName) {
    if (rawName.empty()) return nullptr;
    const std::string shown = DecodeForDisplay(rawName);
    for (const CurveTerm& term : kTerms) {
        if (term.scale && SameIgnoringAsciiCase(shown, term.mnemonic)) return &term;
    }
    if (const CurveTerm* term = FindCurveTerm(shown); term != nullptr && term->scale) return term;
    return nullptr;
}

}  // namespace bw
