#pragma once
// An archive's recovery data in the checks: what verify and the check window report of it, and the
// repair that rebuilds a damaged archive from it without ever leaving a worse one in its place.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "utils/base/work_control.h"

namespace utils {

struct RecoveryFacts {
    std::size_t slices = 0;            // the archive's, as the recovery set describes it
    std::size_t recovery_slices = 0;   // intact ones
    std::uint64_t slice_bytes = 0;
    std::vector<std::uint32_t> damaged_slices;
    bool length_differs = false;       // the archive is longer or shorter than the set records

    bool whole() const noexcept { return damaged_slices.empty() && !length_differs; }
    bool repairable() const noexcept { return damaged_slices.size() <= recovery_slices; }
};

// The recovery data beside the archive and the archive's slices checked against it; no value when
// there is none. Throws FileError when a file cannot be read, ForeignInput when the PAR2 files hold no
// intact recovery set for the archive.
std::optional<RecoveryFacts> check_recovery(const std::string& archive_shown, const WorkControl& control = {});

enum class RepairOutcome {
    whole,          // nothing to repair; nothing written
    repaired,       // the archive rebuilt; the damaged one kept beside it
    beyond_repair,  // more damaged slices than recovery slices; nothing changed
};

struct RepairResult {
    RepairOutcome outcome = RepairOutcome::whole;
    RecoveryFacts facts;
    std::string damaged_kept;  // where the damaged archive now is, once repaired: "<archive>.damaged"
};

// Repairs the archive from its recovery data: the rebuilt archive is written beside it, checked against
// every slice's MD5 and the whole file's in the recovery set, and against <archive>.md5 when that is
// there; only then is the damaged archive moved to "<archive>.damaged" (replacing an earlier one) and
// the rebuilt one put in its place. Throws as check_recovery does, ForeignInput when there is no
// recovery data, and std::runtime_error when the rebuilt archive fails a check (nothing is changed).
RepairResult repair_archive(const std::string& archive_shown, const WorkControl& control = {});

}  // namespace utils
