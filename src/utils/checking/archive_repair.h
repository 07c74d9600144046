#pragma once
// An archive's recovery data in the checks: what verify and the check window report of it, and the
// repair that rebuilds a damaged archive from it without ever leaving a worse one in its place.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "utils/base/work_control.h"
#include "utils/recovery/slice_repair.h"

namespace utils {

struct RecoveryFacts {
    std::size_t slices = 0;            // the archive's, as the recovery set describes it
    std::size_t recovery_slices = 0;   // intact ones
    std::uint64_t slice_bytes = 0;
    std::vector<std::uint32_t> damaged_slices;
    bool length_differs = false;       // the archive is longer or shorter than the set records, or gone

    bool whole() const noexcept { return damaged_slices.empty() && !length_differs; }
    bool repairable() const noexcept
    {
        return damaged_slices.size() <= recovery_slices && damaged_slices.size() <= most_repaired_slices;
    }
};

// The recovery data beside the archive and the archive's slices checked against it; no value when
// there is none. A missing archive has every slice damaged. Throws FileError when a file cannot be
// read, ForeignInput when the PAR2 files hold no intact recovery set for the archive or sets that
// disagree.
std::optional<RecoveryFacts> check_recovery(const std::string& archive_shown, const WorkControl& control = {});

enum class RepairOutcome {
    whole,          // nothing to repair; nothing written
    repaired,       // the archive rebuilt; the damaged one kept beside it
    beyond_repair,  // more damaged slices than recovery slices; nothing changed
};

// What the rebuilt bytes were found to be, besides what the recovery set records of them.
enum class RepairEvidence {
    archive_manifest,  // the MD5 in "<archive>.md5"
    archive_check,     // with no "<archive>.md5": a ZIP archive whose every entry checks
};

struct RepairResult {
    RepairOutcome outcome = RepairOutcome::whole;
    RecoveryFacts facts;
    std::string damaged_kept;  // where the damaged archive is kept, once repaired: "<archive>.damaged"
    RepairEvidence evidence = RepairEvidence::archive_manifest;  // once repaired
};

// Repairs the archive from its recovery data, holding the locks of the archive and of its folder
// (ArchiveLocks) throughout. The rebuilt archive is written beside it and checked against every
// slice's MD5, the whole file's MD5, its first 16 KiB's MD5 and its length in the recovery set, then
// against "<archive>.md5" when that names the archive, or else checked whole as a ZIP archive. Only
// then is the damaged archive kept as "<archive>.damaged" (a second name of it, or a copy, replacing
// an earlier one) and the rebuilt one moved over the archive's name in one step: at every moment the
// name holds the damaged bytes or the rebuilt ones. The rebuilt archive takes the damaged one's
// permissions and times. An archive that matches its manifest, or without one checks whole, is not
// touched whatever its recovery data says. Throws as check_recovery does, ForeignInput when there is
// no recovery data, platform::FolderBusy when another run holds a lock, std::runtime_error when the
// rebuilt archive fails a check or the archive is whole while its recovery data describes other
// bytes (nothing is changed), Cancelled when control asks (nothing is changed).
RepairResult repair_archive(const std::string& archive_shown, const WorkControl& control = {});

}  // namespace utils
