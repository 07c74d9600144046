#pragma once
// The archive comment: the record text, "创建时间:" + the time before the first file + "\n\n", and
// "修改时间:" + the time after the last file, in GBK, within the 65535 bytes the format holds.

#include <string>

#include "utils/record/shared_state.h"

namespace utils {

// The GBK bytes of the record's text. Throws EncodingError naming the first character without a GBK
// form and where it is: the name field, or the manifest line (by its starred path) that holds it.
std::string gbk_record_text(const ArchiveRecord& record);

// The comment of gbk_record, read now as the start, and end_time: cut at the last whole character
// within 65535 bytes, so that readers never meet half a character; the end time is the first to go.
std::string archive_comment(std::string gbk_record, const std::string& start_time, const std::string& end_time);

}  // namespace utils
