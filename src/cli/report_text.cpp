#include "cli/report_text.h"

#include "cli/header_lines.h"
#include "cli/json_text.h"
#include "utils/base/shown_paths.h"
#include "utils/base/utf8_text.h"
#include "utils/checking/verdict_facts.h"
#include "utils/platform/shell_paths.h"

namespace cli {

namespace {

using utils::ArchiveMd5State;
using utils::CheckReport;
using utils::FileCheck;
using utils::FileState;
using utils::platform::shell_path;
using utils::platform::shell_relative_path;
using utils::platform::with_shell_paths;

// null for a value the check has not got (an MD5 of a missing file, the error of a file read).
Json json_unless_empty(const std::string& value)
{
    return value.empty() ? Json(nullptr) : Json(value);
}

// The archive's recovery data: an object of its facts, or null without it; and why it could not be read.
void set_recovery(Json& json, const CheckReport& report)
{
    if (report.recovery) {
        const utils::RecoveryFacts& recovery = *report.recovery;
        json["recovery"] = {{"slices", recovery.slices},
                            {"slice_bytes", recovery.slice_bytes},
                            {"recovery_slices", recovery.recovery_slices},
                            {"damaged_slices", recovery.damaged_slices.size()},
                            {"length_differs", recovery.length_differs},
                            {"repairable", recovery.repairable()}};
    } else {
        json["recovery"] = nullptr;
    }
    if (!report.recovery_problem.empty()) json["recovery_error"] = with_shell_paths(report.recovery_problem);
}

// The object of an input that could not be checked, its verdict last.
Json failure_json(const std::string& path, const std::string& error)
{
    Json json = {{"schema", verify_schema}};
    // with_shell_paths: a path refused for a name it cannot carry comes with those bytes escaped.
    set_name(json, "path", with_shell_paths(path));
    json["error"] = with_shell_paths(error);
    return json;
}

std::string manifest_name(const CheckReport& report)
{
    return utils::last_component(report.manifest_path);
}

// Where each MD5 of a file came from, for the lines of files that are not OK.
std::string file_details(const CheckReport& report, const FileCheck& file)
{
    std::string details;
    const auto add = [&](const std::string& label, const std::string& value) {
        if (value.empty()) return;
        details += (details.empty() ? "" : ", ") + label + " " + value;
    };
    if (!file.error.empty()) return with_shell_paths(file.error);
    if (file.state == FileState::moved) return "was " + shell_relative_path(file.moved_from);
    add(report.subject == utils::Subject::archive ? "archived" : "on disk", file.md5);
    add("comment", file.recorded_md5);
    add(manifest_name(report), file.manifest_md5);
    // Which list lacks it: the only way to tell a shortened manifest file from a cut comment.
    if (file.state == FileState::unrecorded) {
        if (report.record && file.recorded_md5.empty()) add("not in", "the comment");
        if (report.manifest_present && file.manifest_md5.empty()) add("not in", manifest_name(report));
    }
    return details;
}

// "sub/b.txt: listed 2 times in the archive comment with different MD5s; the last line (<md5>) is
// checked; earlier: <md5>".
std::string disagreement_note(const CheckReport& report, const utils::DisagreeingLines& lines)
{
    const std::string source = lines.source == utils::ListSource::archive_comment
                                   ? std::string(utils::archive_comment_source)
                                   : manifest_name(report);
    std::string note = lines.path + ": listed " + std::to_string(lines.line_count) + " times in " + source +
                       " with different MD5s; the last line (" + utils::md5_text(lines.last_md5) +
                       ") is checked; earlier:";
    for (const utils::Md5Digest& md5 : lines.earlier_md5s) note += " " + utils::md5_text(md5);
    return note;
}

// A state's name as the verdict's sentence gives it: "changed".
std::string in_lower_case(std::string name)
{
    for (char& c : name) c = static_cast<char>(c - 'A' + 'a');
    return name;
}

std::string verdict(const utils::VerdictFacts& facts)
{
    if (facts.all_match()) return "OK: all " + std::to_string(facts.files) + " files match\n";
    std::string differences;
    for (const FileState state : utils::all_file_states) {
        const std::size_t count = facts.count(state);
        if (state == FileState::ok || count == 0) continue;
        differences += (differences.empty() ? "" : ", ") + std::to_string(count) + " " +
                       in_lower_case(utils::state_name(state));
    }
    if (facts.archive_md5_changed)
        differences += std::string(differences.empty() ? "" : ", ") + "the archive's MD5 " +
                       in_lower_case(archive_md5_state_name(ArchiveMd5State::changed));
    return "DIFFERS: " + differences + " (" + std::to_string(facts.files) + " files)\n";
}

// Text gathered into pieces of about piece_bytes before it is written.
class PieceWriter {
public:
    explicit PieceWriter(const TextPieces& write) : write_(write) {}
    PieceWriter& operator+=(const std::string& text)
    {
        pending_ += text;
        if (pending_.size() >= piece_bytes) flush();
        return *this;
    }
    void flush()
    {
        if (!pending_.empty()) write_(pending_);
        pending_.clear();
    }

private:
    static constexpr std::size_t piece_bytes = 1 << 16;
    const TextPieces& write_;
    std::string pending_;
};

}  // namespace

void write_report_as_text(const CheckReport& report, bool all, const TextPieces& write)
{
    PieceWriter text(write);
    if (report.unreadable) {
        // One line, as for any input that cannot be checked, after the recovery line when there is one.
        if (report.recovery || !report.recovery_problem.empty()) text += header_lines(report);
        text += failure_as_text(report.path);
        text.flush();
        return;
    }
    text += header_lines(report);

    for (const FileCheck& file : report.files) {
        if (file.state == FileState::ok && !all) continue;
        std::string state = utils::state_name(file.state);
        state.resize(11, ' ');
        const std::string details = file.state == FileState::ok ? "" : file_details(report, file);
        text += state + utils::visible_text(shell_relative_path(file.path)) + (details.empty() ? "" : "  (" + utils::visible_text(details) + ")") + "\n";
    }
    for (const utils::DisagreeingLines& lines : report.disagreeing_lines)
        text += "note: " + utils::visible_text(disagreement_note(report, lines)) + "\n";
    text += verdict(utils::verdict_facts(report));
    text.flush();
}

void write_report_as_json(const CheckReport& report, const TextPieces& write)
{
    if (report.unreadable) {
        Json json = failure_json(report.path, report.unreadable->what());
        set_recovery(json, report);
        json["verdict"] = "UNREADABLE";
        write(json_text(json) + "\n");
        return;
    }
    const bool archive = report.subject == utils::Subject::archive;
    Json json = {{"schema", verify_schema}, {"subject", archive ? "archive" : "folder"}};
    set_name(json, "path", shell_path(report.path));
    if (report.record) {
        const utils::RecordReadBack& record = *report.record;
        json["archived_by"] = record.archived_by;
        json["date"] = record.date;
        json["started"] = json_or_null(record.started);
        json["ended"] = json_or_null(record.ended);
        json["comment_cut"] = record.cut;
        json["recorded_files"] = report.recorded_files;
    }
    if (report.manifest_present) set_name(json, "manifest", shell_path(report.manifest_path));
    else json["manifest"] = nullptr;
    json["manifest_files"] = report.manifest_files;
    if (archive) {
        json["archive_md5"] = {{"state", archive_md5_state_name(report.archive_md5_state)},
                               {"md5", json_unless_empty(report.archive_md5)},
                               {"recorded_md5", json_unless_empty(report.archive_manifest_md5)}};
        if (!report.archive_manifest_names_other.empty())
            set_name(json["archive_md5"], "names_other", report.archive_manifest_names_other);
        set_recovery(json, report);
    }
    json["other_folder_lines"] = report.other_folder_lines;
    json["found_files"] = report.found_files;
    const utils::VerdictFacts facts = utils::verdict_facts(report);
    Json& counts = json["counts"] = Json::object();
    for (const FileState state : utils::all_file_states) counts[utils::state_name(state)] = facts.count(state);
    // The files are written one by one into the object's text, as its dump would give them, after the
    // fields above and before the notes and the verdict.
    std::string head = json_text(json);
    head.pop_back();
    PieceWriter text(write);
    text += head + ",\"files\":[";
    bool first = true;
    for (const FileCheck& file : report.files) {
        Json entry = Json::object();
        set_name(entry, "path", shell_relative_path(file.path));
        entry["state"] = utils::state_name(file.state);
        entry["size"] = file.size_bytes ? Json(*file.size_bytes) : Json(nullptr);
        entry["md5"] = json_unless_empty(file.md5);
        entry["recorded_md5"] = json_unless_empty(file.recorded_md5);
        entry["manifest_md5"] = json_unless_empty(file.manifest_md5);
        entry["error"] = json_unless_empty(with_shell_paths(file.error));
        if (file.moved_from.empty()) entry["moved_from"] = nullptr;
        else set_name(entry, "moved_from", shell_relative_path(file.moved_from));
        text += (first ? "" : ",") + json_text(entry);
        first = false;
    }
    Json notes = Json::array();
    for (const utils::DisagreeingLines& lines : report.disagreeing_lines) notes.push_back(disagreement_note(report, lines));
    text += "],\"notes\":" + json_text(notes) + ",\"verdict\":" +
            json_text(Json(facts.all_match() ? "OK" : "DIFFERS")) + "}\n";
    text.flush();
}

std::string failure_as_json(const std::string& path, const std::string& error)
{
    Json json = failure_json(path, error);
    json["verdict"] = "UNREADABLE";
    return json_text(json) + "\n";
}

std::string failure_as_text(const std::string& path)
{
    return "UNREADABLE: " + utils::visible_text(with_shell_paths(path)) + "\n";
}

}  // namespace cli
