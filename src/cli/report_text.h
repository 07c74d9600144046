#pragma once
// A check's report as people read it and as scripts read it.

#include <functional>
#include <string>

#include "utils/checking/check_report.h"

namespace cli {

// Takes a report's text piece by piece: a report of millions of files is never held whole.
using TextPieces = std::function<void(const std::string& piece)>;

// A header (what was checked, who archived it and when, the counts), one line per file that is not OK
// (every file with all), the notes on repeated lines, and a one-line verdict.
void write_report_as_text(const utils::CheckReport& report, bool all, const TextPieces& write);

// One JSON object on one line, every file included.
void write_report_as_json(const utils::CheckReport& report, const TextPieces& write);

// The JSON line of an input that could not be checked.
std::string failure_as_json(const std::string& path, const std::string& error);

}  // namespace cli
