#pragma once
// The archive record read back from an archive comment.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace utils {

// What the comment holds. A comment longer than the ZIP format allows was cut when written, to its
// first 65535 bytes or to the last whole character within them: then the lines after the last whole
// one are lost, and with them the times.
struct ArchivedRecord {
    std::string archived_by;           // "归档人"
    std::string date;                  // "归档时间"
    std::vector<std::string> lines;    // "归档文件": the manifest lines the comment holds whole
    std::optional<std::string> started;  // "创建时间", when not lost to the cut
    std::optional<std::string> ended;    // "修改时间", when not lost to the cut
    bool cut = false;
    std::size_t comment_bytes = 0;
};

// Reads the comment's GBK bytes: "归档人:" name "\n\n" "归档时间:" date "\n\n" "归档文件:\n" lines
// joined with "\n" "\n\n" "创建时间:" time "\n\n" "修改时间:" time. Throws ForeignInput when the
// comment is not such a record (and is not one cut at the limit).
ArchivedRecord read_record(std::string_view comment_gbk);

}  // namespace utils
