#pragma once
// A check's report as a table for a spreadsheet.

#include <string>

#include "utils/checking/check_report.h"

namespace utils {

// The CSV file's bytes: UTF-8 with a byte-order mark (without one, Excel on a Chinese Windows reads
// the file as GBK), CR LF line ends, a header row and the table of report_cells, quoted as RFC 4180
// says. Every text is valid UTF-8: a name's bytes that are not, and control characters, are written as
// "\xNN" (visible_text), so two such names never read alike. A field that begins with '=', '+', '-'
// or '@' (a tab or a CR is escaped) gets a leading "'": file names come from other people, and a
// spreadsheet would run such a field as a formula.
std::string check_report_csv(const CheckReport& report);

}  // namespace utils
