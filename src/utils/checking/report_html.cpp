#include "utils/checking/report_html.h"

#include <string_view>

#include "utils/base/utf8_text.h"
#include "utils/base/version.h"
#include "utils/checking/check_facts.h"
#include "utils/checking/report_table.h"

namespace utils {

namespace {

constexpr char page_start[] = R"(<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>Tarnwick 校验报告</title>
<style>
body { font-family: sans-serif; margin: 2em; color: #222; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #bbb; padding: 0.2em 0.5em; text-align: left; vertical-align: top; }
table.facts th { background: #f2f2f2; white-space: nowrap; }
table.files th { background: #e8e8e8; white-space: nowrap; }
h1, td.state { white-space: nowrap; }
td.size { text-align: right; white-space: nowrap; }
td.md5 { font-family: monospace; white-space: nowrap; }
td.path, td.cause { overflow-wrap: anywhere; }
.verdict { font-size: 1.2em; font-weight: bold; }
.verdict.match { color: #1b7a2e; }
.verdict.differs { color: #c0261f; }
tr.red td { background: #fbe0de; }
tr.orange td { background: #fdebd0; }
tr.blue td { background: #dde9fb; }
@page { size: A4 landscape; margin: 12mm; }
@media print {
  body { margin: 0; font-size: 9pt; }
  td.md5 { font-size: 8pt; }
  thead { display: table-header-group; }
  tr { break-inside: avoid; }
  * { print-color-adjust: exact; -webkit-print-color-adjust: exact; }
}
</style>
</head>
<body>
<h1>Tarnwick 校验报告</h1>
)";

constexpr char page_end[] = "</body>\n</html>\n";

// Safe as element text and as a quoted attribute value.
std::string html_text(std::string_view text)
{
    std::string escaped;
    for (const char c : visible_text(text)) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

// The colour class of a file's row; none for an OK file.
const char* row_class(FileState state)
{
    switch (state_tone(state)) {
    case StateTone::differs: return "red";
    case StateTone::unjudged: return "orange";
    case StateTone::unknown: return "blue";
    case StateTone::none: break;
    }
    return nullptr;
}

// Cells that must not wrap take their width whole (a state of two characters never stands one above
// the other); paths and causes wrap anywhere, so that the table fits the page.
const char* cell_class(std::size_t column)
{
    if (column == state_column) return " class=\"state\"";
    if (column == path_column || column == moved_from_column) return " class=\"path\"";
    if (column == size_column) return " class=\"size\"";
    if (column == recorded_md5_column || column == found_md5_column) return " class=\"md5\"";
    if (column == cause_column) return " class=\"cause\"";
    return "";
}

std::string facts_table(const CheckReport& report)
{
    std::string html = "<table class=\"facts\">\n";
    const auto add = [&html](std::string_view label, std::string_view value) {
        html += "<tr><th>" + html_text(label) + "</th><td>" + html_text(value) + "</td></tr>\n";
    };
    for (const CheckFact& fact : check_facts(report)) add(fact.label, fact.value);
    // What a kept or printed page needs beside the check: when it ran, and what ran it.
    if (!report.checked_at.empty()) add("校验时间", report.checked_at);
    add("校验程序", std::string("Tarnwick ") + program_version());
    return html + "</table>\n";
}

std::string files_table(const CheckReport& report)
{
    std::string html = "<table class=\"files\">\n<thead><tr>";
    for (const std::string& title : report_column_titles()) html += "<th>" + html_text(title) + "</th>";
    html += "</tr></thead>\n<tbody>\n";
    for (const FileCheck& file : report.files) {
        const char* colour = row_class(file.state);
        html += colour ? "<tr class=\"" + std::string(colour) + "\">" : "<tr>";
        const ReportCells cells = report_cells(file);
        for (std::size_t column = 0; column < cells.size(); ++column)
            html += std::string("<td") + cell_class(column) + ">" + html_text(cells[column]) + "</td>";
        html += "</tr>\n";
    }
    return html + "</tbody>\n</table>\n";
}

}  // namespace

std::string check_report_html(const CheckReport& report)
{
    std::string html = page_start + facts_table(report);
    html += std::string("<p class=\"verdict ") + (report.all_match() ? "match" : "differs") + "\">" +
            html_text(check_verdict(report)) + "</p>\n";
    // Repeated lines are the fact 重复行 and each file's cause, as in the window.
    return html + files_table(report) + page_end;
}

}  // namespace utils
