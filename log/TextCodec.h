#pragma once

#include <string>
#include <string_view>

namespace bw {

/// Decodes raw header bytes (GB18030, a superset of GB2312 and ASCII) to UTF-8 for display.
/// A byte that does not decode, or a control byte, is shown as "\xNN" so that nothing is hidden.
/// The table never uses this: it always copies the raw bytes.
std::string DecodeForDisplay(std::string_view raw);

/// True when `raw` decodes from GB18030 completely and holds no control bytes.
bool DecodesCleanly(std::string_view raw);

}  // namespace bw
