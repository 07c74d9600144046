#include "utils/platform/clock.h"

#include "utils/platform/file_system.h"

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
    return file_facts(shown_path).modified;
}

}  // namespace utils::platform
