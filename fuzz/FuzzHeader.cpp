// Header decoding and Open on arbitrary bytes: every input must either open or be refused with
// bw::Error, and an opened log must read to its end without going past its frame buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DisplayText.h"
#include "Error.h"
#include "OpenLog.h"
#include "TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    for (auto mode : {bw::UnitMode::Decimetre, bw::UnitMode::Metric}) {
        try {
            bw::OpenResult r = bw::OpenLogBytes("fuzz.LOG", bytes, mode, ',');
            for (const auto& name : r.view.curveNames) (void)bw::DecodeForDisplay(name);
            (void)bw::DecodeForDisplay(r.log.header.TextA);
            float frame[bw::kFrameCapacity];
            const std::size_t frameBytes = bw::FrameBytes(r.log.header);
            while (frameBytes > 0 && r.log.reader->ReadFrame(frame) == frameBytes) {
            }
        } catch (const bw::Error&) {
        }
    }
    return 0;
}
