#pragma once
// The MD5 of an entry's uncompressed data, kept beside the entry in its central directory entry as the
// APPNOTE's FWKCS MD5 extra field (4.6.7), so that an archive holds every file's MD5 whatever its comment
// can hold. The field has no local-header form: local headers stay as they were, and readers that do
// not know the field pass over it, as they pass over every extra field they do not know.
//
//     header ID   0x4b46 ("FK")
//     data size   19
//     preface     "MD5"
//     digest      the 16 bytes of the MD5, in the order MD5 gives them

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "utils/base/md5_digest.h"

namespace utils {

inline constexpr std::uint16_t entry_md5_field_id = 0x4b46;
inline constexpr std::string_view entry_md5_field_preface = "MD5";
// The field's data, after its header ID and data size.
inline constexpr std::size_t entry_md5_field_data_bytes = entry_md5_field_preface.size() + 16;

// The digest held in a field's data (without its ID and size), or none when the data is not that of an
// MD5 field.
std::optional<Md5Digest> entry_md5_in_field(std::string_view data);

}  // namespace utils
