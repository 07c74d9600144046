#include "utils/platform/clock.h"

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

}  // namespace utils::platform
