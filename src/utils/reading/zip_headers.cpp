#include "utils/reading/zip_headers.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "utils/base/errors.h"
#include "utils/base/little_endian.h"
#include "utils/platform/file_io.h"

namespace utils {

namespace {

// The records' signatures and fixed sizes, as the ZIP APPNOTE gives them.
constexpr std::uint32_t local_header_signature = 0x04034b50;
constexpr std::uint32_t central_header_signature = 0x02014b50;
constexpr std::uint32_t end_signature = 0x06054b50;
constexpr std::uint32_t zip64_end_signature = 0x06064b50;
constexpr std::uint32_t zip64_locator_signature = 0x07064b50;
constexpr std::size_t local_header_bytes = 30;
constexpr std::size_t central_header_bytes = 46;
constexpr std::size_t end_bytes = 22;
constexpr std::size_t zip64_locator_bytes = 20;
constexpr std::size_t zip64_end_bytes = 56;
constexpr std::uint16_t zip64_extra_id = 0x0001;
constexpr std::uint32_t in_zip64_extra = 0xFFFFFFFF;
constexpr std::uint16_t descriptor_flag = 0x0008;

std::uint16_t le16(std::string_view bytes, std::size_t at) { return static_cast<std::uint16_t>(little_endian(bytes, at, 2)); }
std::uint32_t le32(std::string_view bytes, std::size_t at) { return static_cast<std::uint32_t>(little_endian(bytes, at, 4)); }
std::uint64_t le64(std::string_view bytes, std::size_t at) { return little_endian(bytes, at, 8); }

// Exactly size bytes at offset, or fewer where the file ends.
std::string read_bytes(const platform::InputFile& file, std::uint64_t offset, std::size_t size)
{
    std::string bytes(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        const std::size_t got = file.read_at(offset + done, bytes.data() + done, size - done);
        if (got == 0) break;
        done += got;
    }
    bytes.resize(done);
    return bytes;
}

// The ZIP64 extra field's values in the order the APPNOTE gives them, each present only where its
// 32-bit field says so: the values read in place of those fields.
struct Zip64Values {
    std::optional<std::uint64_t> size;
    std::optional<std::uint64_t> compressed_size;
    std::optional<std::uint64_t> offset;
    std::optional<std::uint32_t> disk;
};

Zip64Values zip64_values(std::string_view extra, bool size, bool compressed_size, bool offset, bool disk)
{
    Zip64Values values;
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const std::uint16_t id = le16(extra, at);
        const std::size_t length = le16(extra, at + 2);
        const std::string_view data = extra.substr(at + 4, std::min(length, extra.size() - at - 4));
        at += 4 + length;
        if (id != zip64_extra_id) continue;
        std::size_t next = 0;
        const auto take = [&](std::size_t width, bool present) -> std::optional<std::uint64_t> {
            if (!present || next + width > data.size()) return std::nullopt;
            next += width;
            return little_endian(data, next - width, width);
        };
        values.size = take(8, size);
        values.compressed_size = take(8, compressed_size);
        values.offset = take(8, offset);
        if (const auto found = take(4, disk)) values.disk = static_cast<std::uint32_t>(*found);
        break;
    }
    return values;
}

struct CentralDirectory {
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
    std::uint64_t entries = 0;
};

CentralDirectory find_central_directory(const platform::InputFile& file, std::size_t comment_bytes,
                                        const std::string& shown_path)
{
    const auto unreadable = [&] {
        return FileError("cannot read archive", shown_path, "its central directory is not where its end record says");
    };
    // The end record is the last one whose comment has the comment's length: bytes may follow it.
    const std::uint64_t tail_bytes = std::min<std::uint64_t>(file.size_bytes(), end_bytes + 0xFFFF + 1024);
    const std::string tail = read_bytes(file, file.size_bytes() - tail_bytes, static_cast<std::size_t>(tail_bytes));
    std::size_t at = tail.size() < end_bytes + comment_bytes ? std::string::npos : tail.size() - end_bytes - comment_bytes;
    while (at != std::string::npos && !(le32(tail, at) == end_signature && le16(tail, at + 20) == comment_bytes))
        at = at == 0 ? std::string::npos : at - 1;
    if (at == std::string::npos) throw unreadable();
    const std::uint64_t end_offset = file.size_bytes() - tail.size() + at;
    const std::string_view end = std::string_view(tail).substr(at, end_bytes);
    CentralDirectory directory{le32(end, 16), le32(end, 12), le16(end, 10)};
    if (end_offset >= zip64_locator_bytes) {
        const std::string locator = read_bytes(file, end_offset - zip64_locator_bytes, zip64_locator_bytes);
        if (locator.size() == zip64_locator_bytes && le32(locator, 0) == zip64_locator_signature) {
            const std::string zip64_end = read_bytes(file, le64(locator, 8), zip64_end_bytes);
            if (zip64_end.size() != zip64_end_bytes || le32(zip64_end, 0) != zip64_end_signature) throw unreadable();
            directory = {le64(zip64_end, 48), le64(zip64_end, 40), le64(zip64_end, 32)};
        }
    }
    if (directory.offset + directory.bytes > end_offset) throw unreadable();
    return directory;
}

// Why the local header at the central entry's offset disagrees with it, or empty.
std::string local_header_fault(const platform::InputFile& file, std::string_view central, std::string_view name,
                               std::string_view central_extra)
{
    const std::uint16_t flags = le16(central, 8);
    const std::uint16_t method = le16(central, 10);
    const std::uint32_t crc = le32(central, 16);
    const std::uint32_t compressed32 = le32(central, 20);
    const std::uint32_t size32 = le32(central, 24);
    const std::uint16_t disk16 = le16(central, 34);
    const std::uint32_t offset32 = le32(central, 42);
    const Zip64Values wide = zip64_values(central_extra, size32 == in_zip64_extra, compressed32 == in_zip64_extra,
                                          offset32 == in_zip64_extra, disk16 == 0xFFFF);
    const std::uint64_t size = wide.size.value_or(size32);
    const std::uint64_t compressed = wide.compressed_size.value_or(compressed32);
    const std::uint64_t offset = wide.offset.value_or(offset32);
    const std::uint32_t disk = wide.disk.value_or(disk16);
    if (disk != 0) return "its central directory entry names another disk (" + std::to_string(disk) + ")";

    const std::string disagrees = "its local header disagrees with the central directory: ";
    // One read for the header, its name and an extra field as long as the central one: a second only
    // when the local extra field is longer. An archive of many small files has as many local headers.
    std::string local = read_bytes(file, offset, local_header_bytes + name.size() + central_extra.size());
    if (local.size() < local_header_bytes || le32(local, 0) != local_header_signature)
        return "no local header where the central directory says";
    const std::size_t name_bytes = le16(local, 26);
    const std::size_t extra_bytes = le16(local, 28);
    const std::size_t header_bytes = local_header_bytes + name_bytes + extra_bytes;
    if (local.size() < header_bytes) local = read_bytes(file, offset, header_bytes);
    if (local.size() < header_bytes) return "no local header where the central directory says";
    const std::string_view local_tail = std::string_view(local).substr(local_header_bytes, name_bytes + extra_bytes);
    if (local_tail.substr(0, name_bytes) != name) return disagrees + "name";
    if (le16(local, 8) != method) return disagrees + "method";
    if (le16(local, 6) != flags) return disagrees + "flags";
    // With a data descriptor, the local header leaves the CRC-32 and the sizes to it.
    if (flags & descriptor_flag) return {};
    if (le32(local, 14) != crc) return disagrees + "CRC-32";
    const std::uint32_t local_compressed32 = le32(local, 18);
    const std::uint32_t local_size32 = le32(local, 22);
    const Zip64Values local_wide = zip64_values(local_tail.substr(name_bytes), local_size32 == in_zip64_extra,
                                                local_compressed32 == in_zip64_extra, false, false);
    if (local_wide.size.value_or(local_size32) != size || local_wide.compressed_size.value_or(local_compressed32) != compressed)
        return disagrees + "sizes";
    return {};
}

}  // namespace

std::vector<std::string> local_header_faults(const platform::InputFile& file, std::size_t comment_bytes,
                                             const std::string& shown_path)
{
    const CentralDirectory directory = find_central_directory(file, comment_bytes, shown_path);
    const std::string entries = read_bytes(file, directory.offset, static_cast<std::size_t>(directory.bytes));
    std::vector<std::string> faults;
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < directory.entries; ++i) {
        if (at + central_header_bytes > entries.size() || le32(entries, at) != central_header_signature)
            throw FileError("cannot read archive", shown_path, "its central directory is cut short");
        const std::string_view central = std::string_view(entries).substr(at, central_header_bytes);
        const std::size_t name_bytes = le16(central, 28);
        const std::size_t extra_bytes = le16(central, 30);
        const std::size_t comment = le16(central, 32);
        if (at + central_header_bytes + name_bytes + extra_bytes + comment > entries.size())
            throw FileError("cannot read archive", shown_path, "its central directory is cut short");
        const std::string_view name = std::string_view(entries).substr(at + central_header_bytes, name_bytes);
        const std::string_view extra = std::string_view(entries).substr(at + central_header_bytes + name_bytes, extra_bytes);
        faults.push_back(local_header_fault(file, central, name, extra));
        at += central_header_bytes + name_bytes + extra_bytes + comment;
    }
    return faults;
}

}  // namespace utils
