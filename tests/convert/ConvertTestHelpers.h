#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ConversionSettings.h"
#include "LogBuilder.h"
#include "OpenLog.h"
#include "Resampler.h"
#include "RowSink.h"

namespace bw::test {

/// One data row as the resampler hands it over.
struct RecordedRow {
    float depth;
    std::vector<float> values;
};

/// Keeps every row, so that tests can compare them bit for bit.
class RowRecorder final : public RowSink {
  public:
    void Row(float depth, std::span<const float> values) override {
        rows.push_back({depth, std::vector<float>(values.begin(), values.end())});
    }
    std::vector<RecordedRow> rows;
};

/// The texts of the window's three number fields and its choices for one run.
struct Fields {
    std::string edit3;
    std::string edit4;
    std::string edit5;
    UnitMode mode = UnitMode::Decimetre;
    std::vector<bool> selected;
};

/// What one resampling pass gave.
struct PassRecord {
    ConversionSettings settings;
    std::vector<RecordedRow> rows;
    std::vector<int> percents;
    PassResult result;
};

/// Opens `spec` from memory, reads `fields` against its header and runs one pass.
inline PassRecord RunPass(const LogSpec& spec, const Fields& fields) {
    OpenResult opened = OpenLogBytes("test.LOG", BuildLog(spec), UnitMode::Decimetre, '.');
    const LogHeader& h = opened.log.header;
    PassRecord record;
    record.settings = ReadConversionSettings(fields.edit3, fields.edit4, fields.edit5, fields.mode,
                                             h.StartDepth, h.EndDepth, h.SampleInterval);
    record.settings.Selected = fields.selected;
    RowRecorder recorder;
    record.result = ResampleFrames(record.settings, opened.log, recorder,
                                   [&](int percent) { record.percents.push_back(percent); });
    record.rows = recorder.rows;
    return record;
}

/// The bits of a float, so that NaNs and signed zeros compare exactly.
inline std::uint32_t Bits(float v) {
    return std::bit_cast<std::uint32_t>(v);
}

/// Expects the rows to be `expected`, bit for bit.
inline void ExpectRows(const std::vector<RecordedRow>& actual,
                       const std::vector<RecordedRow>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r) {
        EXPECT_EQ(Bits(actual[r].depth), Bits(expected[r].depth))
            << "row " << r << ": depth " << actual[r].depth << ", expected " << expected[r].depth;
        ASSERT_EQ(actual[r].values.size(), expected[r].values.size()) << "row " << r;
        for (std::size_t i = 0; i < expected[r].values.size(); ++i) {
            EXPECT_EQ(Bits(actual[r].values[i]), Bits(expected[r].values[i]))
                << "row " << r << ", value " << i << ": " << actual[r].values[i] << ", expected "
                << expected[r].values[i];
        }
    }
}

}  // namespace bw::test
