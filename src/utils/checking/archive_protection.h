#pragma once
// Recovery data for an archive that exists, made only from an archive that checks whole: recovery data
// made from a damaged archive would rebuild the damage.

#include <string>

#include "utils/base/work_control.h"
#include "utils/recovery/recovery_files.h"

namespace utils {

enum class ProtectOutcome {
    made,       // the recovery files are in place
    not_whole,  // the archive does not check whole; nothing was written
};

struct ProtectResult {
    ProtectOutcome outcome = ProtectOutcome::not_whole;
    RecoveryFiles files;  // when made
};

// When "<archive>.md5" names the archive, the MD5 taken in the very read that makes the recovery data
// must be the one recorded there (the archive is then byte for byte the one GO wrote); otherwise the
// archive is checked whole first (check_archive), then read for its recovery data. Throws FileError,
// ForeignInput and Cancelled as the check and the making do.
ProtectResult protect_archive(const std::string& archive_shown, unsigned percent, const WorkControl& control = {});

}  // namespace utils
