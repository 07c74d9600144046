#pragma once
// The archive record's form, written once for GO's writer, the reading back and the checks: the labels
// of its fields, each followed by ":" in the archive comment, and the most bytes a ZIP comment holds.

#include <cstddef>
#include <string_view>

namespace utils::record_label {

inline constexpr std::string_view archived_by = "归档人";
inline constexpr std::string_view date = "归档时间";
inline constexpr std::string_view files = "归档文件";  // the manifest lines, one per line after it
inline constexpr std::string_view started = "创建时间";  // the time before the first file
inline constexpr std::string_view ended = "修改时间";    // the time after the last file

}  // namespace utils::record_label

namespace utils {

// A ZIP comment's length is a 16-bit field.
inline constexpr std::size_t comment_limit_bytes = 65535;

}  // namespace utils
