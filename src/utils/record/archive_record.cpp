#include "utils/record/archive_record.h"

#include <cassert>
#include <stdexcept>

#include "utils/base/errors.h"
#include "utils/base/foreign_input.h"
#include "utils/base/utf8_text.h"
#include "utils/platform/decoding.h"
#include "utils/platform/encoding.h"
#include "utils/record/manifest_line.h"
#include "utils/record/shared_state.h"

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

// The GBK bytes of the record's text.
std::string gbk_record_text(const ArchiveRecord& record)
{
    try {
        return platform::to_gbk(record_text(record));
    } catch (const EncodingError&) {
        // Encoded again part by part, only now that it failed, to say where the character is.
        try {
            platform::to_gbk(record.archived_by);
        } catch (const EncodingError& in_name) {
            throw EncodingError(std::string(in_name.what()) + " in the name field");
        }
        for (const std::string& line : record.lines) {
            try {
                platform::to_gbk(line);
            } catch (const EncodingError& in_line) {
                throw EncodingError(std::string(in_line.what()) + " in the line of " + std::string(starred_path_of(line)));
            }
        }
        throw;
    }
}

constexpr std::string_view entry_end = "\n\n";
constexpr std::size_t time_stamp_length = 19;  // "2024-03-05 07:08:09"

// Walks the decoded comment entry by entry. Running out of text is allowed only in a cut comment.
class RecordText {
public:
    RecordText(std::string text, bool may_be_cut) : text_(std::move(text)), may_be_cut_(may_be_cut) {}

    // Whether the text goes on with key (false at the end of a cut text).
    bool starts_with(std::string_view key)
    {
        const std::string_view rest = std::string_view(text_).substr(position_);
        if (rest.substr(0, key.size()) == key) {
            position_ += key.size();
            return true;
        }
        if (may_be_cut_ && key.substr(0, rest.size()) == rest) return false;
        throw ForeignInput("the archive comment is not an archive record: \"" + std::string(key) + "\" expected");
    }

    // The value up to the entry's end, or no value when the cut fell inside it.
    std::optional<std::string> value()
    {
        const std::size_t end = text_.find(entry_end, position_);
        if (end == std::string::npos) {
            if (!may_be_cut_) throw ForeignInput("the archive comment is not an archive record: an entry has no end");
            const std::string_view rest = std::string_view(text_).substr(position_);
            position_ = text_.size();
            partial_ = rest;
            return std::nullopt;
        }
        std::string found = text_.substr(position_, end - position_);
        position_ = end + entry_end.size();
        return found;
    }

    // What the last value() found before the cut.
    const std::string& partial() const noexcept { return partial_; }

    // The rest of the text: the last entry has no end of its own.
    std::string rest()
    {
        std::string found = text_.substr(position_);
        position_ = text_.size();
        return found;
    }

private:
    std::string text_;
    bool may_be_cut_;
    std::size_t position_ = 0;
    std::string partial_;
};

std::vector<std::string> split_lines(std::string_view block)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = block.find('\n', start)) != std::string_view::npos; start = end + 1)
        lines.emplace_back(block.substr(start, end - start));
    lines.emplace_back(block.substr(start));
    return lines;
}

// UTF-8 of the comment. A cut can split a two-byte character: its lone first byte is dropped.
std::string decoded(std::string_view comment_gbk, bool may_be_cut)
{
    try {
        return platform::from_gbk(comment_gbk);
    } catch (const EncodingError&) {
        if (!may_be_cut) throw ForeignInput("the archive comment is not GBK text");
    }
    try {
        return platform::from_gbk(comment_gbk.substr(0, comment_gbk.size() - 1));
    } catch (const EncodingError&) {
        throw ForeignInput("the archive comment is not GBK text");
    }
}

// A field's label as the comment writes it, before its value.
std::string field(std::string_view label)
{
    return std::string(label) + ":";
}

// Reads the record as far as it goes; returns false where a cut ends it.
bool read_entries(RecordText& text, RecordReadBack& record)
{
    if (!text.starts_with(field(record_label::archived_by))) return false;
    std::optional<std::string> name = text.value();
    if (!name) return false;
    record.archived_by = *name;
    if (!text.starts_with(field(record_label::date))) return false;
    std::optional<std::string> date = text.value();
    if (!date) return false;
    record.date = *date;
    if (!text.starts_with(field(record_label::files) + "\n")) return false;
    std::optional<std::string> block = text.value();
    if (!block) {
        // Only the lines that a line break closes are whole; the rest of the last one is lost.
        std::vector<std::string> lines = split_lines(text.partial());
        lines.pop_back();
        record.lines = std::move(lines);
        return false;
    }
    if (!block->empty()) record.lines = split_lines(*block);
    if (!text.starts_with(field(record_label::started))) return false;
    std::optional<std::string> started = text.value();
    if (!started) return false;
    record.started = *started;
    if (!text.starts_with(field(record_label::ended))) return false;
    std::string ended = text.rest();
    if (ended.size() != time_stamp_length) return false;
    record.ended = std::move(ended);
    return true;
}

}  // namespace

bool is_record_name(std::string_view name)
{
    for (std::size_t i = 0; i < name.size(); ++i)
        if (starts_with_control(name.substr(i))) return false;
    return true;
}

std::string record_comment(const ArchiveRecord& record)
{
    assert(record.started && record.ended);
    if (!record.started || !record.ended) throw std::logic_error("a record's comment needs both its times");
    std::string comment = gbk_record_text(record);
    comment += platform::to_gbk(std::string(record_label::started) + ":" + *record.started + "\n\n");
    comment += platform::to_gbk(std::string(record_label::ended) + ":" + *record.ended);
    comment.resize(whole_characters_within(comment, comment_limit_bytes));
    return comment;
}

RecordReadBack read_record(std::string_view comment_gbk)
{
    // A record comment of the largest size, or one byte less (a cut kept whole characters), may have
    // been cut.
    const bool may_be_cut = comment_gbk.size() + 1 >= comment_limit_bytes;
    RecordText text(decoded(comment_gbk, may_be_cut), may_be_cut);
    RecordReadBack record;
    record.comment_bytes = comment_gbk.size();
    record.cut = !read_entries(text, record);
    if (record.cut && !may_be_cut)
        throw ForeignInput("the archive comment is not an archive record: its end time is not a time stamp");
    return record;
}

}  // namespace utils
