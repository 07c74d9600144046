#include "utils/base/errors.h"

#include <new>
#include <system_error>
#include <typeinfo>

#include "utils/base/chinese_text.h"

namespace utils {

FileError::FileError(const std::string& action, const std::string& shown_path,
                     const std::string& cause, std::source_location where)
    : std::runtime_error(action + " " + shown_path + ": " + cause), path_(shown_path), cause_(cause), where_(where)
{
}

namespace {

std::string kind_of(const std::exception& e)
{
    if (dynamic_cast<const FileError*>(&e)) return "FileError";
    if (dynamic_cast<const EncodingError*>(&e)) return "EncodingError";
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "std::bad_alloc";
    if (dynamic_cast<const std::system_error*>(&e)) return "std::system_error";
    if (dynamic_cast<const std::runtime_error*>(&e)) return "std::runtime_error";
    if (dynamic_cast<const std::logic_error*>(&e)) return "std::logic_error";
    return typeid(e).name();
}

}  // namespace

std::string failure_report(const std::exception& e)
{
    // First what failed, in one Chinese line that names the file and the cause, as the window shows
    // it; then the kind and the place, for whoever reads the report to mend the fault.
    std::string report = dynamic_cast<const EncodingError*>(&e)
                             ? "有字符无法转换为所需的编码（" + std::string(e.what()) + "）"
                             : chinese_message(e.what());
    report += "\n  " + kind_of(e);
    const std::source_location* where = nullptr;
    if (const auto* file_error = dynamic_cast<const FileError*>(&e)) where = &file_error->where();
    if (const auto* encoding_error = dynamic_cast<const EncodingError*>(&e)) where = &encoding_error->where();
    if (where)
        report += " in " + std::string(where->function_name()) + "\n  at " + where->file_name() + ":" +
                  std::to_string(where->line());
    return report;
}

}  // namespace utils
