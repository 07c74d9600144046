/*
 * Builds the packets of a one-file recovery set in memory. Bodies are put together field by field
 * with little-endian numbers, padded, hashed together with the set's ID and the type, and placed
 * behind a header. The IDs depend on each other in one direction: the file's ID goes into the main
 * body, whose MD5 is the set's ID. A recovery packet can be made whole or in parts, and for the
 * same slice both ways must give the same bytes.
 */
#include "utils/recovery/par2_packets.h"

#include <stdexcept>

#include "utils/base/version.h"
#include "utils/platform/md5.h"

namespace utils {

namespace {

void append_le(std::string& out, std::uint64_t value, int bytes)
{
    // The cast keeps the low 8 bits of each shift, so 68 in 4 bytes becomes 44 00 00 00 in
    // hexadecimal. bytes must not exceed 8, the width of value.
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
}

void append(std::string& out, const Md5Digest& digest)
{
    out.append(reinterpret_cast<const char*>(digest.data()), digest.size());
}

// Zeros up to a multiple of 4 bytes, as every packet's body is.
void pad(std::string& body)
{
    // The outer remainder turns 4 into 0 for a body that is already aligned: 9 bytes gain 3 zeros,
    // 8 gain none.
    body.append((4 - body.size() % 4) % 4, '\0');
}

// The 64 bytes before a packet's body. The packet's MD5 covers what follows it: the set's ID, the type
// and the body.
std::string packet_header(const Md5Digest& set_id, std::string_view type, std::uint64_t body_bytes,
                          const Md5Digest& packet_md5)
{
    std::string out(par2::magic);
    append_le(out, par2::header_bytes + body_bytes, 8);  // the packet's length, header included
    append(out, packet_md5);
    append(out, set_id);
    out.append(type.data(), type.size());
    return out;
}

std::string packet(const Md5Digest& set_id, std::string_view type, std::string body)
{
    // Padding comes first because both the MD5 and the length in the header include the zeros.
    pad(body);
    std::string covered;
    append(covered, set_id);
    covered.append(type.data(), type.size());
    covered += body;
    return packet_header(set_id, type, body.size(), platform::md5_of(covered)) + body;
}

// A recovery slice's body is its exponent and the slice, which needs no padding when it is a
// multiple of 4 bytes long, as slices are.
void check_recovery_slice_bytes(std::uint64_t slice_bytes)
{
    if (slice_bytes % 4 != 0)
        throw std::logic_error("recovery slice of " + std::to_string(slice_bytes) + " bytes, not a multiple of 4");
}

// The body is 8 + 4 + 16 = 28 bytes, already a multiple of 4, so the set's ID hashed from it here
// matches the body that packet() writes.
std::string main_body(const Par2Description& description)
{
    std::string body;
    append_le(body, description.slice_bytes, 8);
    append_le(body, 1, 4);  // files in the recovery set
    append(body, par2_file_id(description));
    return body;
}

}  // namespace

Md5Digest par2_file_id(const Par2Description& description)
{
    std::string hashed;
    append(hashed, description.first_16k_md5);
    append_le(hashed, description.file_bytes, 8);
    // The name is hashed without the zeros that pad it in its packet, so a reader must cut them
    // off before working out this ID.
    hashed += description.file_name;
    return platform::md5_of(hashed);
}

Md5Digest par2_set_id(const Par2Description& description)
{
    return platform::md5_of(main_body(description));
}

std::string par2_description_packets(const Par2Description& description)
{
    const Md5Digest set_id = par2_set_id(description);
    const Md5Digest file_id = par2_file_id(description);

    std::string file_description;
    append(file_description, file_id);
    append(file_description, description.file_md5);
    append(file_description, description.first_16k_md5);
    append_le(file_description, description.file_bytes, 8);
    file_description += description.file_name;

    std::string checksums;
    append(checksums, file_id);
    // An entry carries no slice number, so the slices must be in file order. Each takes 20 bytes
    // after the file's ID: three slices make a body of 76.
    for (const Par2Description::Slice& slice : description.slices) {
        append(checksums, slice.md5);
        append_le(checksums, slice.crc32, 4);
    }

    return packet(set_id, par2::main_type, main_body(description)) +
           packet(set_id, par2::file_description_type, std::move(file_description)) +
           packet(set_id, par2::slice_checksums_type, std::move(checksums)) +
           packet(set_id, par2::creator_type, std::string("Tarnwick ") + program_version());
}

std::string par2_recovery_packet(const Md5Digest& set_id, std::uint32_t exponent, std::string_view slice)
{
    std::string body;
    append_le(body, exponent, 4);
    body += slice;
    return packet(set_id, par2::recovery_slice_type, std::move(body));
}

std::uint64_t par2_recovery_packet_bytes(std::uint64_t slice_bytes)
{
    check_recovery_slice_bytes(slice_bytes);
    return par2_recovery_slice_at + slice_bytes;
}

// These 36 bytes are the set's ID, the type and the exponent, in the order packet() hashes them; a
// change to that order must be made in both places.
std::string par2_recovery_packet_covered_start(const Md5Digest& set_id, std::uint32_t exponent)
{
    std::string covered;
    append(covered, set_id);
    covered.append(par2::recovery_slice_type.data(), par2::recovery_slice_type.size());
    append_le(covered, exponent, 4);
    return covered;
}

std::string par2_recovery_packet_start(const Md5Digest& set_id, std::uint32_t exponent, std::uint64_t slice_bytes,
                                       const Md5Digest& packet_md5)
{
    check_recovery_slice_bytes(slice_bytes);
    // The 4 counts the exponent, so the header records 64 + 4 + slice_bytes, the same length that
    // par2_recovery_packet_bytes gives.
    std::string start = packet_header(set_id, par2::recovery_slice_type, 4 + slice_bytes, packet_md5);
    append_le(start, exponent, 4);
    return start;
}

}  // namespace utils
