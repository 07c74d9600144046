#pragma once
// The facts above a check's table (header_facts), in Chinese, as the check window and the saved reports
// show them.

#include <string>
#include <vector>

#include "utils/checking/check_report.h"

namespace utils {

struct CheckFact {
    std::string label;  // "归档人"
    std::string value;  // "张三"
};

// One for each of header_facts, in its order; an archive without recovery data shows "无" for it.
std::vector<CheckFact> check_facts(const CheckReport& report);

}  // namespace utils
