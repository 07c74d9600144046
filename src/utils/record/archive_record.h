#pragma once
// The archive record: who archived a folder, when, a manifest line for each of its files, and the times
// archiving began and ended. GO makes it, the archive comment stores it, the checks read it back: its
// labels, the comment's bytes, their limit and the parse back are all here, side by side.
//
// The comment is GBK: "归档人:" name "\n\n" "归档时间:" date "\n\n" "归档文件:\n" lines joined with
// "\n" "\n\n" "创建时间:" time "\n\n" "修改时间:" time, cut at the last whole character within the
// 65535 bytes a ZIP comment holds, so that the end time is the first to go.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace utils {

namespace record_label {

inline constexpr std::string_view archived_by = "归档人";
inline constexpr std::string_view date = "归档时间";
inline constexpr std::string_view files = "归档文件";  // the manifest lines, one per line after it
inline constexpr std::string_view started = "创建时间";  // the time before the first file
inline constexpr std::string_view ended = "修改时间";    // the time after the last file

}  // namespace record_label

// A ZIP comment's length is a 16-bit field.
inline constexpr std::size_t comment_limit_bytes = 65535;

struct ArchiveRecord {
    std::string archived_by;
    std::string date;                    // "2024-03-05"
    std::vector<std::string> lines;      // the manifest lines, in walk order
    std::optional<std::string> started;  // "2024-03-05 07:08:09"; set once archiving began
    std::optional<std::string> ended;    // set once the last file is in the archive
};

// Whether name can stand in the record as the archiver's name: a line break or another control
// character (U+0000..U+001F, U+007F..U+009F) would break the record's lines or forge a field of it.
bool is_record_name(std::string_view name);

// The comment's bytes for a record whose times are set. Throws EncodingError naming the first character
// without a GBK form and where it is: the name field, or the manifest line (by its starred path) that
// holds it; std::logic_error when a time is not set.
std::string record_comment(const ArchiveRecord& record);

// A record read back from a comment. A comment cut at the limit has lost the lines after its last whole
// one, and with them the times, which are then not set.
struct RecordReadBack : ArchiveRecord {
    bool cut = false;
    std::size_t comment_bytes = 0;
};

// Reads a comment's GBK bytes. Throws ForeignInput when the comment is not a record (and is not one cut
// at the limit).
RecordReadBack read_record(std::string_view comment_gbk);

}  // namespace utils
