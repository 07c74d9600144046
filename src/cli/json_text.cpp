/*
 * Builds JSON values from names and optional texts, and writes them on one line.
 */
#include "cli/json_text.h"

#include "utils/base/utf8_text.h"
#include "utils/platform/console.h"

namespace cli {

namespace {

std::string hex_of(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    // Unsigned, since a negative char would index outside digits; 0xFF gives "ff".
    for (const unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}

}  // namespace

Json json_or_null(const std::optional<std::string>& text)
{
    return text ? Json(*text) : Json(nullptr);
}

void set_name(Json& object, const std::string& key, std::string_view name)
{
    const std::string shown = utils::valid_utf8(name);
    object[key] = shown;
    if (shown != name) object[key + "_hex"] = hex_of(name);
}

std::string json_text(const Json& value)
{
    // Asked once, at the first call, so any later change of the output's encoding goes unnoticed.
    static const bool ascii_only = !utils::platform::writes_unicode(utils::platform::ConsoleStream::out);
    return value.dump(-1, ' ', ascii_only, Json::error_handler_t::replace);
}

}  // namespace cli
