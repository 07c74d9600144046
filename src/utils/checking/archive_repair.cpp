#include "utils/checking/archive_repair.h"

#include <stdexcept>

#include "utils/base/foreign_input.h"
#include "utils/platform/file_io.h"
#include "utils/platform/file_system.h"
#include "utils/platform/replacement_file.h"
#include "utils/reading/manifest_reading.h"
#include "utils/record/shown_facts.h"
#include "utils/recovery/par2_reading.h"
#include "utils/recovery/slice_repair.h"

namespace utils {

namespace {

RecoveryFacts facts_of(const std::string& archive_shown, const RecoverySet& set, const WorkControl& control)
{
    RecoveryFacts facts;
    facts.slices = set.description.slices.size();
    facts.recovery_slices = set.slices.size();
    facts.slice_bytes = set.description.slice_bytes;
    facts.damaged_slices = damaged_slices(archive_shown, set.description, control);
    facts.length_differs = platform::file_facts(archive_shown).size_bytes != set.description.file_bytes;
    return facts;
}

}  // namespace

std::optional<RecoveryFacts> check_recovery(const std::string& archive_shown, const WorkControl& control)
{
    const std::optional<RecoverySet> set = read_recovery_set(archive_shown);
    if (!set) return std::nullopt;
    return facts_of(archive_shown, *set, control);
}

RepairResult repair_archive(const std::string& archive_shown, const WorkControl& control)
{
    const std::optional<RecoverySet> set = read_recovery_set(archive_shown);
    if (!set) throw ForeignInput("no recovery data beside " + archive_shown + " (" + archive_shown + ".par2)");
    RepairResult result;
    result.facts = facts_of(archive_shown, *set, control);
    if (result.facts.whole()) return result;
    if (!result.facts.repairable()) {
        result.outcome = RepairOutcome::beyond_repair;
        return result;
    }

    platform::ReplacementFile rebuilt(archive_shown);
    rebuild_file(archive_shown, *set, result.facts.damaged_slices, rebuilt.out(), control);
    rebuilt.complete();
    // Checked as a stranger's file would be: by every hash recorded of it.
    const std::string& written = rebuilt.temporary_path();
    const std::optional<FileDigest> digest = get_file_digest(written);
    if (!damaged_slices(written, set->description).empty() || !digest ||
        md5_digest(digest->md5) != set->description.file_md5 || digest->size_bytes != set->description.file_bytes)
        throw std::runtime_error("the rebuilt " + archive_shown + " does not match its recovery data; nothing was changed");
    const std::string archive_manifest = archive_shown + ".md5";
    if (platform::is_regular_file(archive_manifest) && read_archive_manifest_file(archive_manifest).md5 != digest->md5)
        throw std::runtime_error("the rebuilt " + archive_shown + " does not match " + archive_manifest +
                                 "; nothing was changed");
    result.damaged_kept = archive_shown + ".damaged";
    platform::replace_file(archive_shown, result.damaged_kept);
    rebuilt.commit();
    result.outcome = RepairOutcome::repaired;
    return result;
}

}  // namespace utils
