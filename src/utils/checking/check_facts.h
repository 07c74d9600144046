#pragma once
// A check in Chinese, as the check window and the saved reports show it: the states of its files, the
// facts above its table (header_facts) and its verdict (verdict_facts), each worded here once.

#include <string>
#include <vector>

#include "utils/checking/check_report.h"

namespace utils {

// "一致", "已更改", "缺失", "多余", "新增", "未记录", "损坏", "无法读取", "已移动".
const char* state_label(FileState state);

struct CheckFact {
    std::string label;  // "归档人"
    std::string value;  // "张三"
};

// One for each of header_facts, in its order; an archive without recovery data shows "无" for it.
std::vector<CheckFact> check_facts(const CheckReport& report);

// The check in one line, as a person reads it: "全部一致：12 个文件" when everything matches, otherwise
// "有差异：" and the count of each state found, "已更改 1，缺失 2", and "归档文件的 MD5 不符" when the
// archive's own MD5 differs from its manifest file; "无法校验：" and why for an archive that could not
// be read. Either ends with what the recovery data can do when it finds the archive damaged.
std::string check_verdict(const CheckReport& report);

}  // namespace utils
