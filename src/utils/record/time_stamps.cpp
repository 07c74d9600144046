/*
 * Formats the system clock's present moment as local time with strftime; the date, the time and
 * the log line all pass through one helper.
 */
#include "utils/record/time_stamps.h"

#include <array>
#include <ctime>

#include "utils/platform/clock.h"

namespace utils {

namespace {

std::string format_now(const char* format)
{
    const std::tm now = platform::local_time(std::time(nullptr));
    std::array<char, 64> text{};
    // strftime returns 0 when the text does not fit, which would give an empty string; the longest
    // format here takes 19 characters for a four-digit year.
    const std::size_t length = std::strftime(text.data(), text.size(), format, &now);
    return std::string(text.data(), length);
}

}  // namespace

std::string get_current_time()
{
    return format_now("%Y-%m-%d %H:%M:%S");
}

std::string get_current_date()
{
    return format_now("%Y-%m-%d");
}

std::string log_line(const std::string& message)
{
    return get_current_time() + " " + message + "\n";
}

}  // namespace utils
