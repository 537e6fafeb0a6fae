#pragma once

#include <string>
#include <string_view>

namespace bw {

/// The --version text of every Borewise program: its name and version, then the copyright and
/// licence lines.
inline std::string VersionText(std::string_view program, std::string_view version) {
    std::string text(program);
    text += ' ';
    text += version;
    text +=
        "\nCopyright (C) 2026 The Borewise authors\n"
        "License Apache-2.0: Apache License, Version 2.0 "
        "<https://www.apache.org/licenses/LICENSE-2.0>\n"
        "This is free software: you are free to change and redistribute it.\n"
        "There is NO WARRANTY, to the extent permitted by law.\n";
    return text;
}

}  // namespace bw
