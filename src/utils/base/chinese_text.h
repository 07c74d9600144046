#pragma once
// What the window and the saved reports show a person of a failure: Chinese first, with the wording
// of the library or the system after it in brackets where it adds something. The core's own messages
// stay English (the console program shows them); these are their Chinese views.

#include <string>
#include <string_view>

namespace utils {

// Why a GO cannot start: its folder's lock is held elsewhere (platform::FolderBusy's cause); and that
// in Chinese, which the window shows before the folder's path.
inline constexpr std::string_view folder_busy_cause =
    "another GO of this folder is running, or another program holds its lock";
inline constexpr std::string_view folder_busy_chinese = "此文件夹正由另一个 GO 归档，或被其他程序锁定";
// Why a repair or protect cannot start: the archive's or its folder's lock is held elsewhere.
inline constexpr std::string_view archive_busy_cause =
    "another GO, repair or protect of it is running, or another program holds its lock";

// A cause as the core, libzip or the system gives it: "压缩数据损坏（deflate data damaged）",
// "没有权限（Permission denied）". A cause it does not know (a message of the system, which a
// Chinese Windows gives in Chinese already) stays as it is.
std::string chinese_cause(std::string_view cause);

// A failure message "<action> <path>: <cause>" (FileError's what()) or a bare cause, in Chinese:
// "无法读取文件 D:\data\a.txt：没有权限（Permission denied）". Another text stays as it is.
std::string chinese_message(std::string_view message);

}  // namespace utils
