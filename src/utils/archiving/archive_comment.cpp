#include "utils/archiving/archive_comment.h"

#include <variant>

#include "utils/archiving/manifest.h"
#include "utils/base/errors.h"
#include "utils/platform/encoding.h"
#include "utils/record/record_form.h"

namespace utils {

namespace {

// The length of the longest start of gbk that ends on a whole character and holds at most limit bytes.
// A GBK character is one byte below 0x80, else a lead byte of 0x81..0xFE and one byte after it.
std::size_t whole_characters_within(const std::string& gbk, std::size_t limit)
{
    std::size_t length = 0;
    while (length < gbk.size()) {
        const std::size_t character = static_cast<unsigned char>(gbk[length]) >= 0x81 ? 2 : 1;
        if (length + character > limit) break;
        length += character;
    }
    return length;
}

}  // namespace

std::string gbk_record_text(const ArchiveRecord& record)
{
    try {
        return platform::to_gbk(record_text(record));
    } catch (const EncodingError& e) {
        // Encoded again part by part, only now that it failed, to say where the character is.
        for (const auto& [key, value] : record.entries()) {
            if (const auto* lines = std::get_if<std::vector<std::string>>(&value)) {
                for (const std::string& line : *lines) {
                    try {
                        platform::to_gbk(line);
                    } catch (const EncodingError& in_line) {
                        throw EncodingError(std::string(in_line.what()) + " in the line of " +
                                            std::string(starred_path_of(line)));
                    }
                }
            } else if (key == record_label::archived_by) {
                try {
                    platform::to_gbk(std::get<std::string>(value));
                } catch (const EncodingError& in_name) {
                    throw EncodingError(std::string(in_name.what()) + " in the name field");
                }
            }
        }
        throw;
    }
}

std::string archive_comment(std::string gbk_record, const std::string& start_time, const std::string& end_time)
{
    std::string comment = std::move(gbk_record);
    comment += platform::to_gbk(std::string(record_label::started) + ":" + start_time + "\n\n");
    comment += platform::to_gbk(std::string(record_label::ended) + ":" + end_time);
    comment.resize(whole_characters_within(comment, comment_limit_bytes));
    return comment;
}

}  // namespace utils
