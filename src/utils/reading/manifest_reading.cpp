#include "utils/reading/manifest_reading.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "utils/base/errors.h"
#include "utils/base/shown_paths.h"
#include "utils/base/utf8_text.h"
#include "utils/platform/decoding.h"
#include "utils/platform/file_io.h"
#include "utils/platform/file_system.h"
#include "utils/base/foreign_input.h"

namespace utils {

namespace {

// The longest line a manifest file holds: an MD5, " *" and the longest path a file system gives (32767
// UTF-16 units, each at most 3 bytes in UTF-8 or GBK), with room to spare.
constexpr std::size_t longest_manifest_line_bytes = md5_text_digits + 2 + 3 * 32767 + 4096;
// FOLDER.zip.md5's line: an MD5, " *" and the archive's name, 255 UTF-16 units at most.
constexpr std::size_t longest_archive_line_bytes = md5_text_digits + 2 + 3 * 255 + 256;
constexpr std::size_t read_piece_bytes = 65536;

// A manifest file read line by line: what is held at once is a line, or less than longest_line_bytes
// and one read, however large the file.
class ManifestFileLines {
public:
    ManifestFileLines(const std::string& shown_path, std::size_t longest_line_bytes)
        : file_(shown_path), shown_path_(shown_path), longest_line_bytes_(longest_line_bytes)
    {
    }

    // The next line in UTF-8, without its CR LF; no value at the end of the file. Throws FileError when
    // the file cannot be read, ForeignInput when the line is too long for a manifest line, has no
    // CR LF or is not text in the system's code page.
    std::optional<std::string> next()
    {
        std::size_t end;
        while ((end = pending_.find("\r\n", start_)) == std::string::npos) {
            if (pending_.size() - start_ > longest_line_bytes_) throw too_long();
            if (at_end_) {
                if (start_ == pending_.size()) return std::nullopt;
                throw ForeignInput(shown_path_ + " is not a manifest file: its last line has no CR LF");
            }
            pending_.erase(0, start_);
            start_ = 0;
            const std::size_t held = pending_.size();
            pending_.resize(held + read_piece_bytes);
            const std::size_t got = file_.read(pending_.data() + held, read_piece_bytes);
            pending_.resize(held + got);
            at_end_ = got == 0;
        }
        if (end - start_ > longest_line_bytes_) throw too_long();
        ++line_number_;
        const std::string_view bytes = std::string_view(pending_).substr(start_, end - start_);
        start_ = end + 2;
        try {
            return platform::from_default_code_page(bytes);
        } catch (const EncodingError&) {
            throw ForeignInput(shown_path_ + " is not a manifest file: line " + std::to_string(line_number_) +
                               " is not text in the system's code page");
        }
    }

private:
    ForeignInput too_long() const
    {
        return ForeignInput(shown_path_ + " is not a manifest file: line " + std::to_string(line_number_ + 1) +
                            " is longer than a manifest line can be (" + std::to_string(longest_line_bytes_) +
                            " bytes)");
    }

    platform::InputFile file_;
    std::string shown_path_;
    std::size_t longest_line_bytes_;
    std::string pending_;     // bytes read and not yet returned, from start_
    std::size_t start_ = 0;
    std::size_t line_number_ = 0;  // of the last line returned
    bool at_end_ = false;
};

// The start of a line quoted in an error, cut at a whole UTF-8 character: enough to recognise it, and
// never a megabyte of it.
std::string echoed(const std::string& line)
{
    constexpr std::size_t echoed_bytes = 60;
    if (line.size() <= echoed_bytes) return line;
    std::size_t end = echoed_bytes;
    while (end > 0 && is_utf8_continuation(line[end])) --end;
    return line.substr(0, end) + "…";
}

}  // namespace

ListedFiles::ListedFiles(const std::vector<std::string>& lines, std::string_view folder_name,
                         std::string_view source, const WorkControl& control)
    : ListedFiles(folder_name)
{
    for (std::size_t number = 1; number <= lines.size(); ++number) {
        control.check_cancel();
        add_line(lines[number - 1], number, source);
    }
    finish();
}

ListedFiles ListedFiles::from_manifest_file(const std::string& shown_path, std::string_view folder_name,
                                            const WorkControl& control)
{
    ListedFiles listed(folder_name);
    ManifestFileLines file(shown_path, longest_manifest_line_bytes);
    const std::string source = last_component(shown_path);
    std::size_t number = 0;
    while (const std::optional<std::string> line = file.next()) {
        control.check_cancel();
        listed.add_line(*line, ++number, source);
    }
    listed.finish();
    return listed;
}

void ListedFiles::add_line(std::string_view line, std::size_t number, std::string_view source)
{
    const std::optional<Md5Digest> md5 = line.size() >= md5_text_digits + 2 && line[md5_text_digits] == ' '
                                             ? md5_digest(line.substr(0, md5_text_digits))
                                             : std::nullopt;
    if (!md5 || line[md5_text_digits + 1] != '*')
        throw ForeignInput("line " + std::to_string(number) + " of " + std::string(source) +
                           " is not a manifest line: " + echoed(std::string(line)));
    const std::optional<std::string> path = path_below_folder(starred_path_of(line), folder_name_);
    if (!path) {
        ++other_folder_lines_;
        return;
    }
    const std::size_t slot = slot_of(*path);
    std::size_t at = index_[slot];
    if (at == 0) {
        if (files_.size() >= std::numeric_limits<std::uint32_t>::max() - 1)
            throw ForeignInput(std::string(source) + " lists more files than a check can hold");
        files_.push_back({paths_.keep(*path), *md5, 0});
        at = files_.size();
        index_[slot] = static_cast<std::uint32_t>(at);
        // At most half full, so that a search ends soon.
        if (2 * files_.size() > index_.size()) grow_index();
    }
    ListedFile& file = files_[at - 1];
    if (file.line_count > 0 && file.md5 != *md5) {
        std::vector<Md5Digest>& earlier = earlier_md5s_[at - 1];
        if (std::find(earlier.begin(), earlier.end(), file.md5) == earlier.end()) earlier.push_back(file.md5);
    }
    file.md5 = *md5;
    ++file.line_count;
}

void ListedFiles::finish()
{
    // Kept were the MD5s that a later line replaced; only those that differ from the last one count.
    for (auto it = earlier_md5s_.begin(); it != earlier_md5s_.end();) {
        std::erase(it->second, files_[it->first].md5);
        it = it->second.empty() ? earlier_md5s_.erase(it) : std::next(it);
    }
}

std::size_t ListedFiles::slot_of(std::string_view path) const
{
    const std::size_t mask = index_.size() - 1;
    for (std::size_t slot = static_cast<std::size_t>(hash_(path)) & mask;; slot = (slot + 1) & mask)
        if (index_[slot] == 0 || files_[index_[slot] - 1].path == path) return slot;
}

void ListedFiles::grow_index()
{
    std::vector<std::uint32_t> old = std::exchange(index_, std::vector<std::uint32_t>(2 * index_.size(), 0));
    for (const std::uint32_t at : old)
        if (at != 0) index_[slot_of(files_[at - 1].path)] = at;
}

std::optional<std::size_t> ListedFiles::index_of(std::string_view path) const
{
    const std::uint32_t at = index_[slot_of(path)];
    if (at == 0) return std::nullopt;
    return at - 1;
}

std::vector<Md5Digest> ListedFiles::other_md5s(std::size_t index) const
{
    const auto found = earlier_md5s_.find(index);
    return found == earlier_md5s_.end() ? std::vector<Md5Digest>{} : found->second;
}

std::vector<std::string> read_manifest_file(const std::string& shown_path, const WorkControl& control)
{
    ManifestFileLines file(shown_path, longest_manifest_line_bytes);
    std::vector<std::string> lines;
    while (std::optional<std::string> line = file.next()) {
        control.check_cancel();
        lines.push_back(std::move(*line));
    }
    return lines;
}

ManifestLine read_archive_manifest_file(const std::string& shown_path)
{
    ManifestFileLines file(shown_path, longest_archive_line_bytes);
    const std::optional<std::string> first = file.next();
    const std::optional<ManifestLine> line = first ? parse_manifest_line(*first) : std::nullopt;
    if (!line || file.next()) throw ForeignInput(shown_path + " is not an archive's manifest file: one manifest line expected");
    return *line;
}

bool names_archive(const ManifestLine& line, const std::string& archive_shown)
{
    return line.starred_path == starred_single_file(archive_shown);
}

std::optional<Md5Digest> recorded_archive_md5(const std::string& archive_shown)
{
    const std::string manifest = archive_shown + ".md5";
    if (!platform::is_regular_file(manifest)) return std::nullopt;
    try {
        const ManifestLine line = read_archive_manifest_file(manifest);
        if (!names_archive(line, archive_shown)) return std::nullopt;
        return md5_digest(line.md5);
    } catch (const ForeignInput&) {
        return std::nullopt;
    }
}

}  // namespace utils
