#pragma once
// The facts above a check's table, in Chinese, as the check window and the saved reports show them.

#include <string>
#include <vector>

#include "utils/checking/check_report.h"

namespace utils {

struct CheckFact {
    std::string label;  // "归档人"
    std::string value;  // "张三"
};

// What was checked, the record's name, date and times, how many files the record and the manifest
// list, the archive's own MD5 against FOLDER.zip.md5, and how many files were found.
std::vector<CheckFact> check_facts(const CheckReport& report);

}  // namespace utils
