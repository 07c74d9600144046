#pragma once
// A check's report as a page to keep or print.

#include <string>

#include "utils/checking/check_report.h"

namespace utils {

// One self-contained HTML page in UTF-8, with no script, no image and nothing fetched: the title
// "Tarnwick 校验报告", the facts of check_facts with when the check ran (校验时间) and the program that
// ran it (校验程序 "Tarnwick 1.0"), the verdict line (green when everything matches, red
// otherwise), the notes on disagreeing lines, and the table of report_cells with each problem row
// coloured: red for a file changed, missing, damaged or extra, orange for one unreadable or unrecorded,
// blue for one new or moved. Every text is escaped, and valid UTF-8 as the CSV's is (visible_text).
// It prints on A4 (landscape, the headings repeated on each page); states, headings, sizes and MD5s
// never wrap.
std::string check_report_html(const CheckReport& report);

}  // namespace utils
