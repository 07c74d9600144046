#pragma once
// The time stamps the record, the archive comment and the log carry, in local time.

#include <string>

namespace utils {

// The current local time as "%Y-%m-%d %H:%M:%S", for example "2024-03-05 07:08:09".
std::string get_current_time();
// Today's local date as "%Y-%m-%d", for example "2024-03-05".
std::string get_current_date();
// A message as the log shows it, in the window and on the console: the current time, a space, the
// message and a line break: "2024-03-05 07:08:09 cannot read file ...\n".
std::string log_line(const std::string& message);

}  // namespace utils
