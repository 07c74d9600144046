#pragma once
// The hashes of a file that need its bytes in the file's order: its MD5 and its first 16 KiB's MD5.
// A band pass (recovery_bands.h) reads each slice in pieces, band by band, which cannot give them
// without holding the file; this second read, in order and on a thread of its own, runs meanwhile.
// It also takes each slice's CRC-32, which the band pass takes too: equal CRCs tell that both reads
// saw the same bytes, so a file changed between them is caught even where its modification time is not.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "utils/base/md5_digest.h"
#include "utils/base/serial_work.h"
#include "utils/base/work_control.h"

namespace utils {

namespace platform {
class InputFile;
}

class WholeFileHashing {
public:
    struct Hashes {
        Md5Digest file_md5{};
        Md5Digest first_16k_md5{};  // of the first 16 KiB, or the whole file when shorter
        // Of each slice padded with zeros to its length, as a recovery set's slice checksums take it.
        std::vector<std::uint32_t> slice_crc32s;
    };

    // Starts reading file, which must outlive this object, as slices of slice_bytes, the size it had
    // when opened. shown names it in errors.
    WholeFileHashing(const platform::InputFile& file, const std::string& shown, std::uint64_t slice_bytes);
    // Stops the read, if it is still going, and waits for its thread.
    ~WholeFileHashing();
    WholeFileHashing(const WholeFileHashing&) = delete;
    WholeFileHashing& operator=(const WholeFileHashing&) = delete;

    // Bytes read so far; any thread may ask.
    std::uint64_t bytes_read() const noexcept { return bytes_read_.load(std::memory_order_relaxed); }

    // Waits for the hashes, calling control.update(progress) now and then meanwhile; call it once.
    // Throws FileError when the file cannot be read or is shorter than when it was opened; Cancelled
    // when control asks.
    Hashes wait(const WorkControl& control, const Progress& progress);

private:
    Hashes read(const platform::InputFile& file, const std::string& shown, std::uint64_t slice_bytes);

    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> bytes_read_{0};
    Hashes hashes_;  // once the read has ended
    // Declared last, so that its thread stops first.
    SerialWork reading_;
};

}  // namespace utils
