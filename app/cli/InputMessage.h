#pragma once

#include <string>

namespace bw::cli {

/// `message` as it is reported for the INPUT `input`: messages from the log reader and the
/// engine already name the file they are about and stay as they are; any other gets the quoted
/// INPUT put before it.
std::string AboutInput(const std::string& input, const std::string& message);

}  // namespace bw::cli
