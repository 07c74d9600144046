#pragma once
// JSON text for the --json outputs.

#include <optional>
#include <string>
#include <string_view>

namespace cli {

// A JSON string: quoted, with '"', '\\' and control characters escaped; UTF-8 passes as it is.
std::string json_string(std::string_view utf8);
// A JSON string, or null for no value.
std::string json_or_null(const std::optional<std::string>& utf8);

}  // namespace cli
