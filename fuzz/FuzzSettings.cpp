// The settings texts on arbitrary bytes: TextToFloat must either give the number the C library
// reads from the same text or refuse it with one of its two messages, and ReadConversionSettings
// must refuse the first bad field or give settings that respect the window's rules.
//
// Input layout: byte 0 holds flags (bit 0 metric mode, bit 1 ',' as decimal separator); bytes
// 1 to 12 the header's start depth, end depth and sample interval as little-endian floats; the
// rest the texts of the three fields, separated by line feeds.
#include <locale.h>
#include <stdlib.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "ConversionSettings.h"
#include "Error.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "FuzzSettings: %s\n", what);
    std::abort();
}

void Check(bool ok, const char* what) {
    if (!ok) Fail(what);
}

std::uint32_t Bits(float v) {
    return std::bit_cast<std::uint32_t>(v);
}

float FloatAt(const std::uint8_t* p) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return std::bit_cast<float>(u);
}

// What the C library makes of an accepted text: blanks trimmed, the separator turned into a
// full stop, read in the C locale to extended precision and rounded to float. Nothing else may
// be in the text, so strtold must take all of it.
float Reference(std::string_view text, char separator) {
    std::string s(text);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    std::size_t from = 0;
    while (from < s.size() && (s[from] == ' ' || s[from] == '\t')) ++from;
    s.erase(0, from);
    for (char& c : s) {
        if (c == separator) c = '.';
        Check(std::strchr("0123456789.eE+-", c) != nullptr, "accepted text holds other characters");
    }
    static const locale_t c = ::newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    char* end = nullptr;
    const long double wide = ::strtold_l(s.c_str(), &end, c);
    Check(end == s.c_str() + s.size(), "accepted text is not a whole number to strtold");
    return static_cast<float>(wide);
}

// The number the text gives, or nothing when it is refused; checks the refusal's words.
std::optional<float> ReadText(std::string_view text, char separator, std::string* error) {
    try {
        const float value = bw::TextToFloat(text, separator);
        Check(std::isfinite(value), "TextToFloat gave a value that is not finite");
        Check(Bits(value) == Bits(Reference(text, separator)), "TextToFloat differs from strtold");
        return value;
    } catch (const bw::Error& e) {
        // A NUL byte is quoted as \0, so that the message is whole as a C string.
        std::string quoted = "'";
        for (char c : text) quoted += c == '\0' ? std::string("\\0") : std::string(1, c);
        quoted += "'";
        const std::string message = e.what();
        Check(message == quoted + " is not a valid floating point value" ||
                  message == quoted + " is out of range for a 32-bit float",
              "TextToFloat refused with other words");
        if (error) *error = message;
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 13) return 0;
    const bool metric = (data[0] & 1) != 0;
    const char separator = (data[0] & 2) != 0 ? ',' : '.';
    const float startDepth = FloatAt(data + 1);
    const float endDepth = FloatAt(data + 5);
    const float interval = FloatAt(data + 9);
    std::string_view rest(reinterpret_cast<const char*>(data + 13), size - 13);
    std::string_view texts[3];
    for (auto& t : texts) {
        const auto lf = rest.find('\n');
        t = rest.substr(0, lf);
        rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
    }

    std::string firstError;
    bool allRead = true;
    float values[3] = {};
    for (int i = 0; i < 3; ++i) {
        std::string error;
        const auto value = ReadText(texts[i], separator, &error);
        // A full stop is a decimal point whatever the separator, so a text read with '.' alone
        // reads the same with ','.
        const auto plain = ReadText(texts[i], '.', nullptr);
        if (plain) {
            Check(value.has_value() && Bits(*value) == Bits(*plain), "same text, two answers");
        }
        if (value) {
            values[i] = *value;
        } else if (allRead) {
            allRead = false;
            firstError = error;
        }
    }

    const bw::UnitMode mode = metric ? bw::UnitMode::Metric : bw::UnitMode::Decimetre;
    bw::ConversionSettings s;
    try {
        s = bw::ReadConversionSettings(texts[0], texts[1], texts[2], mode, startDepth, endDepth,
                                       interval, separator);
    } catch (const bw::Error& e) {
        Check(!allRead, "ReadConversionSettings refused texts that each read");
        Check(firstError == e.what(), "ReadConversionSettings did not stop at the first bad field");
        return 0;
    }
    Check(allRead, "ReadConversionSettings took a text that TextToFloat refuses");
    Check(s.Mode == mode, "mode not kept");
    Check(s.OutStep >= bw::kMinOutStep && std::isfinite(s.OutStep), "output step below its bound");
    Check(values[2] < bw::kMinOutStep || Bits(s.OutStep) == Bits(values[2]),
          "output step changed although it was large enough");
    const bool scaled = metric && interval == 1.0f;
    if (scaled) {
        Check(s.DepthFactor == 10.0f, "decimetre log in metric mode without factor 10");
        Check(Bits(s.OutStart) ==
                  Bits(static_cast<float>(static_cast<long double>(s.WindowStart) * 0.1L)),
              "output start is not a tenth of the window start");
        Check(Bits(s.OutEnd) ==
                  Bits(static_cast<float>(static_cast<long double>(s.WindowEnd) * 0.1L)),
              "output end is not a tenth of the window end");
    } else {
        Check(s.DepthFactor == 1.0f, "factor other than 1");
        Check(Bits(s.OutStart) == Bits(s.WindowStart) && Bits(s.OutEnd) == Bits(s.WindowEnd),
              "output depths differ from the window");
    }
    // Open refuses headers whose depths are not finite; only those reach a run.
    if (std::isfinite(startDepth) && std::isfinite(endDepth)) {
        Check(s.WindowStart >= startDepth, "window starts before the log");
        Check(s.WindowEnd <= endDepth, "window ends after the log");
        Check(s.WindowStart < s.WindowEnd ||
                  (Bits(s.WindowEnd) == Bits(endDepth) && endDepth <= s.WindowStart),
              "empty window not reset to the end of the log");
        Check(Bits(s.WindowStart) == Bits(values[0] >= startDepth ? values[0] : startDepth),
              "window start is neither the typed start nor the log's");
    }
    return 0;
}
