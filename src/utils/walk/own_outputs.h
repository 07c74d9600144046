#pragma once
// GO's own outputs beside a chosen folder: the archive, the two manifest files and their temporary
// files. When the folder holds them (a drive root, or a path that leads back to its own parent through a
// link) they must stay out of the record and the archive, or each GO would archive the one before.
// An entry is one of them only when it has an output's own name and is the very file of that name beside
// the folder: the path text alone cannot tell, since a link can make the same file's paths differ, and
// identity alone cannot either, since a hard link of another name is the user's own file.

#include <string>
#include <vector>

#include "utils/platform/file_system.h"

namespace utils {

class OwnOutputs {
public:
    // The outputs of the folder at folder_path.
    explicit OwnOutputs(const std::string& folder_path);

    // Whether the entry of the walked folder at folder_shown is one of them, as they are now.
    bool contains(const std::string& folder_shown, const platform::FolderEntry& entry) const;

private:
    std::string beside_;                   // the folder's parent, as a prefix of a shown path
    std::vector<std::string> final_names_;  // "proj.zip", "proj.md5", "proj.zip.md5"
};

}  // namespace utils
