/*
 * Opens the whole file as a libzip source: start 0, and length -1 for everything up to its end.
 */
#include "utils/platform/zip_file_source.h"

#include "utils/platform/paths.h"

namespace utils::platform {

zip_source_t* zip_file_source(const std::string& shown_path, zip_error_t* error)
{
#ifdef _WIN32
    return zip_source_win32w_create(native_path(shown_path).c_str(), 0, -1, error);
#else
    return zip_source_file_create(native_path(shown_path).c_str(), 0, -1, error);
#endif
}

}  // namespace utils::platform
