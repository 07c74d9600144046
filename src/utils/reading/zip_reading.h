#pragma once
// An archive read back with libzip, a ZIP reader that shares no code with the tool's writer, so that
// what it finds is an independent check of what was written.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "utils/base/work_control.h"

namespace utils {

namespace platform {
class InputFile;
}

struct EntryDigest {
    std::string name;              // the bytes stored, which GO writes as UTF-8
    std::uint64_t size_bytes = 0;  // as the central directory gives it
    std::string md5;               // of the inflated data; empty when it could not be read
    std::string error;             // why it could not be read (bad CRC, bad deflate data); empty when read
    // The MD5 kept beside the entry in its central directory entry (zip/entry_md5_field.h), as 32
    // lowercase hex digits; empty in archives written without it.
    std::string kept_md5;
};

struct ArchiveReadBack {
    std::vector<EntryDigest> entries;  // central directory order; folder entries left out
    std::optional<std::string> archive_md5;  // of the archive file itself, when asked for
};

class ZipReading {
public:
    // Opens the archive, checking its structure as zip_headers.h says: an entry at fault there is
    // reported damaged by digest_entries, without being inflated. Throws FileError when it is no
    // regular file, no ZIP archive or is damaged as a whole (truncated, a bad central directory, end
    // records that name different ones), Cancelled when control asks. Every read after this one, of
    // the entries and of the archive's own MD5, reads the file opened here, even when its path is given
    // to another file meanwhile.
    explicit ZipReading(std::string shown_path, const WorkControl& control = {});
    ~ZipReading();

    // The comment's bytes as stored.
    const std::string& comment() const noexcept { return comment_; }

    // Inflates every entry on all cores and checks its CRC-32 and size against the central directory,
    // and that its deflate stream ends exactly at its compressed size; its MD5 is computed from the same
    // bytes. An entry's data is read with one read of the file where its local header ends; entries of
    // up to 32 MiB are inflated whole by libdeflate, larger ones streamed through zlib's inflate in a
    // fixed buffer, and those of methods GO never writes read through libzip. Inflating stops at the
    // recorded size (a bomb gets no further). With with_archive_md5 the archive file is hashed
    // alongside. A damaged entry is reported in its digest; the others are still read. control gets
    // progress (entries and bytes) on the calling thread. Throws Cancelled, and FileError when the
    // archive file itself cannot be read.
    ArchiveReadBack digest_entries(bool with_archive_md5, const WorkControl& control) const;

    // An entry that is a file, as libzip reads its central directory entry (zip_reading.cpp).
    struct FileEntry;

private:
    std::string shown_path_;
    std::unique_ptr<platform::InputFile> file_;
    std::string comment_;
    std::vector<FileEntry> entries_;       // central directory order; folder entries left out
    std::uint64_t entry_bytes_total_ = 0;  // their sizes, as the central directory gives them
};

}  // namespace utils
