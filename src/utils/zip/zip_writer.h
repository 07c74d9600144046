#pragma once
// A ZIP archive writer (PKWARE APPNOTE 6.3): local headers, deflated entry data, the central directory
// and the end records, with ZIP64 fields exactly where a size, offset or count needs them. It knows the
// format and nothing about folders or compression: callers hand it deflated bytes and their facts.
//
// Entries are written one after another: begin_entry, any number of write_data, end_entry, and may be
// compressed elsewhere (on other threads) as long as they are handed over in order. The CRC and sizes
// of an entry are known only when it ends: they are filled into its local header in place, or, for an
// entry streamed in many pieces, written after its data in a data descriptor (general purpose bit 3),
// so that each of its bytes is final as soon as it is written. Each central directory entry keeps the
// MD5 of its entry's data (entry_md5_field.h).

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "utils/base/md5_digest.h"
#include "utils/zip/archive_output.h"

namespace utils {

// The most bytes an entry takes besides its data and its name (held twice, in its local header and in
// its central directory entry): both headers with their ZIP64 fields and the MD5 field, a data
// descriptor, and what deflate adds at most to a file's own bound (zip_writer.cpp checks the sum). The
// archive's length is bounded by this for the slices of its recovery data.
inline constexpr std::uint64_t entry_bytes_at_most_besides_name_and_data = 256;

// The MS-DOS date and time fields of a ZIP entry: local time, two-second steps, years 1980..2107.
struct DosDateTime {
    std::uint16_t time = 0;  // hour << 11 | minute << 5 | second / 2
    std::uint16_t date = 0;  // (year - 1980) << 9 | month << 5 | day
};

// The DOS fields of local calendar fields, seconds rounded down to even; no value for a year before
// 1980 or after 2107, which the date field cannot hold.
std::optional<DosDateTime> dos_date_time(const std::tm& local);

struct EntryHeader {
    std::string name;                  // UTF-8, "/" between components, no leading "/"
    DosDateTime modified;
    std::uint32_t unix_mode = 0;       // file type and permission bits, e.g. 0100644
    std::uint64_t expected_size_bytes = 0;  // the uncompressed size the entry will have
    // The data comes in many pieces and mostly reaches the disk before the entry ends: its CRC and
    // sizes go into a data descriptor after it, instead of into its local header, so that the bytes
    // need not be read back to take the archive's MD5 once the header is filled in.
    bool streamed = false;
};

class ZipWriter {
public:
    // Writes at the current end of out, which must stay open until finish() returns. Tells out which
    // bytes are final (ArchiveOutput::mark_final): all before an entry's local header once the entry
    // begins, and all once finish() returns.
    explicit ZipWriter(ArchiveOutput& out);

    // Writes the entry's local header with room for its CRC and sizes. Throws FileError when the name is
    // longer than the format holds (65535 bytes) or the write fails.
    void begin_entry(const EntryHeader& header);
    // Appends deflated bytes of the current entry. Throws FileError.
    void write_data(std::string_view deflated);
    // Fills in the local header, or writes the data descriptor of a streamed entry; md5 (of the entry's
    // uncompressed data, as 32 lowercase hex digits) goes into its central directory entry. Throws
    // FileError on a failed write, and std::logic_error (a fault of the caller) when the bytes written
    // differ from compressed_size_bytes, when size_bytes differs from the expected size, when the sizes
    // outgrew a local header without ZIP64 fields, or when md5 is no MD5 text.
    void end_entry(std::uint32_t crc32, std::uint64_t compressed_size_bytes, std::uint64_t size_bytes,
                   std::string_view md5);
    // Writes the central directory and the end records. comment is stored as given (its encoding is the
    // caller's) and must be at most 65535 bytes, else FileError. Does not close out.
    void finish(std::string_view comment);

private:
    struct Entry {
        std::string name;
        DosDateTime modified;
        std::uint32_t unix_mode = 0;
        std::uint64_t expected_size_bytes = 0;
        std::uint64_t local_header_offset = 0;
        bool local_zip64 = false;  // the local header carries the ZIP64 sizes
        bool streamed = false;     // its CRC and sizes follow its data in a data descriptor
        std::uint32_t crc32 = 0;
        std::uint64_t compressed_size_bytes = 0;
        std::uint64_t size_bytes = 0;
        Md5Digest md5{};
    };

    // Appends the entry's central directory header to directory_.
    void add_central_header(const Entry& entry);
    // Fills in the CRC and sizes left as zeros in the local header of an entry that is not streamed.
    void write_sizes_into_local_header(const Entry& entry);

    ArchiveOutput& out_;
    Entry entry_;  // the entry begun last
    // The central directory so far: each entry's header is added as the entry ends, so that finishing
    // writes it out without going over every entry again.
    std::string directory_;
    std::uint64_t entry_count_ = 0;  // of the entries ended
    std::string header_bytes_;  // the local header being written, its room kept from entry to entry
    std::uint64_t data_start_ = 0;  // where the open entry's data begins
};

}  // namespace utils
