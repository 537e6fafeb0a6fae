#include "TextCodec.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace bw {
namespace {

class Converter {
public:
    Converter() : cd_(iconv_open("UTF-8", "GB18030")) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("GB18030 decoder missing");
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Decodes `raw`; returns false at the first byte that does not decode.
    std::string Decode(std::string_view raw, bool& clean) {
        std::string out;
        clean = true;
        std::size_t at = 0;
        while (at < raw.size()) {
            const auto c = static_cast<unsigned char>(raw[at]);
            if (c < 0x20 || c == 0x7F) {
                Escape(out, c);
                clean = false;
                ++at;
                continue;
            }
            // Convert one run of printable bytes at a time, so escapes stay in place.
            std::size_t runEnd = at;
            while (runEnd < raw.size()) {
                const auto r = static_cast<unsigned char>(raw[runEnd]);
                if (r < 0x20 || r == 0x7F) break;
                ++runEnd;
            }
            at = DecodeRun(raw.substr(at, runEnd - at), out, clean) + at;
        }
        return out;
    }

private:
    static void Escape(std::string& out, unsigned char c) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02X", c);
        out += buf;
    }

    // Returns how many bytes of `run` were consumed (all of them).
    std::size_t DecodeRun(std::string_view run, std::string& out, bool& clean) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::size_t at = 0;
        while (at < run.size()) {
            char* in = const_cast<char*>(run.data() + at);
            std::size_t inLeft = run.size() - at;
            char buf[256];
            char* o = buf;
            std::size_t outLeft = sizeof buf;
            const std::size_t rc = iconv(cd_, &in, &inLeft, &o, &outLeft);
            out.append(buf, static_cast<std::size_t>(o - buf));
            at = run.size() - inLeft;
            if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
                Escape(out, static_cast<unsigned char>(run[at]));
                clean = false;
                ++at;
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return run.size();
    }

    iconv_t cd_;
};

// Opening a converter loads the code page's tables: once per thread, not once per name, so a
// batch of small logs does not pay it for every curve of every file. A converter has a shift
// state, hence one per thread rather than one shared.
Converter& ThreadConverter() {
    thread_local Converter converter;
    return converter;
}

}  // namespace

std::string DecodeForDisplay(std::string_view raw) {
    bool clean = true;
    return ThreadConverter().Decode(raw, clean);
}

bool DecodesCleanly(std::string_view raw) {
    bool clean = true;
    ThreadConverter().Decode(raw, clean);
    return clean;
}

}  // namespace bw
