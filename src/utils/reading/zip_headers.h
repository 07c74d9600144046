#pragma once
// Each entry's local header checked against its central directory entry, by a reader of our own: libzip
// finds every entry through the central directory and reads past most of the local header, so an
// archive whose two headers of an entry disagree (the local one says "encrypted", or names another
// file) would pass its check, while 7-Zip reports a headers error and other extractors follow the local
// header.

#include <string>
#include <vector>

namespace utils {

namespace platform {
class InputFile;
}

// For each central directory entry, in order: empty when its local header agrees with it, otherwise
// why not, naming the field ("its local header disagrees with the central directory: flags"). Compared:
// the name, the method, the flags, the CRC-32 and both sizes where the local header carries them (no
// data descriptor), and the disk the entry starts on, which must be the only one. comment_bytes is the
// archive comment's length, which places the end of central directory record. Throws FileError naming
// shown_path when the central directory cannot be read as the end record describes it.
std::vector<std::string> local_header_faults(const platform::InputFile& file, std::size_t comment_bytes,
                                             const std::string& shown_path);

}  // namespace utils
