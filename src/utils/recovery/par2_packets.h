#pragma once
// The packets of a PAR2 2.0 recovery set (the Parity Volume Set specification 2.0) for one file: each
// a 64-byte header (magic, length, the packet's MD5, the set's ID, the type) and a body padded to a
// multiple of 4 bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "utils/base/md5_digest.h"
#include "utils/recovery/par2_format.h"

namespace utils {

// What describes a one-file recovery set: what a reader needs to find the file's slices and check them.
struct Par2Description {
    std::uint64_t slice_bytes = 0;
    std::string file_name;       // UTF-8, as the files beside it are named
    std::uint64_t file_bytes = 0;
    Md5Digest file_md5{};
    Md5Digest first_16k_md5{};   // of the file's first 16 KiB, or the whole file when shorter
    struct Slice {
        Md5Digest md5;           // of the slice, the last one padded with zeros to slice_bytes
        std::uint32_t crc32;
    };
    std::vector<Slice> slices;
};

// The file's ID: the MD5 of its first 16 KiB's MD5, its length and its name.
Md5Digest par2_file_id(const Par2Description& description);
// The set's ID: the MD5 of the main packet's body.
Md5Digest par2_set_id(const Par2Description& description);

// The packets every PAR2 file of the set carries: main, file description, slice checksums, creator.
std::string par2_description_packets(const Par2Description& description);
// One recovery slice's packet: its exponent and its bytes (slice_bytes of them).
std::string par2_recovery_packet(const Md5Digest& set_id, std::uint32_t exponent, std::string_view slice);

// A recovery slice's packet in parts, for slices made band by band and never held whole, whose MD5 is
// known only once the whole slice is: the slice lies par2_recovery_slice_at bytes into the packet, the
// packet's MD5 is that of par2_recovery_packet_covered_start followed by the slice, and
// par2_recovery_packet_start is then the packet's bytes before the slice. slice_bytes must be a
// multiple of 4 (std::logic_error otherwise).
inline constexpr std::uint64_t par2_recovery_slice_at = 68;
std::uint64_t par2_recovery_packet_bytes(std::uint64_t slice_bytes);
std::string par2_recovery_packet_covered_start(const Md5Digest& set_id, std::uint32_t exponent);
std::string par2_recovery_packet_start(const Md5Digest& set_id, std::uint32_t exponent, std::uint64_t slice_bytes,
                                       const Md5Digest& packet_md5);

}  // namespace utils
