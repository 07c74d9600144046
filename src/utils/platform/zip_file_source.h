#pragma once
// The archive file as a data source for libzip, opened by its shown path.

#include <string>

#include <zip.h>

namespace utils::platform {

// A libzip source reading the whole file, or null with error set. On Windows it opens the wide native
// path, so Chinese names and paths past 260 characters work; libzip's char path would go through the
// ANSI code page.
zip_source_t* zip_file_source(const std::string& shown_path, zip_error_t* error);

}  // namespace utils::platform
