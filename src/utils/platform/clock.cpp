#include "utils/platform/clock.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "utils/errors.h"
#include "utils/platform/paths.h"

namespace utils::platform {

std::tm local_time(std::time_t moment)
{
    std::tm fields{};
#ifdef _WIN32
    localtime_s(&fields, &moment);
#else
    localtime_r(&moment, &fields);
#endif
    return fields;
}

std::time_t file_modified_time(const std::string& shown_path)
{
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(native_path(shown_path), error);
    if (error) throw FileError("cannot read the modification time of", shown_path, error.message());
    const auto system_time = std::chrono::file_clock::to_sys(modified);
    return std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(system_time));
}

}  // namespace utils::platform
