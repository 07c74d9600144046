#pragma once
// The archive's structure checked by a reader of our own, for everything on which a streaming reader
// (which walks the local headers from the first byte) and a central-directory reader (which starts
// from the end records) could read different archives. libzip finds every entry through the central
// directory and reads past most of the local header, so an archive whose two headers of an entry
// disagree (the local one says "encrypted", or names another file) would pass its check, while 7-Zip
// reports a headers error and other extractors follow the local header.

#include <cstdint>
#include <string>
#include <vector>

#include "utils/base/work_control.h"

namespace utils {

namespace platform {
class InputFile;
}

// One central directory entry as this reader finds it.
struct EntryLayout {
    // Empty when the entry is whole, otherwise why not, naming the field
    // ("its local header disagrees with the central directory: flags").
    std::string fault;
    // Where its data begins, just after its local header; meaningful only when there is no fault.
    std::uint64_t data_offset = 0;
    // As the central directory entry gives them, the ZIP64 extra field's values in place of markers.
    std::uint64_t compressed_bytes = 0;
    std::uint64_t size_bytes = 0;
    std::uint32_t crc = 0;
    std::uint16_t method = 0;
};

// For each central directory entry, in order: its layout and its fault. Checked: its local header
// against it (the name, the method, the flags, the CRC-32 and both sizes, which with a data descriptor
// are zero or the central ones), the disk the entry starts on, which must be the only one, its data
// descriptor where bit 3 says there is one (its signature, CRC-32 and sizes), and that the entries tile
// the file from offset 0 to the central directory (entry_tiling.h). comment_bytes is the archive
// comment's length, which places the end of central directory record at the file's end. Throws
// FileError naming shown_path when the archive as a whole reads differently to different readers: its
// end records do not all name one central directory just before them at the file's end, or that
// directory holds another number of entries or bytes than they say, or is cut short. Throws Cancelled
// when control asks, between entries. The headers of entries that lie close together are read in one
// piece: an archive of many small files has as many local headers.
std::vector<EntryLayout> entry_layouts(const platform::InputFile& file, std::size_t comment_bytes,
                                             const std::string& shown_path, const WorkControl& control = {});

}  // namespace utils
