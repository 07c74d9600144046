/*
 * Walks a folder recursively and puts one row for each regular file it keeps at the top of the
 * table, while the names of the folders entered collect in the shared folder_names.
 */
#include "utils/folder_listing.h"

#include "utils/file_facts.h"
#include "utils/folder_walk.h"
#include "utils/shared_state.h"

namespace utils {

namespace {

// Temporary files of editors and office programs ("~$report.docx", "data.tmp") stay out of the table.
bool looks_temporary(const std::string& file_name)
{
    // Both marks count anywhere in the name, so "a~b.txt" and "x.tmp.zip" are left out too.
    return file_name.find('~') != std::string::npos || file_name.find(".tmp") != std::string::npos;
}

std::string last_component(const std::string& path)
{
    // "C:\data\photos" gives "photos"; a path that ends in the separator gives an empty string.
    const std::size_t last_separator = path.rfind('\\');
    return last_separator == std::string::npos ? path : path.substr(last_separator + 1);
}

}  // namespace

void get_file_info(const std::string& path, FileTable& tree_date, const std::string& name)
{
    // Comes before the loop because each row's relative path starts from folder_names.front(),
    // which is this walk's top folder only if the list was empty beforehand.
    folder_names.push_back(last_component(path));
    for (const FolderEntry& entry : platform::list_folder(path)) {
        const std::string full_path = join_shown(path, entry.name);
        if (entry.kind == EntryKind::folder) {
            get_file_info(full_path, tree_date, name);
        } else if (entry.kind == EntryKind::regular_file && !looks_temporary(entry.name)) {
            std::optional<std::string> size = get_file_size_bytes(full_path);
            std::optional<std::string> md5 = get_file_md5(full_path);
            std::optional<std::string> relative_path = path_op(full_path, folder_names.front());
            tree_date.insert_row_at_top({entry.name, std::move(relative_path), std::move(size), std::move(md5)});
        }
    }
}

}  // namespace utils
