#pragma once
// A check's report as people read it and as scripts read it.

#include <functional>
#include <string>

#include "utils/checking/check_report.h"

namespace cli {

// Takes a report's text piece by piece: a report of millions of files is never held whole.
using TextPieces = std::function<void(const std::string& piece)>;

// A header (what was checked, who archived it and when, the counts), one line per file that is not OK
// (every file with all), the notes on repeated lines, and a one-line verdict. An archive that could
// not be read: its UNREADABLE line (failure_as_text), after the archive's and its recovery data's lines
// when it has recovery data.
void write_report_as_text(const utils::CheckReport& report, bool all, const TextPieces& write);

// One JSON object on one line, every file included; an archive that could not be read gets the
// failure's object (failure_as_json) with its recovery object.
void write_report_as_json(const utils::CheckReport& report, const TextPieces& write);

// The verdict of an input that could not be checked: in JSON its object, with the error; in text the
// line "UNREADABLE: <path>", whose cause goes to standard error.
std::string failure_as_json(const std::string& path, const std::string& error);
std::string failure_as_text(const std::string& path);

}  // namespace cli
