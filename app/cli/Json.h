#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bw::cli {

/// `text` as a JSON string, quotes included. Quote, backslash and control characters are
/// escaped (\n, \t ... or \u00XX), as are U+2028 and U+2029, which some readers take for line
/// ends. Valid UTF-8 passes as it is; a byte that is not part of valid UTF-8 becomes the four
/// characters "\xNN" (upper case), as the tool shows such bytes everywhere, so the result is
/// always valid.
std::string JsonString(std::string_view text);

/// True when `text` is a number as JSON writes it: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJsonNumber(std::string_view text);

/// Builds one JSON object on one line: {"key":value,...}, members in the order added.
class JsonObject {
  public:
    /// Adds a string member.
    JsonObject& String(std::string_view key, std::string_view value);
    /// Adds a number given as its text; a text that is not a JSON number is added as a string,
    /// so the object stays valid whatever the text.
    JsonObject& Number(std::string_view key, std::string_view text);
    /// Adds an integer member.
    JsonObject& Integer(std::string_view key, std::int64_t value);
    /// Adds a member whose value is JSON text already (an object or an array).
    JsonObject& Raw(std::string_view key, std::string_view json);
    /// The object, braces included.
    std::string Text() const;

  private:
    void Key(std::string_view key);
    std::string body_;
};

/// Joins JSON values into an array: [a,b,...].
std::string JsonArray(const std::vector<std::string>& values);

}  // namespace bw::cli
