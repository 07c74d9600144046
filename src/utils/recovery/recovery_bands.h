#pragma once
// Recovery slices too many to hold, made in one read of a finished file, band by band of the slices'
// bytes: for each band [b, b + w), band b of every input slice is read (w bytes at k × slice_bytes + b)
// and multiplied into band b of every recovery slice, which then goes out finished. Only w bytes of
// each recovery slice are held, so the file is read once however many recovery slices there are, at
// the cost of reading it out of order, in pieces of w bytes. Each slice's CRC-32 and MD5 are taken in
// the same read, band after band; what needs the bytes in the file's order is whole_file_hashing.h's.
//
// The main thread reads the next group of input bands while worker lanes multiply the last one, each
// lane into its own share of the recovery slices, and each hashing its own share of the input slices.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/base/work_control.h"
#include "utils/recovery/par2_packets.h"

namespace utils {

namespace platform {
class InputFile;
}

// The band's width for count recovery slices of slice_bytes when held_bytes of them may be held: a
// multiple of 64 bytes, at least 4 KiB (or the whole slice), at most the slice.
std::uint64_t recovery_band_bytes(std::uint64_t slice_bytes, std::uint32_t count, std::uint64_t held_bytes);

struct RecoveryBands {
    std::uint64_t slice_bytes = 0;
    std::uint32_t first_exponent = 0;  // recovery slices first_exponent onward
    std::uint32_t count = 0;           // how many, at least 1
    std::uint64_t band_bytes = 0;      // recovery_band_bytes
    bool slice_md5s = false;           // each input slice's MD5 too, besides its CRC-32
};

// Where a finished band of recovery slice first_exponent + index goes, bytes at offset into the
// slice. Called on the lanes' threads, for different slices at once, for each slice once per band in
// increasing offset; what it throws stops the pass.
using FinishedBand = std::function<void(std::uint32_t index, std::uint64_t offset, std::string_view bytes)>;

// Makes the recovery slices of file (its size when opened) and hands each band to finished. Returns
// every input slice's CRC-32 and, when asked, MD5, of the slice padded with zeros. Adds the bytes read
// to progress.bytes_done and calls control.update(progress) between groups of reads and while waiting.
// Throws FileError when the file cannot be read or is shorter than when opened, std::length_error
// past the 32,768 slices of a recovery set, Cancelled when control asks, and what finished throws.
std::vector<Par2Description::Slice> make_recovery_bands(const platform::InputFile& file, const std::string& shown,
                                                        const RecoveryBands& bands, const FinishedBand& finished,
                                                        Progress& progress, const WorkControl& control);

}  // namespace utils
