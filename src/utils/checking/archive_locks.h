#pragma once
// What repair and protect hold while they work on an archive: the lock of the folder it was made of
// (GO's own, so that no GO replaces the archive or cleans up beside it meanwhile) and the lock of the
// archive itself (so that no other repair or protect works on it at once).

#include <optional>
#include <string>

#include "utils/platform/folder_lock.h"

namespace utils {

class ArchiveLocks {
public:
    // Takes both locks without waiting; action names the work in the message ("cannot repair file").
    // Throws platform::FolderBusy ("<action> <archive>: another GO, repair or protect of it is
    // running, or another program holds its lock") when either is held elsewhere. A folder or an
    // archive that is not there is not locked: no GO runs without its folder.
    ArchiveLocks(const std::string& archive_shown, const std::string& action);

private:
    std::optional<platform::FolderLock> folder_;
    std::optional<platform::FolderLock> archive_;
};

}  // namespace utils
