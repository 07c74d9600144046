/*
 * Lists folders and walks a tree, handing each folder to a visitor before any of its subfolders.
 * The walk reads one folder completely, visits it, then descends, so a folder that cannot be
 * listed throws before it is visited, after the visits made so far.
 */
#include "utils/folder_walk.h"

#include <filesystem>
#include <system_error>

#include "utils/errors.h"
#include "utils/platform/paths.h"

namespace utils {

namespace {

namespace fs = std::filesystem;

EntryKind kind_of(const fs::directory_entry& entry)
{
    // The error is never read: a failed query answers false, so an entry that cannot be examined
    // ends up as other. is_directory follows links, hence the second question.
    std::error_code error;
    if (entry.is_directory(error)) return entry.is_symlink(error) ? EntryKind::link_to_folder : EntryKind::folder;
    if (entry.is_regular_file(error)) return EntryKind::regular_file;
    return EntryKind::other;
}

void walk_from(const std::string& path, const std::function<void(const WalkedFolder&)>& visit)
{
    WalkedFolder folder{path, {}, {}};
    std::vector<std::string> entered;
    for (FolderEntry& entry : list_entries(path)) {
        // Copied before the name is moved away below. Links to folders are shown to the visitor
        // but not entered, so a link back up the tree cannot cause endless recursion.
        if (entry.kind == EntryKind::folder) entered.push_back(entry.name);
        if (entry.kind == EntryKind::folder || entry.kind == EntryKind::link_to_folder)
            folder.subfolder_names.push_back(std::move(entry.name));
        else
            folder.file_names.push_back(std::move(entry.name));
    }
    visit(folder);
    for (const std::string& name : entered) walk_from(join_shown(path, name), visit);
}

}  // namespace

std::vector<FolderEntry> list_entries(const std::string& path)
{
    std::vector<FolderEntry> entries;
    std::error_code error;
    fs::directory_iterator next(platform::native_path(path), error);
    for (; !error && next != fs::directory_iterator(); next.increment(error))
        entries.push_back({platform::shown_name(next->path().filename()), kind_of(*next)});
    // A failure to open or to advance ends the loop and arrives here, so a partial listing is
    // never returned.
    if (error) throw FileError("cannot list folder", path, error.message());
    return entries;
}

std::string join_shown(const std::string& top, const std::string& name)
{
    // A drive root already ends in the separator: "D:\" and "a" give "D:\a".
    if (!top.empty() && top.back() == '\\') return top + name;
    return top + "\\" + name;
}

void walk_folder(const std::string& top, const std::function<void(const WalkedFolder&)>& visit)
{
    std::error_code error;
    // A missing top, or one that is no folder, means no visits and no exception.
    if (!fs::is_directory(platform::native_path(top), error)) return;
    walk_from(top, visit);
}

}  // namespace utils
