/*
 * Lists one folder at a time, sorts its entries into subfolders and files, and hands them to visit
 * before recursing, so a parent is reported ahead of what lies below it.
 */
#include "utils/walk/folder_walk.h"

#include "utils/base/shown_paths.h"

namespace utils {

namespace {

void walk_from(const std::string& path, const std::function<void(const WalkedFolder&)>& visit,
               const WorkControl& control)
{
    control.check_cancel();
    WalkedFolder folder{path, {}, {}};
    std::vector<std::string> entered;
    for (FolderEntry& entry : platform::list_folder(path)) {
        // Copied before the move below takes the name out of the entry.
        if (entry.kind == EntryKind::folder) entered.push_back(entry.name);
        if (entry.kind == EntryKind::folder || entry.kind == EntryKind::link_to_folder) {
            folder.subfolder_names.push_back(std::move(entry.name));
        } else {
            folder.files.push_back(std::move(entry));
        }
    }
    visit(folder);
    for (const std::string& name : entered) walk_from(join_shown(path, name), visit, control);
}

}  // namespace

void walk_folder(const std::string& top, const std::function<void(const WalkedFolder&)>& visit,
                 const WorkControl& control)
{
    // Checked for the top alone: a subfolder that vanishes after its parent was listed still
    // reaches list_folder.
    if (!platform::is_folder(top)) return;
    walk_from(top, visit, control);
}

}  // namespace utils
