#include "CurveTerms.h"

#include <array>

namespace bw {
namespace {

// The short curve names of Chinese logging practice, as the acquisition systems of Chinese
// logging crews print them in 4-byte name slots, beside the mnemonics that the usual LAS and
// Western log vocabularies (API RP 33 curve names, service-company mnemonic lists) give the
// same measurement. Where the Chinese name is a family (电阻, resistivity), the mnemonic is that
// of its usual deep reading. 自然 and 电位 are the two halves of 自然电位 (spontaneous potential),
// and logs name the curve by either.
constexpr std::array kTerms = {
    CurveTerm{"伽马", "GR"},    // natural gamma ray
    CurveTerm{"自然", "SP"},    // spontaneous potential
    CurveTerm{"电位", "SP"},    // spontaneous potential
    CurveTerm{"井径", "CAL"},   // caliper
    CurveTerm{"声波", "AC"},    // acoustic (sonic) travel time
    CurveTerm{"密度", "DEN"},   // bulk density
    CurveTerm{"中子", "CNL"},   // compensated neutron
    CurveTerm{"电阻", "RT"},    // true resistivity
    CurveTerm{"深侧", "LLD"},   // deep laterolog
    CurveTerm{"浅侧", "LLS"},   // shallow laterolog
    CurveTerm{"微球", "MSFL"},  // micro-spherically focused log
    CurveTerm{"深感", "ILD"},   // deep induction
    CurveTerm{"中感", "ILM"},   // medium induction
    CurveTerm{"八侧", "LL8"},   // laterolog 8
    CurveTerm{"冲洗", "RXO"},   // flushed-zone resistivity
    CurveTerm{"光电", "PE"},    // photoelectric factor
    CurveTerm{"井斜", "DEV"},   // borehole deviation
    CurveTerm{"方位", "AZIM"},  // borehole azimuth
    CurveTerm{"温度", "TEMP"},  // temperature
    CurveTerm{"张力", "TENS"},  // cable tension
    CurveTerm{"钾", "K"},       // spectral gamma: potassium
    CurveTerm{"钍", "TH"},      // spectral gamma: thorium
    CurveTerm{"铀", "U"},       // spectral gamma: uranium
    CurveTerm{"深度", "DEPT"},  // depth
};

}  // namespace

std::span<const CurveTerm> CurveTerms() {
    return kTerms;
}

const CurveTerm* FindCurveTerm(std::string_view name) {
    for (const CurveTerm& term : kTerms) {
        if (term.name == name) return &term;
    }
    return nullptr;
}

}  // namespace bw
