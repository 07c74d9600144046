#include "utils/platform/clock.h"

#ifndef _WIN32
#include <cstdlib>

#include <unistd.h>
#endif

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

void settle_local_time_zone()
{
#ifndef _WIN32
    // The file glibc reads when TZ is unset, named once: the same zone, looked up once.
    constexpr const char* system_zone_file = "/etc/localtime";
    if (!std::getenv("TZ") && ::access(system_zone_file, R_OK) == 0) ::setenv("TZ", ":/etc/localtime", 0);
#endif
}

}  // namespace utils::platform
