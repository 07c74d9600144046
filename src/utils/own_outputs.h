#pragma once
// GO's own outputs beside a chosen folder: the archive, the two manifest files and their temporary
// files. When the folder holds them (a drive root, or a path that leads back to its own parent through a
// link) they must stay out of the record and the archive, or each GO would archive the one before.
// They are told apart by file identity, not by path text, which a link can make differ.

#include <optional>
#include <string>
#include <vector>

#include "utils/platform/file_system.h"

namespace utils {

class OwnOutputs {
public:
    // The outputs of the folder at folder_path, as they are now.
    explicit OwnOutputs(const std::string& folder_path);

    // Whether the entry of the walked folder at folder_shown is one of them.
    bool contains(const std::string& folder_shown, const platform::FolderEntry& entry) const;

private:
    std::string beside_;                   // the folder's parent, as a prefix of a shown path
    std::vector<std::string> final_names_;  // "proj.zip", "proj.md5", "proj.zip.md5"
    std::vector<platform::FileIdentity> final_identities_;  // of those that exist
};

}  // namespace utils
