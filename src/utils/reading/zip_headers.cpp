#include "utils/reading/zip_headers.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "utils/base/errors.h"
#include "utils/base/little_endian.h"
#include "utils/platform/file_io.h"
#include "utils/reading/entry_tiling.h"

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
constexpr std::uint32_t descriptor_signature = 0x08074b50;
constexpr std::uint16_t in_zip64_end = 0xFFFF;  // an end record's count that sends readers to the ZIP64 one

std::uint16_t le16(std::string_view bytes, std::size_t at) { return static_cast<std::uint16_t>(little_endian(bytes, at, 2)); }
std::uint32_t le32(std::string_view bytes, std::size_t at) { return static_cast<std::uint32_t>(little_endian(bytes, at, 4)); }
std::uint64_t le64(std::string_view bytes, std::size_t at) { return little_endian(bytes, at, 8); }

// a + b, or the largest value where that does not fit: a size read from a hostile archive may be any.
std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b)
{
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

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

// The file's bytes around the last ones asked for, kept: the local headers and data descriptors of
// small entries lie close together, and one read of the file serves many of them.
class HeaderWindow {
public:
    explicit HeaderWindow(const platform::InputFile& file) : file_(file) {}

    // Exactly size bytes at offset, or fewer where the file ends; valid until the next call.
    std::string_view bytes(std::uint64_t offset, std::size_t size)
    {
        const bool held = offset >= start_ && offset - start_ <= held_.size() && size <= held_.size() - (offset - start_);
        if (!held) {
            held_ = read_bytes(file_, offset, std::max(size, window_bytes));
            start_ = offset;
        }
        return std::string_view(held_).substr(static_cast<std::size_t>(offset - start_), size);
    }

private:
    // Past a large entry's data the next header is a read away whatever the window: small enough that
    // such a read costs little more than the header alone.
    static constexpr std::size_t window_bytes = std::size_t{64} << 10;

    const platform::InputFile& file_;
    std::uint64_t start_ = 0;
    std::string held_;
};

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

// The central directory that every end record names. A reader takes it from the end of central
// directory record, or from the ZIP64 end record that the locator before it points at, or from the
// ZIP64 end record it expects just before the locator, or from the last end record signature it finds
// in the file's tail: an archive is read alike by all of them only when there is one of each, back to
// back at the file's end, and all name the same directory, which ends where they begin. Anything else
// makes the whole archive unreadable: which entries it holds depends on the reader.
CentralDirectory find_central_directory(const platform::InputFile& file, std::size_t comment_bytes,
                                        const std::string& shown_path)
{
    const auto unreadable = [&](const std::string& cause) { return FileError("cannot read archive", shown_path, cause); };
    if (file.size_bytes() < end_bytes + comment_bytes) throw unreadable("its end record is not at the end of the file");
    const std::uint64_t end_offset = file.size_bytes() - end_bytes - comment_bytes;
    const std::string end_and_comment = read_bytes(file, end_offset, end_bytes + comment_bytes);
    if (end_and_comment.size() != end_bytes + comment_bytes || le32(end_and_comment, 0) != end_signature ||
        le16(end_and_comment, 20) != comment_bytes)
        throw unreadable("its end record is not at the end of the file");
    // A reader that takes the last signature in the tail would take one inside the comment.
    if (end_and_comment.find("PK\x05\x06", end_bytes) != std::string::npos)
        throw unreadable("its comment holds another end record");
    const std::string_view end = std::string_view(end_and_comment).substr(0, end_bytes);
    if (le16(end, 4) != 0 || le16(end, 6) != 0) throw unreadable("it spans several disks");
    if (le16(end, 8) != le16(end, 10)) throw unreadable("its end records disagree on the number of entries");
    CentralDirectory directory{le32(end, 16), le32(end, 12), le16(end, 10)};
    std::uint64_t records_offset = end_offset;  // where the end records begin: the directory ends there

    const std::string locator =
        end_offset >= zip64_locator_bytes ? read_bytes(file, end_offset - zip64_locator_bytes, zip64_locator_bytes) : "";
    if (locator.size() == zip64_locator_bytes && le32(locator, 0) == zip64_locator_signature) {
        if (le32(locator, 4) != 0 || le32(locator, 16) != 1) throw unreadable("it spans several disks");
        const std::uint64_t zip64_end_offset = le64(locator, 8);
        const std::string zip64_end = read_bytes(file, zip64_end_offset, zip64_end_bytes);
        if (zip64_end.size() != zip64_end_bytes || le32(zip64_end, 0) != zip64_end_signature)
            throw unreadable("its ZIP64 locator does not point at a ZIP64 end record");
        // The record's length counts what follows its first 12 bytes, an extensible data sector included.
        const std::uint64_t record_length = le64(zip64_end, 4);
        if (record_length < zip64_end_bytes - 12 || record_length > end_offset ||
            zip64_end_offset + 12 + record_length != end_offset - zip64_locator_bytes)
            throw unreadable("its ZIP64 end record is not just before its locator");
        if (le32(zip64_end, 16) != 0 || le32(zip64_end, 20) != 0) throw unreadable("it spans several disks");
        if (le64(zip64_end, 24) != le64(zip64_end, 32))
            throw unreadable("its end records disagree on the number of entries");
        const CentralDirectory wide{le64(zip64_end, 48), le64(zip64_end, 40), le64(zip64_end, 32)};
        // Each field of the end record holds the ZIP64 one's value, or the marker where that does not fit.
        if (directory.entries != std::min<std::uint64_t>(wide.entries, in_zip64_end) ||
            directory.offset != std::min<std::uint64_t>(wide.offset, in_zip64_extra) ||
            directory.bytes != std::min<std::uint64_t>(wide.bytes, in_zip64_extra))
            throw unreadable("its end records name different central directories");
        directory = wide;
        records_offset = zip64_end_offset;
    } else if (directory.entries == in_zip64_end || directory.offset == in_zip64_extra ||
               directory.bytes == in_zip64_extra) {
        throw unreadable("its end record sends readers to a ZIP64 end record it does not have");
    }
    if (directory.offset > records_offset || directory.bytes > records_offset - directory.offset)
        throw unreadable("its central directory is not where its end record says");
    if (directory.offset + directory.bytes != records_offset)
        throw unreadable("bytes that belong to nothing lie between its central directory and its end records");
    return directory;
}

// One central directory entry's fields, the ZIP64 extra field's values in place of their markers.
struct CentralEntry {
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    std::uint32_t disk = 0;
    std::string_view name;
};

CentralEntry central_entry(std::string_view central, std::string_view name, std::string_view extra)
{
    const std::uint32_t compressed32 = le32(central, 20);
    const std::uint32_t size32 = le32(central, 24);
    const std::uint16_t disk16 = le16(central, 34);
    const std::uint32_t offset32 = le32(central, 42);
    const Zip64Values wide = zip64_values(extra, size32 == in_zip64_extra, compressed32 == in_zip64_extra,
                                          offset32 == in_zip64_extra, disk16 == 0xFFFF);
    return {le16(central, 8),
            le16(central, 10),
            le32(central, 16),
            wide.compressed_size.value_or(compressed32),
            wide.size.value_or(size32),
            wide.offset.value_or(offset32),
            wide.disk.value_or(disk16),
            name};
}

// What the local header tells of the entry's place: how long it is, and whether it has the ZIP64 extra
// field, which makes the sizes of a data descriptor 8 bytes wide.
struct LocalHeader {
    std::uint64_t bytes = 0;
    bool zip64 = false;
};

// Why the local header at the central entry's offset disagrees with it, or empty. found is filled in
// when there is a local header.
std::string local_header_fault(HeaderWindow& window, const CentralEntry& entry, std::size_t extra_bytes_hint,
                               LocalHeader& found)
{
    if (entry.disk != 0) return "its central directory entry names another disk (" + std::to_string(entry.disk) + ")";

    const std::string disagrees = "its local header disagrees with the central directory: ";
    // One read for the header, its name and an extra field as long as the central one: a second only
    // when the local extra field is longer. An archive of many small files has as many local headers.
    std::string_view local = window.bytes(entry.offset, local_header_bytes + entry.name.size() + extra_bytes_hint);
    if (local.size() < local_header_bytes || le32(local, 0) != local_header_signature)
        return "no local header where the central directory says";
    const std::size_t name_bytes = le16(local, 26);
    const std::size_t extra_bytes = le16(local, 28);
    const std::size_t header_bytes = local_header_bytes + name_bytes + extra_bytes;
    if (local.size() < header_bytes) local = window.bytes(entry.offset, header_bytes);
    if (local.size() < header_bytes) return "no local header where the central directory says";
    const std::string_view local_tail = local.substr(local_header_bytes, name_bytes + extra_bytes);
    const std::uint32_t local_compressed32 = le32(local, 18);
    const std::uint32_t local_size32 = le32(local, 22);
    const Zip64Values local_wide = zip64_values(local_tail.substr(name_bytes), local_size32 == in_zip64_extra,
                                                local_compressed32 == in_zip64_extra, false, false);
    found.bytes = header_bytes;
    found.zip64 = local_wide.size || local_wide.compressed_size;
    if (local_tail.substr(0, name_bytes) != entry.name) return disagrees + "name";
    if (le16(local, 8) != entry.method) return disagrees + "method";
    if (le16(local, 6) != entry.flags) return disagrees + "flags";
    const std::uint32_t crc = le32(local, 14);
    const std::uint64_t size = local_wide.size.value_or(local_size32);
    const std::uint64_t compressed = local_wide.compressed_size.value_or(local_compressed32);
    // With a data descriptor, the local header leaves the CRC-32 and the sizes to it: zero there, as GO
    // writes them, or the central directory's; a streaming reader that trusted other values would read
    // another length of data.
    const bool left_to_descriptor = (entry.flags & descriptor_flag) != 0;
    if (crc != entry.crc && !(left_to_descriptor && crc == 0)) return disagrees + "CRC-32";
    if ((size != entry.size || compressed != entry.compressed) &&
        !(left_to_descriptor && size == 0 && compressed == 0))
        return disagrees + "sizes";
    return {};
}

// Why the data descriptor after the entry's data disagrees with its central directory entry, or empty;
// descriptor_bytes is its length. Its sizes are 8 bytes wide exactly when the local header has the
// ZIP64 extra field. The signature, optional in the format, is what GO writes and what tells a streaming
// reader's search for the descriptor where it is.
std::string descriptor_fault(HeaderWindow& window, const CentralEntry& entry, std::uint64_t data_end, bool zip64,
                             std::uint64_t& descriptor_bytes)
{
    const std::size_t width = zip64 ? 8 : 4;
    descriptor_bytes = 8 + 2 * width;
    const std::string_view descriptor = window.bytes(data_end, descriptor_bytes);
    if (descriptor.size() != descriptor_bytes || le32(descriptor, 0) != descriptor_signature)
        return "no data descriptor after its data";
    const std::string disagrees = "its data descriptor disagrees with the central directory: ";
    if (le32(descriptor, 4) != entry.crc) return disagrees + "CRC-32";
    if (little_endian(descriptor, 8, width) != entry.compressed || little_endian(descriptor, 8 + width, width) != entry.size)
        return disagrees + "sizes";
    return {};
}

}  // namespace

std::vector<EntryLayout> entry_layouts(const platform::InputFile& file, std::size_t comment_bytes,
                                       const std::string& shown_path, const WorkControl& control)
{
    const CentralDirectory directory = find_central_directory(file, comment_bytes, shown_path);
    const std::string entries = read_bytes(file, directory.offset, static_cast<std::size_t>(directory.bytes));
    const auto unreadable = [&](const std::string& cause) { return FileError("cannot read archive", shown_path, cause); };
    HeaderWindow window(file);
    std::vector<EntryLayout> layouts;
    std::vector<EntryExtent> extents;
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < directory.entries; ++i) {
        control.check_cancel();
        if (at + central_header_bytes > entries.size() || le32(entries, at) != central_header_signature)
            throw unreadable(at == entries.size() ? "its central directory holds fewer entries than its end record counts"
                                                  : "its central directory is cut short");
        const std::string_view central = std::string_view(entries).substr(at, central_header_bytes);
        const std::size_t name_bytes = le16(central, 28);
        const std::size_t extra_bytes = le16(central, 30);
        const std::size_t comment = le16(central, 32);
        if (at + central_header_bytes + name_bytes + extra_bytes + comment > entries.size())
            throw unreadable("its central directory is cut short");
        const std::string_view name = std::string_view(entries).substr(at + central_header_bytes, name_bytes);
        const std::string_view extra = std::string_view(entries).substr(at + central_header_bytes + name_bytes, extra_bytes);
        const CentralEntry entry = central_entry(central, name, extra);

        // Where its bytes end: a local header that cannot be read is taken as long as the central one,
        // so that the entries around it are still placed.
        LocalHeader local{local_header_bytes + name_bytes, false};
        std::string fault = local_header_fault(window, entry, extra_bytes, local);
        const std::uint64_t data_offset = saturating_sum(entry.offset, local.bytes);
        const std::uint64_t data_end = saturating_sum(data_offset, entry.compressed);
        std::uint64_t descriptor_bytes = 0;
        if (entry.flags & descriptor_flag) {
            std::string descriptor = descriptor_fault(window, entry, data_end, local.zip64, descriptor_bytes);
            if (fault.empty()) fault = std::move(descriptor);
        }
        layouts.push_back({std::move(fault), data_offset, entry.compressed, entry.size, entry.crc, entry.method});
        extents.push_back({entry.offset, saturating_sum(data_end, descriptor_bytes)});
        at += central_header_bytes + name_bytes + extra_bytes + comment;
    }
    if (at != entries.size())
        throw unreadable(at + 4 <= entries.size() && le32(entries, at) == central_header_signature
                             ? "its central directory holds more entries than its end record counts"
                             : "its central directory is longer than its entries");
    std::vector<std::string> tiling = tiling_faults(extents, directory.offset);
    for (std::size_t i = 0; i < layouts.size(); ++i)
        if (layouts[i].fault.empty()) layouts[i].fault = std::move(tiling[i]);
    return layouts;
}

}  // namespace utils
