/*
 * Recognises an output by its name first, which spares most entries a look-up, then by comparing
 * file identities.
 */
#include "utils/walk/own_outputs.h"

#include <algorithm>

#include "utils/base/shown_paths.h"
#include "utils/platform/replacement_file.h"
#include "utils/walk/folder_walk.h"

namespace utils {

OwnOutputs::OwnOutputs(const std::string& folder_path)
{
    const std::string folder_name = last_component(folder_path);
    // For "C:/work/proj" the component "proj" is cut off and "C:/work/" stays, separator included,
    // so a file name can be appended directly.
    beside_ = folder_path.substr(0, folder_path.size() - folder_name.size());
    for (const char* suffix : {".zip", ".md5", ".zip.md5"}) final_names_.push_back(folder_name + suffix);
}

bool OwnOutputs::contains(const std::string& folder_shown, const platform::FolderEntry& entry) const
{
    const bool named_like_output = std::ranges::any_of(final_names_, [&](const std::string& final_name) {
        return entry.name == final_name || platform::is_temporary_name_of(entry.name, final_name);
    });
    if (!named_like_output) return false;
    // The output beside the folder is looked up now, not when the walk began: temporary files come and go.
    const auto identity = entry.identity ? entry.identity : platform::identity_of(join_shown(folder_shown, entry.name));
    // Two empty identities would compare equal, so an entry without one is ruled out first.
    return identity && identity == platform::identity_of(beside_ + entry.name);
}

}  // namespace utils
