#pragma once
// An open archive file as a data source for libzip.

#include <zip.h>

#include "utils/platform/file_io.h"

namespace utils {

// A libzip source reading the whole of file, which must outlive it, or null with error set. Each
// source keeps its own position and reads with InputFile::read_at, so the sources of several threads
// share the one open file: they read one archive even when its path is given to another file
// meanwhile (GO moving a new archive over it).
zip_source_t* zip_file_source(const platform::InputFile& file, zip_error_t* error);

}  // namespace utils
