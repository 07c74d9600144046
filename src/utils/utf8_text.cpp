#include "utils/utf8_text.h"

#include <nlohmann/json.hpp>

namespace utils {

std::string valid_utf8(std::string_view bytes)
{
    // nlohmann's serializer does the replacing; reading its JSON string back undoes only the quoting.
    const nlohmann::json text = std::string(bytes);
    const std::string quoted = text.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(quoted).get<std::string>();
}

bool is_valid_utf8(std::string_view bytes)
{
    return valid_utf8(bytes) == bytes;
}

}  // namespace utils
