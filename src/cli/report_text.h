#pragma once
// A check's report as people read it and as scripts read it.

#include <string>

#include "utils/checking/check_report.h"

namespace cli {

// A header (what was checked, who archived it and when, the counts), one line per file that is not OK
// (every file with all), the notes on repeated lines, and a one-line verdict.
std::string report_as_text(const utils::CheckReport& report, bool all);

// One JSON object on one line, every file included.
std::string report_as_json(const utils::CheckReport& report);

// The JSON line of an input that could not be checked.
std::string failure_as_json(const std::string& path, const std::string& error);

}  // namespace cli
