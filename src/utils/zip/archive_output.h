#pragma once
// The archive's file as the ZIP writer writes it, its MD5 taken as its bytes become final, so that it is
// known once the archive is written without reading the whole file again.
//
// The ZIP writer overwrites the CRC and sizes in an entry's local header once the entry's data is
// written; it says which bytes it will not overwrite any more (mark_final). Those are hashed, in the
// file's order, on a thread of their own while the writing goes on: copied from the bytes the file still
// gathers, or read back where they went to the disk already (the data of a large entry that was written
// before its header could be filled in).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "utils/base/serial_work.h"
#include "utils/platform/file_io.h"
#include "utils/platform/md5.h"

namespace utils {

class ArchiveOutput {
public:
    // Writes at the end of out, to which nothing is written yet. out must stay open until finish() has
    // returned or this is destroyed.
    explicit ArchiveOutput(platform::OutputFile& out) : out_(out) {}
    // Stops the hashing, waiting for a read-back under way.
    ~ArchiveOutput() = default;
    ArchiveOutput(const ArchiveOutput&) = delete;
    ArchiveOutput& operator=(const ArchiveOutput&) = delete;

    void write(std::string_view bytes) { out_.write(bytes); }
    // Overwrites bytes at an earlier offset, none of them final.
    void write_at(std::uint64_t offset, const void* data, std::size_t size);
    std::uint64_t position() const noexcept { return out_.position(); }
    const std::string& shown_path() const noexcept { return out_.shown_path(); }

    // Passes every byte, once final, to sink too, in the file's order, on the hashing thread (what sink
    // throws fails the hashing). Called before any byte is final.
    void pass_final_bytes_to(std::function<void(std::string_view)> sink);

    // No byte before offset will be overwritten any more. Throws FileError when reading back bytes
    // marked before failed.
    void mark_final(std::uint64_t offset);
    // Waits for the hashing and gives the MD5 text of the whole file, every byte of which is marked
    // final. Call before out is closed. Throws FileError when reading back failed.
    std::string finish();

private:
    void hand_over_copied();
    // On the hashing thread: the next final bytes.
    void take_final(std::string_view bytes);

    platform::OutputFile& out_;
    std::uint64_t final_up_to_ = 0;  // the bytes before it are final, and hashed or on their way there
    std::string copied_;             // final bytes copied from those out gathers, not yet handed over
    // Of the hashing thread: the file's MD5 so far, who else takes the bytes, and what it reads back into.
    platform::Md5 md5_;
    std::function<void(std::string_view)> also_to_;
    std::string read_back_piece_;
    // One thread, so the bytes reach the MD5 in the file's order. Declared last, so that it is destroyed
    // first: destroying it waits for the running task, which uses the members above.
    SerialWork hashing_;
};

}  // namespace utils
