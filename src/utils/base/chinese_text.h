#pragma once
// What the window and the saved reports show a person of a failure: Chinese first, with the wording
// of the library or the system after it in brackets where it adds something. The core's own messages
// stay English (the console program shows them); these are their Chinese views.

#include <string>
#include <string_view>

namespace utils {

// A cause as the core, libzip or the system gives it: "压缩数据损坏（deflate data damaged）",
// "没有权限（Permission denied）". A cause it does not know (a message of the system, which a
// Chinese Windows gives in Chinese already) stays as it is.
std::string chinese_cause(std::string_view cause);

// A failure message "<action> <path>: <cause>" (FileError's what()) or a bare cause, in Chinese:
// "无法读取文件 D:\data\a.txt：没有权限（Permission denied）". Another text stays as it is.
std::string chinese_message(std::string_view message);

}  // namespace utils
