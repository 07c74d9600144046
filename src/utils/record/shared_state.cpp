/*
 * Holds the state shared by the window's actions and turns the archive record into keyed entries,
 * back again, and into text. Both record_text overloads write through the same append_entry pair,
 * so a record and its entries give identical text. A record's started and ended times are not
 * carried into the entries.
 */
#include "utils/record/shared_state.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <variant>

namespace utils {

std::vector<std::string> folder_names;
RecordEntries info;
std::vector<std::string> md5s;

void RecordEntries::set(const std::string& key, RecordValue value)
{
    const auto existing = std::find_if(entries_.begin(), entries_.end(),
                                       [&](const auto& entry) { return entry.first == key; });
    // Assigning in place keeps the key's position, and with it the order in which record_text
    // writes the entries.
    if (existing != entries_.end()) existing->second = std::move(value);
    else entries_.emplace_back(key, std::move(value));
}

RecordEntries record_entries(ArchiveRecord record)
{
    RecordEntries entries;
    entries.set(std::string(record_label::archived_by), std::move(record.archived_by));
    entries.set(std::string(record_label::date), std::move(record.date));
    entries.set(std::string(record_label::files), std::move(record.lines));
    return entries;
}

namespace {

// The value of key in entries when it is a T.
template <class T>
T value_of(const RecordEntries& entries, std::string_view key)
{
    for (const auto& [entry_key, value] : entries.entries())
        if (entry_key == key)
            if (const T* found = std::get_if<T>(&value)) return *found;
    // A missing key and a value of the other type both end here, as an empty text or list.
    return {};
}

}  // namespace

ArchiveRecord record_of(const RecordEntries& entries)
{
    ArchiveRecord record;
    record.archived_by = value_of<std::string>(entries, record_label::archived_by);
    record.date = value_of<std::string>(entries, record_label::date);
    record.lines = value_of<std::vector<std::string>>(entries, record_label::files);
    return record;
}

namespace {

// The record text's two forms of an entry.
void append_entry(std::string& text, std::string_view key, const std::string& value)
{
    text.append(key).append(":").append(value).append("\n\n");
}

void append_entry(std::string& text, std::string_view key, const std::vector<std::string>& items)
{
    text.append(key).append(":\n");
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The break goes between items only: "a" and "b" give "a\nb" before the closing "\n\n",
        // and an empty list leaves nothing between the label's line and that ending.
        if (i > 0) text += '\n';
        text += items[i];
    }
    text += "\n\n";
}

}  // namespace

std::string record_text(const RecordEntries& entries)
{
    std::string text;
    for (const auto& [key, value] : entries.entries())
        std::visit([&, &key = key](const auto& held) { append_entry(text, key, held); }, value);
    return text;
}

std::string record_text(const ArchiveRecord& record)
{
    std::string text;
    // This order must match record_entries, and also read_record, which expects the labels in
    // exactly this sequence when it parses an archive comment.
    append_entry(text, record_label::archived_by, record.archived_by);
    append_entry(text, record_label::date, record.date);
    append_entry(text, record_label::files, record.lines);
    return text;
}

void reset_shared_state()
{
    folder_names = {};
    info = {};
    md5s = {};
}

}  // namespace utils
