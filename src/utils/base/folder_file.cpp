#include "utils/base/folder_file.h"

#include <algorithm>

namespace utils {

std::string FolderFile::path_below() const
{
    std::string path = shown_path.substr(below_folder_at);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace utils
