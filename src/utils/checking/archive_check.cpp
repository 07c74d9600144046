#include "utils/checking/archive_check.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "utils/base/errors.h"
#include "utils/base/foreign_input.h"
#include "utils/base/shown_paths.h"
#include "utils/base/side_work.h"
#include "utils/platform/file_system.h"
#include "utils/platform/processor.h"
#include "utils/reading/zip_reading.h"

namespace utils {

namespace {

constexpr std::string_view archive_suffix = ".zip";
constexpr std::string_view kept_md5_differs = "its data differs from the MD5 kept in its central directory entry";

// The name the record's lines use for the folder: the archive's own name, unless the archive has been
// renamed since and none of its lines use that; then the folder of the last line, the last GO's.
std::string recorded_folder_name(const std::string& archive_path, const std::vector<std::string>& lines)
{
    const std::string own_name = last_component(folder_of_archive(archive_path));
    for (const std::string& line : lines) {
        const std::optional<ManifestLine> parsed = parse_manifest_line(line);
        if (parsed && path_below_folder(parsed->starred_path, own_name)) return own_name;
    }
    const std::optional<ManifestLine> last = lines.empty() ? std::nullopt : parse_manifest_line(lines.back());
    return last ? folder_named_by(last->starred_path) : own_name;
}

// Why an entry name would lead an extractor out of its target folder, or none: GO never writes such a
// name, and an extractor that trusts it writes elsewhere, so the entry is damaged whatever its data.
std::optional<std::string> unsafe_name_cause(std::string_view name)
{
    if (name.find('\\') != std::string_view::npos) return "its name holds a backslash";
    if (name.starts_with('/')) return "its name is absolute";
    if (name.size() >= 2 && name[1] == ':') return "its name starts with a drive";
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.substr(start, end - start) == "..") return "its name climbs out of the folder (..)";
        start = end + 1;
    }
    return std::nullopt;
}

// An entry as the check finds it. An entry whose data differs from the MD5 kept beside it is damaged,
// whatever the lists say: its data, or that MD5, is not what was written.
FoundFile found_entry(EntryDigest&& entry)
{
    if (const std::optional<std::string> unsafe = unsafe_name_cause(entry.name))
        return {std::move(entry.name), "", *unsafe, entry.size_bytes};
    if (!entry.error.empty()) return {std::move(entry.name), std::move(entry.md5), std::move(entry.error), entry.size_bytes};
    if (!entry.kept_md5.empty() && entry.kept_md5 != entry.md5)
        return {std::move(entry.name), std::move(entry.md5), std::string(kept_md5_differs), entry.size_bytes};
    return {std::move(entry.name), std::move(entry.md5), "", entry.size_bytes, !entry.kept_md5.empty()};
}

// The recovery data beside the archive, into the report: its facts, or why they could not be read,
// which never fails the check of the archive itself.
void read_recovery(CheckReport& report, const WorkControl& control)
{
    try {
        report.recovery = check_recovery(report.path, control);
    } catch (const FileError& failure) {
        report.recovery_problem = failure.what();
    } catch (const ForeignInput& failure) {
        report.recovery_problem = failure.what();
    }
}

CheckReport check_readable_archive(const std::string& archive_path, const WorkControl& control)
{
    CheckReport report;
    report.subject = Subject::archive;
    report.path = archive_path;
    // Dropped once its entries are read: it holds every entry's facts, and the comparison that follows
    // builds its own.
    std::optional<ZipReading> reading(std::in_place, archive_path, control);
    report.record = read_record(reading->comment());

    const std::string folder_path = folder_of_archive(archive_path);
    const std::string folder_name = recorded_folder_name(archive_path, report.record->lines);
    ListedFiles record(report.record->lines, folder_name, archive_comment_source, control);
    report.recorded_files = record.size();
    report.other_folder_lines = record.other_folder_lines();
    note_disagreeing_lines(record, ListSource::archive_comment, report.disagreeing_lines);

    report.manifest_path = folder_path + ".md5";
    report.manifest_present = platform::is_regular_file(report.manifest_path);
    // FOLDER.md5 is read beside the entries' inflating: neither needs the other, and a large manifest
    // takes as long as the entries of a large archive of small files.
    SideWork<std::optional<ListedFiles>> manifest_reading(
        platform::usable_cores() > 1,
        [path = report.manifest_present ? report.manifest_path : std::string(),
         folder_name](const WorkControl& own) -> std::optional<ListedFiles> {
            if (path.empty()) return std::nullopt;
            return ListedFiles::from_manifest_file(path, folder_name, own);
        });

    report.archive_manifest_path = archive_path + ".md5";
    const bool archive_manifest_present = platform::is_regular_file(report.archive_manifest_path);
    ArchiveReadBack digests;
    try {
        if (archive_manifest_present) {
            const ManifestLine line = read_archive_manifest_file(report.archive_manifest_path);
            report.archive_manifest_md5 = line.md5;
            if (!names_archive(line, archive_path)) report.archive_manifest_names_other = line.starred_path;
        }
        digests = reading->digest_entries(archive_manifest_present, control);
    } catch (const Cancelled&) {
        throw;
    } catch (...) {
        // The manifest was read first before its reading went beside the entries': its failure still
        // comes first.
        manifest_reading.take(control);
        throw;
    }
    reading.reset();
    std::optional<ListedFiles> manifest = manifest_reading.take(control);
    if (manifest) {
        report.manifest_files = manifest->size();
        note_disagreeing_lines(*manifest, ListSource::manifest_file, report.disagreeing_lines);
    }
    if (digests.archive_md5) {
        report.archive_md5 = *digests.archive_md5;
        report.archive_md5_state =
            report.archive_md5 == report.archive_manifest_md5 && report.archive_manifest_names_other.empty()
                ? ArchiveMd5State::ok
                : ArchiveMd5State::changed;
    }
    std::vector<FoundFile> found;
    found.reserve(digests.entries.size());
    for (EntryDigest& entry : digests.entries) found.push_back(found_entry(std::move(entry)));
    digests.entries = {};
    report.found_files = found.size();
    read_recovery(report, control);
    report.files = compare_files(std::move(found), std::move(record), report.record->cut, std::move(manifest),
                                 FileState::extra);
    return report;
}

// An archive that could not be opened or read: why, and what its recovery data finds of its bytes,
// which is all a repair needs. Only a regular file is read for it: a FIFO or a device would not end.
CheckReport unreadable_archive_report(const std::string& archive_path, const FileError& failure,
                                      const WorkControl& control)
{
    CheckReport report;
    report.subject = Subject::archive;
    report.path = archive_path;
    report.unreadable = failure;
    if (platform::is_regular_file(archive_path)) read_recovery(report, control);
    return report;
}

}  // namespace

CheckReport check_archive(const std::string& archive_path, const WorkControl& control)
{
    try {
        return check_readable_archive(archive_path, control);
    } catch (const FileError& failure) {
        // Only the archive's own failure: a manifest file that cannot be read fails the check.
        if (failure.path() != archive_path) throw;
        return unreadable_archive_report(archive_path, failure, control);
    }
}

std::string folder_of_archive(const std::string& archive_path)
{
    return archive_path.ends_with(archive_suffix) ? archive_path.substr(0, archive_path.size() - archive_suffix.size())
                                                  : archive_path;
}

}  // namespace utils
