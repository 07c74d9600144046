#pragma once
// Local time: the calendar fields of the time stamps and of the archive entries' dates.

#include <ctime>
#include <string>

namespace utils::platform {

// The calendar fields of a moment in the local time zone.
std::tm local_time(std::time_t moment);

// The last modification time of the file at a shown path, as seconds since the epoch. Throws FileError.
std::time_t file_modified_time(const std::string& shown_path);

}  // namespace utils::platform
