#pragma once
// The PAR2 2.0 file format's fixed parts, for the writer and the reader alike: the packet header's
// layout, the packet types a one-file set uses, and the limits of a set this tool makes and reads.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace utils::par2 {

// Every packet starts with a 64-byte header: the magic, the packet's length (header included,
// little-endian, a multiple of 4), the MD5 of the packet from the set's ID on, the set's ID, the type.
inline constexpr std::string_view magic{"PAR2\0PKT", 8};
inline constexpr std::size_t header_bytes = 64;
inline constexpr std::size_t length_at = 8;
inline constexpr std::size_t packet_md5_at = 16;
inline constexpr std::size_t set_id_at = 32;
inline constexpr std::size_t type_at = 48;
inline constexpr std::size_t type_bytes = 16;

inline constexpr std::string_view main_type{"PAR 2.0\0Main\0\0\0\0", type_bytes};
inline constexpr std::string_view file_description_type{"PAR 2.0\0FileDesc", type_bytes};
inline constexpr std::string_view slice_checksums_type{"PAR 2.0\0IFSC\0\0\0\0", type_bytes};
inline constexpr std::string_view recovery_slice_type{"PAR 2.0\0RecvSlic", type_bytes};
inline constexpr std::string_view creator_type{"PAR 2.0\0Creator\0", type_bytes};

// A file's ID is made of the MD5 of its first this many bytes (of all of it when shorter).
inline constexpr std::uint64_t first_bytes_hashed = 16384;

// GF(2^16) has 32,768 constants for input slices: no set can have more slices.
inline constexpr std::uint32_t most_slices = 32768;
// Exponents of recovery slices past the field's order repeat earlier ones.
inline constexpr std::uint32_t most_exponents = 65535;
// Slices larger than this are refused by the reader and never made: past 500 GiB an archive's slices
// stay at this size.
inline constexpr std::uint64_t most_slice_bytes = std::uint64_t{1} << 30;
// What a description packet can hold: the slice checksums of most_slices slices fit in well under this.
inline constexpr std::uint64_t largest_description_packet = std::uint64_t{4} << 20;

// The number of slices of slice_bytes in a file of file_bytes, without the overflow of rounding up
// a length near 2^64.
constexpr std::uint64_t slice_count(std::uint64_t file_bytes, std::uint64_t slice_bytes) noexcept
{
    return file_bytes / slice_bytes + (file_bytes % slice_bytes != 0 ? 1 : 0);
}

// The bytes of slice index that the file holds: slice_bytes, or fewer for the last slice.
constexpr std::uint64_t slice_recorded_bytes(std::uint64_t index, std::uint64_t slice_bytes,
                                             std::uint64_t file_bytes) noexcept
{
    const std::uint64_t offset = index * slice_bytes;
    return offset >= file_bytes ? 0 : (file_bytes - offset < slice_bytes ? file_bytes - offset : slice_bytes);
}

}  // namespace utils::par2
