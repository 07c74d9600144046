/*
 * Turns one checked file into the seven texts of its table row, and supplies the matching titles.
 * The cause cell is put together from the file's error or missing record and from notes on
 * repeated lines.
 */
#include "utils/checking/report_table.h"

#include "utils/base/chinese_text.h"
#include "utils/base/shown_paths.h"
#include "utils/checking/check_facts.h"

namespace utils {

const ReportCells& report_column_titles()
{
    // Cells are found by position, so this order must match the column constants and report_cells.
    static const ReportCells titles = {"状态", "路径", "大小（字节）", "记录的 MD5", "实际 MD5", "原路径", "原因"};
    return titles;
}

namespace {

// Why a file is as its state says, where the state alone does not tell.
std::string state_cause(const FileCheck& file)
{
    // A read error comes before the state; of the states, only unrecorded gets a text of its own.
    if (!file.error.empty()) return chinese_message(file.error);
    if (file.state != FileState::unrecorded) return {};
    if (file.recorded_md5.empty() && !file.manifest_md5.empty()) return "归档注释中没有";
    if (file.manifest_md5.empty() && !file.recorded_md5.empty()) return "清单中没有";
    return "注释已截断，又没有清单可查";
}

// "归档注释中列出多次且 MD5 不同，以最后一行为准，较早的为 <md5>、<md5>"; empty when no earlier line
// differs.
std::string repeated_lines_note(const char* where, const std::vector<std::string>& earlier_md5s)
{
    if (earlier_md5s.empty()) return {};
    std::string note = std::string(where) + "列出多次且 MD5 不同，以最后一行为准，较早的为 ";
    for (std::size_t i = 0; i < earlier_md5s.size(); ++i) note += (i > 0 ? "、" : "") + earlier_md5s[i];
    return note;
}

std::string cause(const FileCheck& file)
{
    std::string cause;
    // Up to three parts, empty ones skipped, joined by "；": with no state cause, the first note
    // starts the text without a separator.
    for (const std::string& part : {state_cause(file), repeated_lines_note("归档注释中", file.earlier_recorded_md5s),
                                     repeated_lines_note("清单中", file.earlier_manifest_md5s)})
        if (!part.empty()) cause += (cause.empty() ? "" : "；") + part;
    return cause;
}

}  // namespace

ReportCells report_cells(const FileCheck& file)
{
    return {state_label(file.state),
            with_backslashes(file.path),
            file.size_bytes ? std::to_string(*file.size_bytes) : "",
            file.recorded_md5.empty() ? file.manifest_md5 : file.recorded_md5,
            file.md5,
            with_backslashes(file.moved_from),
            cause(file)};
}

}  // namespace utils
