/*
 * Picks the archive or folder check from the kind and ending of a path, and stamps the report with
 * the starting time.
 */
#include "utils/checking/check_path.h"

#include "utils/checking/archive_check.h"
#include "utils/checking/folder_check.h"
#include "utils/platform/file_system.h"
#include "utils/record/time_stamps.h"

namespace utils {

namespace {

CheckReport checked(const std::string& shown_path, const WorkControl& control)
{
    // Asked first, so a folder whose own name ends in ".md5" is still checked as a folder.
    if (platform::is_folder(shown_path)) return check_folder(shown_path, control);
    // Must precede the ".md5" test, which would match too; dropping four characters turns
    // "A.zip.md5" into "A.zip".
    if (shown_path.ends_with(".zip.md5")) return check_archive(shown_path.substr(0, shown_path.size() - 4), control);
    if (shown_path.ends_with(".md5")) return check_folder(shown_path.substr(0, shown_path.size() - 4), control);
    return check_archive(shown_path, control);
}

}  // namespace

CheckReport check_path(const std::string& shown_path, const WorkControl& control)
{
    // Taken before the check, which may run long.
    std::string began = get_current_time();
    CheckReport report = checked(shown_path, control);
    report.checked_at = std::move(began);
    return report;
}

}  // namespace utils
