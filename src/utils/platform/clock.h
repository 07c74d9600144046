#pragma once
// Local time: the calendar fields of the time stamps and of the archive entries' dates.

#include <ctime>

namespace utils::platform {

// The calendar fields of a moment in the local time zone.
std::tm local_time(std::time_t moment);

}  // namespace utils::platform
