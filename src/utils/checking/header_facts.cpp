/*
 * Turns a check's report into the ordered list of facts that stand above its table. The list
 * starts with what was checked and, for a readable subject, ends with the number of files found;
 * what lies between depends on the report. An unreadable archive leaves early with two facts.
 * Values are copied from the report, with paths cut to their last component for the manifest
 * names.
 */
#include "utils/checking/header_facts.h"

#include "utils/base/shown_paths.h"

namespace utils {

namespace {

// A report holds recovery facts or the reason there are none, never both.
fact::Recovery recovery_of(const CheckReport& report)
{
    using State = fact::Recovery::State;
    // The problem is tested first, so it would win if a report ever held both; with neither, the
    // defaults give State::none.
    if (!report.recovery_problem.empty()) return {State::unreadable, report.recovery_problem, {}};
    if (report.recovery) return {State::read, "", *report.recovery};
    return {};
}

}  // namespace

std::vector<HeaderFact> header_facts(const CheckReport& report)
{
    using Field = fact::RecordField::Name;
    const bool archive = report.subject == Subject::archive;
    std::vector<HeaderFact> facts;
    facts.push_back(fact::Checked{report.subject, report.path});
    // An archive that could not be read has no other facts than its recovery data's, which can repair it.
    if (report.unreadable) {
        facts.push_back(recovery_of(report));
        return facts;
    }
    // check_folder sets no record, so a folder's list goes from Checked straight to the manifest.
    if (report.record) {
        const RecordReadBack& record = *report.record;
        facts.push_back(fact::RecordField{Field::archived_by, record.archived_by});
        facts.push_back(fact::RecordField{Field::date, record.date});
        facts.push_back(fact::RecordField{Field::started, record.started});
        facts.push_back(fact::RecordField{Field::ended, record.ended});
        facts.push_back(fact::Comment{report.recorded_files, record.cut, record.comment_bytes});
    }
    // Added even when the manifest is absent, with present false, so that a view can say so.
    facts.push_back(
        fact::Manifest{last_component(report.manifest_path), report.manifest_present, report.manifest_files});
    if (archive) {
        facts.push_back(fact::ArchiveMd5{last_component(report.archive_manifest_path),
                                         report.archive_md5_state, report.archive_md5, report.archive_manifest_md5,
                                         report.archive_manifest_names_other});
        facts.push_back(recovery_of(report));
    }
    // A count of zero adds no fact here, while Found below is added even for zero files.
    if (report.other_folder_lines > 0) facts.push_back(fact::OtherFolderLines{report.other_folder_lines});
    if (!report.disagreeing_lines.empty()) facts.push_back(fact::RepeatedPaths{report.disagreeing_lines.size()});
    facts.push_back(fact::Found{report.subject, report.found_files});
    return facts;
}

}  // namespace utils
