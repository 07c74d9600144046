#pragma once
// Recovery slices made from a file's bytes as they come, in the file's order: GO hands it the archive's
// bytes as they become final, protect reads them from the file. Each full slice is hashed and multiplied
// into the recovery slices on threads of its own while the bytes keep coming, so the caller only copies.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "utils/base/serial_work.h"
#include "utils/platform/md5.h"
#include "utils/recovery/par2_packets.h"

namespace utils {

// What a stream hashes besides making recovery slices: nothing (the slices are known), each slice's
// MD5 and CRC-32 and the first 16 KiB's MD5, or those and the whole file's MD5 too.
enum class StreamHashing { none, slices, slices_and_file };

class RecoveryStream {
public:
    // Recovery slices first_exponent onward (count of them) of slices of slice_bytes. Holds count ×
    // slice_bytes, and a few slices on their way.
    RecoveryStream(std::uint64_t slice_bytes, std::uint32_t first_exponent, std::uint32_t count, StreamHashing hashing);
    ~RecoveryStream();
    RecoveryStream(const RecoveryStream&) = delete;
    RecoveryStream& operator=(const RecoveryStream&) = delete;

    // The file's next bytes. Waits while the threads are several slices behind. Throws
    // std::length_error past the 32,768 slices a recovery set can have.
    void add(std::string_view bytes);
    // After the last byte: the last slice padded with zeros, and every slice done.
    void finish();

    std::uint64_t slice_bytes() const noexcept { return slice_bytes_; }
    std::uint64_t bytes_added() const noexcept { return bytes_added_; }
    std::uint32_t first_exponent() const noexcept { return first_exponent_; }
    // After finish(): the recovery slices, in exponent order, handed over, so that the memory they
    // take is freed once they are written, before a band pass makes the others.
    std::vector<std::string> take_recovery_slices() noexcept { return std::exchange(sums_, {}); }
    // After finish(), hashing slices: every slice's checksums and the first 16 KiB's MD5.
    std::vector<Par2Description::Slice> slices() const { return {slices_.begin(), slices_.end()}; }
    Md5Digest first_16k_md5() { return first_16k_.digest(); }
    // After finish(), hashing the file too: its MD5.
    Md5Digest file_md5() { return file_md5_.digest(); }

private:
    // A full slice, of which the first real_bytes are the file's (the rest pads the last slice).
    void hand_over(std::string slice, std::size_t real_bytes);
    void hash_and_multiply_batch();

    struct Batched {
        std::shared_ptr<const std::string> bytes;
        std::uint16_t constant;
    };

    std::uint64_t slice_bytes_;
    std::uint32_t first_exponent_;
    StreamHashing hashing_kind_;
    std::uint64_t bytes_added_ = 0;
    std::uint32_t slices_handed_over_ = 0;
    std::string filling_;          // the slice being filled
    std::vector<Batched> batch_;   // full slices not yet multiplied
    platform::Md5 first_16k_;
    platform::Md5 file_md5_;
    std::vector<std::string> sums_;
    std::deque<Par2Description::Slice> slices_;  // a deque: the hashing thread fills in earlier ones
    // Each lane multiplies every batch into its own share of the recovery slices, one batch after
    // another; one more hashes the slices, and another the file. Declared last, so that their threads
    // stop first.
    std::vector<std::unique_ptr<SerialWork>> lanes_;
    std::unique_ptr<SerialWork> hashing_;
    std::unique_ptr<SerialWork> file_hashing_;
};

}  // namespace utils
