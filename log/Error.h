#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace bw {

/// The one error type of Borewise: a message that says what was done, where, what was
/// expected and what was found. Every refusal and every failed operation throws it.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A warning is not fatal: the operation completed, but the user should know something.
struct Warning {
    std::string message;
    bool operator==(const Warning&) const = default;
};

/// Quotes a path the way every message in Borewise shows it.
std::string QuotePath(std::string_view path);

/// Returns the text of errno value `err` in plain English, independent of the user's locale.
std::string SystemReason(int err);

}  // namespace bw
