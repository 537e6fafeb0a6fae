#include "Error.h"

#include <cstring>

namespace bw {

std::string QuotePath(std::string_view path) {
    std::string quoted;
    quoted.reserve(path.size() + 2);
    quoted += '\'';
    quoted += path;
    quoted += '\'';
    return quoted;
}

std::string SystemReason(int err) {
    // strerrordesc_np is the untranslated text, so messages do not change with LANG.
    const char* text = strerrordesc_np(err);
    if (text == nullptr) return "error " + std::to_string(err);
    return text;
}

}  // namespace bw
