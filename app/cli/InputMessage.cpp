#include "InputMessage.h"

#include "Error.h"

namespace bw::cli {

// Ours always name the INPUT, so that a failure in a batch can be told apart from the others.
std::string AboutInput(const std::string& input, const std::string& message) {
    const std::string quoted = QuotePath(input);
    if (message.rfind(quoted, 0) == 0) return message;
    return quoted + ": " + message;
}

}  // namespace bw::cli
