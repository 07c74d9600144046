#include "utils/checking/archive_protection.h"

#include <optional>

#include "utils/checking/archive_check.h"
#include "utils/checking/archive_locks.h"
#include "utils/reading/manifest_reading.h"

namespace utils {

ProtectResult protect_archive(const std::string& archive_shown, unsigned percent, const WorkControl& control)
{
    // No GO replaces the archive, and no repair rebuilds it, while its recovery data is made.
    const ArchiveLocks locks(archive_shown, "cannot make the recovery data of");
    ProtectResult result;
    const std::optional<Md5Digest> recorded = recorded_archive_md5(archive_shown);
    if (!recorded) {
        const CheckReport checked = check_archive(archive_shown, control);
        // An archive that cannot be read fails as reading it failed, not as one that differs.
        if (checked.unreadable) throw *checked.unreadable;
        if (!checked.all_match()) return result;
    }
    PreparedRecovery prepared(archive_shown, archive_shown, percent, control);
    if (recorded && prepared.files().archive_md5 != *recorded) return result;
    prepared.commit();
    result.outcome = ProtectOutcome::made;
    result.files = prepared.files();
    return result;
}

}  // namespace utils
