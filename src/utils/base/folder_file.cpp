/*
 * Derives a file's relative name on demand from its stored shown path.
 */
#include "utils/base/folder_file.h"

#include "utils/base/shown_paths.h"

namespace utils {

std::string FolderFile::path_below() const
{
    return with_slashes(std::string_view(shown_path).substr(below_folder_at));
}

}  // namespace utils
