/*
 * Accepts a field only when its data is exactly 19 bytes and starts with the preface, then copies
 * the 16 bytes after it unchanged.
 */
#include "utils/zip/entry_md5_field.h"

#include <algorithm>

namespace utils {

std::optional<Md5Digest> entry_md5_in_field(std::string_view data)
{
    if (data.size() != entry_md5_field_data_bytes || !data.starts_with(entry_md5_field_preface)) return std::nullopt;
    Md5Digest digest;
    const std::string_view bytes = data.substr(entry_md5_field_preface.size());
    std::transform(bytes.begin(), bytes.end(), digest.begin(), [](char byte) { return static_cast<std::uint8_t>(byte); });
    return digest;
}

}  // namespace utils
