#pragma once
// The facts above a check's file lines (header_facts), in English, as tarnwick-cli verify prints them.

#include <string>

#include "utils/checking/check_report.h"

namespace cli {

// The archive's own MD5 against ARCHIVE.md5 in a word, as the header, the verdict and JSON give it:
// "OK", "CHANGED", "ABSENT".
const char* archive_md5_state_name(utils::ArchiveMd5State state);

// A line for each of header_facts, label and value in columns, but none for the repeated paths (the
// notes after the file lines name each) nor for an archive without recovery data.
std::string header_lines(const utils::CheckReport& report);

}  // namespace cli
