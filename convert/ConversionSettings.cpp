#include "ConversionSettings.h"

#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <string>

#include "Error.h"
#include "FloatEnvironment.h"

namespace bw {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The text as a message quotes it. A NUL byte would end the message wherever it is shown as a
// C string, cutting off the reason, so it is written as \0.
std::string Quoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\0') {
            out += "\\0";
        } else {
            out += c;
        }
    }
    return out + "'";
}

[[noreturn]] void ThrowNotANumber(std::string_view text) {
    throw Error(Quoted(text) + " is not a valid floating point value");
}

// Checks the plain decimal syntax and returns the number with '.' as its decimal point and no
// blanks, ready for the C-locale conversion. Hex forms, "nan", "inf" and trailing junk, which
// strtold would take, never get that far.
std::string NormaliseNumber(std::string_view text, char decimalSeparator) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && IsBlank(text[i])) ++i;
    std::size_t end = n;
    while (end > i && IsBlank(text[end - 1])) --end;

    std::string out;
    out.reserve(end - i);
    if (i < end && (text[i] == '+' || text[i] == '-')) out += text[i++];
    std::size_t digits = 0;
    while (i < end && IsDigit(text[i])) {
        out += text[i++];
        ++digits;
    }
    if (i < end && (text[i] == '.' || text[i] == decimalSeparator)) {
        out += '.';
        ++i;
        while (i < end && IsDigit(text[i])) {
            out += text[i++];
            ++digits;
        }
    }
    if (digits == 0) ThrowNotANumber(text);
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        out += 'e';
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-')) out += text[i++];
        std::size_t exponentDigits = 0;
        while (i < end && IsDigit(text[i])) {
            out += text[i++];
            ++exponentDigits;
        }
        if (exponentDigits == 0) ThrowNotANumber(text);
    }
    if (i != end) ThrowNotANumber(text);
    return out;
}

// A C locale of its own, so that neither the process locale nor another thread's changes to it
// decide how the digits are read.
class CLocale {
  public:
    CLocale() : locale_(::newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr))) {
        if (locale_ == static_cast<locale_t>(nullptr)) {
            throw Error("cannot read a number: the C locale is not available: " +
                        SystemReason(errno));
        }
    }
    ~CLocale() { ::freelocale(locale_); }
    CLocale(const CLocale&) = delete;
    CLocale& operator=(const CLocale&) = delete;
    locale_t get() const { return locale_; }

  private:
    locale_t locale_;
};

// Made once for the process: every number of every file is read with the same locale, and a
// locale object is only read by the conversions, so the threads of a batch can share it.
const CLocale& TheCLocale() {
    static const CLocale locale;
    return locale;
}

}  // namespace

std::string ShortestText(float value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

float TextToFloat(std::string_view text, char decimalSeparator) {
    const FloatEnvironment env;
    const std::string normal = NormaliseNumber(text, decimalSeparator);
    const CLocale& c = TheCLocale();
    char* end = nullptr;
    // strtold rounds the decimal exactly to the 64-bit significand; the float is rounded from
    // that, as the settings have always been read.
    const long double wide = ::strtold_l(normal.c_str(), &end, c.get());
    if (end != normal.c_str() + normal.size()) ThrowNotANumber(text);
    const float value = static_cast<float>(wide);
    if (std::isinf(value)) {
        throw Error(Quoted(text) + " is out of range for a 32-bit float");
    }
    return value;
}

ConversionSettings ReadConversionSettings(std::string_view edit3, std::string_view edit4,
                                          std::string_view edit5, UnitMode mode, float startDepth,
                                          float endDepth, float sampleInterval,
                                          char decimalSeparator,
                                          std::vector<SettingAdjustment>* adjustments) {
    using Field = SettingAdjustment::Field;
    using Reason = SettingAdjustment::Reason;
    const FloatEnvironment env;
    auto note = [&](Field field, Reason reason, std::string_view typed, float used) {
        if (adjustments) {
            adjustments->push_back({field, reason, std::string(typed), ShortestText(used)});
        }
    };
    ConversionSettings s;
    s.Mode = mode;
    s.WindowStart = TextToFloat(edit3, decimalSeparator);
    s.WindowEnd = TextToFloat(edit4, decimalSeparator);
    if (!(s.WindowStart >= startDepth)) {
        s.WindowStart = startDepth;
        note(Field::Start, Reason::BeforeLogStart, edit3, startDepth);
    }
    if (s.WindowEnd > endDepth) {
        s.WindowEnd = endDepth;
        note(Field::End, Reason::BeyondLogEnd, edit4, endDepth);
    }
    // A start at or past the end is kept as typed; it gives a table without rows.
    if (!(s.WindowStart < s.WindowEnd)) {
        if (s.WindowEnd != endDepth) note(Field::End, Reason::NotAfterStart, edit4, endDepth);
        s.WindowEnd = endDepth;
    }
    s.OutStart = s.WindowStart;
    s.OutEnd = s.WindowEnd;
    s.DepthFactor = 1.0f;
    s.OutStep = TextToFloat(edit5, decimalSeparator);
    // A log sampled every 1.0 in metric mode is a decimetre log: depths are printed in metres,
    // while the pass still steps through the frames in decimetres.
    if (mode == UnitMode::Metric && sampleInterval == 1.0f) {
        constexpr long double kTenth = 0.1L;
        s.OutStart = static_cast<float>(static_cast<long double>(s.WindowStart) * kTenth);
        s.OutEnd = static_cast<float>(static_cast<long double>(s.WindowEnd) * kTenth);
        s.DepthFactor = 10.0f;
    }
    if (!(s.OutStep >= kMinOutStep)) {
        s.OutStep = kMinOutStep;
        note(Field::Step, Reason::BelowMinimumStep, edit5, kMinOutStep);
    }
    return s;
}

std::vector<int> SelectedIndexes(const ConversionSettings& settings, std::size_t curveCount) {
    std::vector<int> indexes;
    for (std::size_t i = 0; i < curveCount && i < settings.Selected.size(); ++i) {
        if (settings.Selected[i]) indexes.push_back(static_cast<int>(i));
    }
    return indexes;
}

bool SelectsLeadingCurvesInOrder(const std::vector<int>& selected) {
    for (std::size_t k = 0; k < selected.size(); ++k) {
        if (selected[k] != static_cast<int>(k)) return false;
    }
    return true;
}

std::string DescribeAdjustment(const SettingAdjustment& a, std::string_view name) {
    using Reason = SettingAdjustment::Reason;
    const std::string head = std::string(name) + " " + a.typed;
    switch (a.reason) {
        case Reason::BeforeLogStart:
            return head + " is before the log's start; using " + a.used;
        case Reason::BeyondLogEnd:
            return head + " is beyond the log's end; using " + a.used;
        case Reason::NotAfterStart:
            return head + " is not after the start; using the log's end " + a.used;
        case Reason::BelowMinimumStep:
            break;
    }
    return head + " is below the table's minimum; using " + a.used;
}

}  // namespace bw
