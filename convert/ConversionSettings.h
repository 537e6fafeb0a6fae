#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "OpenLog.h"

namespace bw {

/// The settings of one run, once the window's texts have been read and made consistent with
/// the header of the open log. Depths are 32-bit floats as stored; Out* are in output units.
struct ConversionSettings {
    float WindowStart = 0.0f;  ///< file depth units, clamped to the log
    float WindowEnd = 0.0f;    ///< file depth units, clamped to the log
    float OutStart = 0.0f;     ///< output depth units
    float OutEnd = 0.0f;       ///< output depth units (printed only)
    float DepthFactor = 1.0f;  ///< file units per output unit: 10.0 for a decimetre log in metres
    float OutStep = 0.125f;    ///< output depth units, at least 0.125
    UnitMode Mode = UnitMode::Decimetre;
    bool TabMode = false;          ///< curve columns introduced by Separator, 10 wide
    char Separator = '\t';         ///< always a horizontal tab
    bool ConciseMode = false;      ///< leaves out the descriptive block
    bool CompletionPrompt = true;  ///< the window's completion message; the engine ignores it
    std::vector<bool> Selected;    ///< check mark per curve index; missing entries are clear
};

/// A setting a run used in place of the text that was typed for it.
struct SettingAdjustment {
    enum class Field { Start, End, Step };
    enum class Reason {
        BeforeLogStart,   ///< a start before the log's start: the log's start is used
        BeyondLogEnd,     ///< an end beyond the log's end: the log's end is used
        NotAfterStart,    ///< an end not after the start: the log's end is used
        BelowMinimumStep  ///< a table step below kMinOutStep: kMinOutStep is used
    };
    Field field = Field::Start;
    Reason reason = Reason::BeforeLogStart;
    std::string typed;  ///< the text as typed
    std::string used;   ///< the value used, as the shortest text that reads back as it
    bool operator==(const SettingAdjustment&) const = default;
};

/// What `a` did, in words, for a note or an error: `name` (such as "--step" or "the step"), the
/// text as typed, why it was changed and the value used.
std::string DescribeAdjustment(const SettingAdjustment& a, std::string_view name);

/// Smallest output interval; smaller (and zero or negative) intervals are raised to it.
inline constexpr float kMinOutStep = 0.125f;

/// The shortest text that reads back as `value` ("0.1524", "1e+30"), for messages.
std::string ShortestText(float value);

/// Converts the text of a number field to a 32-bit float: a plain decimal number with optional
/// blanks around it, an optional sign, '.' or `decimalSeparator` as the decimal point and an
/// optional exponent. The text is read exactly to extended precision, then rounded to float.
/// Throws bw::Error "'abc' is not a valid floating point value" for anything else, and
/// "'1e39' is out of range for a 32-bit float" for a value no float can hold.
float TextToFloat(std::string_view text, char decimalSeparator);

/// Reads Edit3, Edit4 and Edit5 (in that order; the first bad one stops) and works out the depth
/// window, the output depths, the depth factor and the output interval for a log with the given
/// header depths. Only the numeric fields and Mode of the result are set. Each value used in
/// place of a text (a clamped start or end, a raised step) is added to `adjustments` when given.
ConversionSettings ReadConversionSettings(std::string_view edit3, std::string_view edit4,
                                          std::string_view edit5, UnitMode mode, float startDepth,
                                          float endDepth, float sampleInterval,
                                          char decimalSeparator = '.',
                                          std::vector<SettingAdjustment>* adjustments = nullptr);

/// The indexes of the selected curves among `curveCount`, in ascending order.
std::vector<int> SelectedIndexes(const ConversionSettings& settings, std::size_t curveCount);

/// True when `selected` names the first curves of the frame in their own order (every curve, as
/// most conversions ask): a frame's first values are then the row as they stand.
bool SelectsLeadingCurvesInOrder(const std::vector<int>& selected);

}  // namespace bw
