#include "NumberFormat.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace bw {

// Placeholder until the fast formatter lands: exact, but slow.
char* FormatFixed3(char* out, float value, int width) {
    if (std::isnan(value) || std::isinf(value)) {
        const char* text = std::isnan(value) ? (std::signbit(value) ? "-NAN" : "+NAN")
                                             : (std::signbit(value) ? "-INF" : "+INF");
        const int pad = width > 4 ? width - 4 : 0;
        std::memset(out, ' ', static_cast<std::size_t>(pad));
        std::memcpy(out + pad, text, 4);
        return out + pad + 4;
    }
    const int n = std::snprintf(out, kMaxFixed3Chars, "%*.3f", width, static_cast<double>(value));
    return out + n;
}

}  // namespace bw
