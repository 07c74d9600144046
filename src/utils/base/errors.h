#pragma once
// The one error type the core throws for failed file work, and the report the window shows for any
// caught failure.

#include <source_location>
#include <stdexcept>
#include <string>

namespace utils {

// A failed operation on a file or folder. what() reads "<action> <shown path>: <cause>", for example
// "cannot open file D:\data\a.txt: Permission denied"; where() names the function that failed.
class FileError : public std::runtime_error {
public:
    FileError(const std::string& action, const std::string& shown_path, const std::string& cause,
              std::source_location where = std::source_location::current());

    const std::string& path() const noexcept { return path_; }
    // What the OS or the check said, without the action and the path: "Permission denied".
    const std::string& cause() const noexcept { return cause_; }
    const std::source_location& where() const noexcept { return where_; }

private:
    std::string path_;
    std::string cause_;
    std::source_location where_;
};

// A character that has no form in the target encoding (GBK, or the system's default code page).
// where() names the function that failed.
class EncodingError : public std::runtime_error {
public:
    explicit EncodingError(const std::string& message, std::source_location where = std::source_location::current())
        : std::runtime_error(message), where_(where)
    {
    }

    const std::source_location& where() const noexcept { return where_; }

private:
    std::source_location where_;
};

// A multi-line report of a caught failure: its message in Chinese on the first line (chinese_text.h:
// "无法写入文件 D:\data\proj.zip：磁盘空间不足（No space left on device）"), then its kind and, for a
// FileError or an EncodingError, the function, file and line where it arose:
// "  FileError in <function>\n  at src/utils/...:42".
std::string failure_report(const std::exception& e);

}  // namespace utils
