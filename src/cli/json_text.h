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

// The "schema" field that begins every object the program writes: what it is and the version of its
// fields (docs/json.md, docs/tarnwick-cli.schema.json). The number grows when a field changes meaning
// or goes; a field added leaves it as it is.
inline constexpr char list_schema[] = "tarnwick-cli/list/1";
inline constexpr char verify_schema[] = "tarnwick-cli/verify/1";

// A JSON string, or null for no value.
Json json_or_null(const std::optional<std::string>& text);

// object[key] = name, and object[key + "_hex"] = its bytes when they are not valid UTF-8.
void set_name(Json& object, const std::string& key, std::string_view name);

// value on one line. Any other text that is not UTF-8 gets U+FFFD by the same rule. Where standard
// output does not take every character (a pipe on Windows, in the console's code page), every character
// beyond ASCII is written as a "\u" escape, which reads back as the same text.
std::string json_text(const Json& value);

}  // namespace cli
