#include "utils/checking/check_path.h"

#include <string_view>

#include "utils/checking/archive_check.h"
#include "utils/checking/folder_check.h"
#include "utils/platform/file_system.h"

namespace utils {

namespace {

bool ends_with(const std::string& text, std::string_view end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

CheckReport check_path(const std::string& shown_path, const WorkControl& control)
{
    if (platform::is_folder(shown_path)) return check_folder(shown_path, control);
    if (ends_with(shown_path, ".zip.md5")) return check_archive(shown_path.substr(0, shown_path.size() - 4), control);
    if (ends_with(shown_path, ".md5")) return check_folder(shown_path.substr(0, shown_path.size() - 4), control);
    return check_archive(shown_path, control);
}

}  // namespace utils
