#pragma once
// The state that the window's actions gather between a pick and the next clean. It lives as long as
// the program; only reset_shared_state() replaces it, otherwise it only grows or is replaced whole.
// Everything here belongs to the UI thread.

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "utils/record/archive_record.h"

namespace utils {

using RecordValue = std::variant<std::string, std::vector<std::string>>;

// The archive record as the shared state holds it: text keys mapped to a text or a list of texts, kept
// in insertion order.
class RecordEntries {
public:
    // Replaces the value of an existing key in place, or appends the key at the end.
    void set(const std::string& key, RecordValue value);
    const std::vector<std::pair<std::string, RecordValue>>& entries() const noexcept { return entries_; }
    bool empty() const noexcept { return entries_.empty(); }

private:
    std::vector<std::pair<std::string, RecordValue>> entries_;
};

// The record's entries "归档人" (name), "归档时间" (date) and "归档文件" (lines), in that order. Its
// times are the archive comment's alone.
RecordEntries record_entries(ArchiveRecord record);
// The record those three entries hold; a text or list that is not there reads as empty.
ArchiveRecord record_of(const RecordEntries& entries);

// The record's one text form, shown in the result pane and stored in the archive comment:
// a text entry as key + ":" + value + "\n\n"; a list entry as key + ":\n" + items joined with "\n"
// + "\n\n".
std::string record_text(const RecordEntries& entries);
// The text of record_entries(record).
std::string record_text(const ArchiveRecord& record);

// The last component of every folder listed since the last clean; the first is the anchor name for
// relative paths.
extern std::vector<std::string> folder_names;
// The record of the last GO.
extern RecordEntries info;
// The manifest lines made since the last clean, in the order they were made.
extern std::vector<std::string> md5s;

// Replaces all three with new empty values.
void reset_shared_state();

}  // namespace utils
