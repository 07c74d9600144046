#include "utils/record/shared_state.h"

#include <algorithm>

#include "utils/record/record_form.h"
namespace utils {

std::vector<std::string> folder_names;
ArchiveRecord info;
std::vector<std::string> md5s;

void ArchiveRecord::set(const std::string& key, RecordValue value)
{
    const auto existing = std::find_if(entries_.begin(), entries_.end(),
                                       [&](const auto& entry) { return entry.first == key; });
    if (existing != entries_.end()) existing->second = std::move(value);
    else entries_.emplace_back(key, std::move(value));
}

ArchiveRecord archive_record(const std::string& name, const std::string& date, std::vector<std::string> lines)
{
    ArchiveRecord record;
    record.set(std::string(record_label::archived_by), name);
    record.set(std::string(record_label::date), date);
    record.set(std::string(record_label::files), std::move(lines));
    return record;
}

bool is_record_name(std::string_view name)
{
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte < 0x20 || byte == 0x7F) return false;
        // U+0080..U+009F in UTF-8: C2 80 .. C2 9F.
        if (byte == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9F) return false;
    }
    return true;
}

std::string record_text(const ArchiveRecord& record)
{
    std::string text;
    for (const auto& [key, value] : record.entries()) {
        if (const auto* items = std::get_if<std::vector<std::string>>(&value)) {
            text += key + ":\n";
            for (std::size_t i = 0; i < items->size(); ++i) {
                if (i > 0) text += '\n';
                text += (*items)[i];
            }
            text += "\n\n";
        } else {
            text += key + ":" + std::get<std::string>(value) + "\n\n";
        }
    }
    return text;
}

void reset_shared_state()
{
    folder_names = {};
    info = {};
    md5s = {};
}

}  // namespace utils
