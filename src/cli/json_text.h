#pragma once
// JSON for the --json outputs, made with nlohmann's library. The output is valid UTF-8 whatever the
// names hold: a name that is not UTF-8 (a POSIX name in another encoding) reads with U+FFFD in its
// field (utils::valid_utf8), and its bytes follow exactly, as lowercase hex, in a field of its own
// named after it with "_hex": {"path": "a\uFFFD", "path_hex": "61ff"}. A valid name has no such field.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cli {

// Fields in the order they are set, as a person reads them.
using Json = nlohmann::ordered_json;

// A JSON string, or null for no value.
Json json_or_null(const std::optional<std::string>& text);

// object[key] = name, and object[key + "_hex"] = its bytes when they are not valid UTF-8.
void set_name(Json& object, const std::string& key, std::string_view name);

// value on one line. Any other text that is not UTF-8 gets U+FFFD by the same rule.
std::string json_text(const Json& value);

}  // namespace cli
