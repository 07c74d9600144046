#include "utils/checking/archive_protection.h"

#include <optional>

#include "utils/base/foreign_input.h"
#include "utils/checking/archive_check.h"
#include "utils/platform/file_system.h"
#include "utils/reading/manifest_reading.h"
#include "utils/record/manifest_line.h"

namespace utils {

namespace {

// The archive's MD5 as its manifest records it, when the manifest is there and names this archive.
std::optional<Md5Digest> recorded_archive_md5(const std::string& archive_shown)
{
    const std::string manifest = archive_shown + ".md5";
    if (!platform::is_regular_file(manifest)) return std::nullopt;
    try {
        const ManifestLine line = read_archive_manifest_file(manifest);
        if (line.starred_path != starred_single_file(archive_shown)) return std::nullopt;
        return md5_digest(line.md5);
    } catch (const ForeignInput&) {
        return std::nullopt;  // the whole check tells what is wrong with it
    }
}

}  // namespace

ProtectResult protect_archive(const std::string& archive_shown, unsigned percent, const WorkControl& control)
{
    ProtectResult result;
    const std::optional<Md5Digest> recorded = recorded_archive_md5(archive_shown);
    if (!recorded && !check_archive(archive_shown, control).all_match()) return result;
    PreparedRecovery prepared(archive_shown, archive_shown, percent, control);
    if (recorded && prepared.files().archive_md5 != *recorded) return result;
    prepared.commit();
    result.outcome = ProtectOutcome::made;
    result.files = prepared.files();
    return result;
}

}  // namespace utils
