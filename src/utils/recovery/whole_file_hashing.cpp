/*
 * Takes a file's MD5, the MD5 of its first bytes and a CRC-32 for each slice in one in-order pass.
 * The constructor queues read on the SerialWork thread, which leaves its result in hashes_; wait
 * lets that task end before it moves the result out. While the read runs, the threads share just
 * the atomics stopping_ and bytes_read_.
 */
#include "utils/recovery/whole_file_hashing.h"

#include <algorithm>
#include <libdeflate.h>

#include "utils/base/errors.h"
#include "utils/platform/file_io.h"
#include "utils/platform/md5.h"
#include "utils/recovery/par2_packets.h"

namespace utils {

namespace {

constexpr std::size_t piece_bytes = 1u << 20;

}  // namespace

WholeFileHashing::WholeFileHashing(const platform::InputFile& file, const std::string& shown, std::uint64_t slice_bytes)
{
    // shown is copied into the task, since the caller's string may be gone before the read ends.
    reading_.submit([this, &file, shown, slice_bytes] { hashes_ = read(file, shown, slice_bytes); });
}

WholeFileHashing::~WholeFileHashing()
{
    // read checks this before each piece, so destroying reading_, which follows this body, need
    // not wait for the rest of the file.
    stopping_ = true;
}

WholeFileHashing::Hashes WholeFileHashing::wait(const WorkControl& control, const Progress& progress)
{
    reading_.wait_until(0, report_interval, [&] { control.update(progress); });
    return std::move(hashes_);
}

WholeFileHashing::Hashes WholeFileHashing::read(const platform::InputFile& file, const std::string& shown,
                                                std::uint64_t slice_bytes)
{
    const std::uint64_t file_bytes = file.size_bytes();
    platform::Md5 file_md5;
    platform::Md5 first_16k;
    Hashes hashes;
    hashes.slice_crc32s.push_back(0);
    std::uint64_t slice_filled = 0;  // of the slice whose CRC is the last one
    std::string piece(piece_bytes, '\0');
    // Bytes (real ones, then the last slice's padding of zeros) into the slices' CRCs, slice by slice.
    const auto add_to_slices = [&](const char* bytes, std::uint64_t size) {
        while (size > 0) {
            // A slice is opened only when more bytes come, so a file that ends on a boundary gets
            // no extra one: 8 bytes in slices of 4 give two CRCs and no padding.
            if (slice_filled == slice_bytes) {
                hashes.slice_crc32s.push_back(0);
                slice_filled = 0;
            }
            const auto taken = static_cast<std::size_t>(std::min(size, slice_bytes - slice_filled));
            hashes.slice_crc32s.back() = static_cast<std::uint32_t>(libdeflate_crc32(hashes.slice_crc32s.back(), bytes, taken));
            slice_filled += taken;
            bytes += taken;
            size -= taken;
        }
    };
    for (std::uint64_t offset = 0; offset < file_bytes && !stopping_;) {
        const std::size_t got = file.read_at(offset, piece.data(), piece.size());
        if (got == 0) throw FileError("cannot read file", shown, "it changed while it was read");
        // Bytes past the size taken at the start are left out if the file has grown.
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(got, file_bytes - offset));
        file_md5.update(piece.data(), size);
        if (offset < par2::first_bytes_hashed)
            first_16k.update(piece.data(), static_cast<std::size_t>(std::min<std::uint64_t>(size, par2::first_bytes_hashed - offset)));
        add_to_slices(piece.data(), size);
        offset += size;
        bytes_read_.fetch_add(size, std::memory_order_relaxed);
    }
    if (stopping_) return {};  // the caller has given up waiting
    // The last slice's padding (a whole slice of zeros for an empty file).
    std::fill(piece.begin(), piece.end(), '\0');
    // Padding goes into the last CRC but not the MD5s: 10 bytes in slices of 4 leave 2 zeros to
    // add.
    for (std::uint64_t left = slice_bytes - slice_filled; left > 0;) {
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
        add_to_slices(piece.data(), size);
        left -= size;
    }
    hashes.file_md5 = file_md5.digest();
    hashes.first_16k_md5 = first_16k.digest();
    return hashes;
}

}  // namespace utils
