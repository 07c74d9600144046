/*
 * Compares a folder's files with its recorded manifest lines, first as two ordered lists of
 * starred paths, then one MD5 at a time. check_entry looks a line up by the file's index alone, so
 * the two belong together only where check_files has found the lists equal. The lines are held as
 * a span, so their owner must outlive this object.
 */
#include "utils/recorded_files.h"

#include <algorithm>
#include <unordered_set>

#include "utils/errors.h"
#include "utils/manifest.h"

namespace utils {

namespace {

const std::string cannot_archive = "cannot archive file";

}  // namespace

RecordedFiles::RecordedFiles(std::span<const std::string> lines, const std::string& folder_path)
    : lines_(lines), folder_parent_(parent_part(folder_path))
{
}

void RecordedFiles::check_files(const FolderFiles& found) const
{
    std::vector<std::string> starred;
    for (const FolderFile& file : found.items) starred.push_back(starred_folder_file(file.shown_path, folder_parent_));
    // Only the paths are compared here, not the MD5s. The search stops at the end of the shorter
    // list, so at can equal either size.
    const auto differs_at = std::ranges::mismatch(starred, lines_, {}, {}, starred_path_of).in1;
    const std::size_t at = static_cast<std::size_t>(differs_at - starred.begin());
    // A walk that ended in a failure may have found fewer files than were recorded.
    if (at == starred.size() && (at == lines_.size() || found.failure_after)) return;

    std::unordered_set<std::string_view> recorded;
    for (const std::string& line : lines_) recorded.insert(starred_path_of(line));
    // With a, b recorded, finding a, x, b differs at 1 and x counts as added; finding only a
    // leaves b as removed.
    if (at < starred.size() && !recorded.contains(starred[at]))
        throw FileError(cannot_archive, found.items[at].shown_path, "it was added after its MD5 was taken");
    const std::unordered_set<std::string_view> archived(starred.begin(), starred.end());
    if (at < lines_.size() && !archived.contains(starred_path_of(lines_[at])))
        throw FileError(cannot_archive, shown_path_of(starred_path_of(lines_[at])), "it was removed after its MD5 was taken");
    // Both names occur in both lists, as when a, b was recorded and b, a found.
    const std::string shown = at < starred.size() ? found.items[at].shown_path : shown_path_of(starred_path_of(lines_[at]));
    throw FileError(cannot_archive, shown, "it moved among the folder's files after its MD5 was taken");
}

void RecordedFiles::check_entry(std::size_t index, const std::string& shown_path, const std::string& md5) const
{
    constexpr std::size_t md5_digits = 32;
    // This compares text, so md5 must use the same letter case as the line, and index must be
    // below the number of lines.
    if (lines_[index].compare(0, md5_digits, md5) != 0)
        throw FileError(cannot_archive, shown_path,
                        "it changed while it was archived: its bytes no longer have the MD5 recorded for it");
}

std::string RecordedFiles::shown_path_of(std::string_view starred_path) const
{
    // The inverse of starred_folder_file: the star stands for the folder's parent.
    if (folder_parent_.empty()) return std::string(starred_path.substr(2));
    return folder_parent_ + std::string(starred_path.substr(1));
}

}  // namespace utils
