#pragma once
// A check's report saved as a file: a table for a spreadsheet (.csv) or a page to keep or print
// (.html, .htm), the format chosen by the file's name.

#include <optional>
#include <string>
#include <string_view>

#include "utils/checking/check_report.h"

namespace utils {

enum class ReportFormat { csv, html };

// By the name's extension, in any case: ".csv", ".html" or ".htm". No value for any other name.
std::optional<ReportFormat> report_format_of(std::string_view shown_path);

// Writes the report to shown_path through a replacement file: an earlier file there is replaced only
// by a complete report. Throws FileError ("cannot save report <shown_path>: <cause>") for a name of no
// report format, or when the file cannot be written.
void save_check_report(const CheckReport& report, const std::string& shown_path);

}  // namespace utils
