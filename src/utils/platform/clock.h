#pragma once
// Local time: the calendar fields of the time stamps and of the archive entries' dates.

#include <ctime>

namespace utils::platform {

// The calendar fields of a moment in the local time zone.
std::tm local_time(std::time_t moment);

// Settles the local time zone as the system gives it for the rest of the run. Without TZ, glibc's
// mktime looks at /etc/localtime again on every call, a system call each time, and libzip calls mktime
// for every header it reads: twice an entry when an archive is checked. Call it first thing in main,
// before any thread is started, as it sets TZ; elsewhere it does nothing.
void settle_local_time_zone();

}  // namespace utils::platform
