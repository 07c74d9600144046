/*
 * Locks the folder first, then the archive; a busy lock on either is reported under the archive's
 * name.
 */
#include "utils/checking/archive_locks.h"

#include "utils/base/chinese_text.h"
#include "utils/checking/archive_check.h"
#include "utils/platform/file_system.h"

namespace utils {

ArchiveLocks::ArchiveLocks(const std::string& archive_shown, const std::string& action)
{
    try {
        const std::string folder = folder_of_archive(archive_shown);
        // Without a ".zip" ending both paths are equal, and one lock serves.
        if (folder != archive_shown && platform::is_folder(folder)) folder_.emplace(folder);
        archive_.emplace(archive_shown);
    } catch (const platform::FolderBusy&) {
        throw platform::FolderBusy(action, archive_shown, std::string(archive_busy_cause));
    }
}

}  // namespace utils
