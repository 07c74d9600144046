#pragma once
// The system shows and records paths in Windows form: UTF-8 text with backslash separators
// ("D:\data\proj", or "\home\ana\proj" on POSIX). The file system is reached only through the native
// paths made here.

#include <filesystem>
#include <string>
#include <string_view>

namespace utils::platform {

// Turns the shown form into a path the OS opens. On POSIX every backslash becomes "/"; on Windows the
// result is wide (so Chinese names reach the file system intact) and long absolute paths get the
// "\\?\" prefix, so paths past 260 characters work.
std::filesystem::path native_path(std::string_view shown);

}  // namespace utils::platform
