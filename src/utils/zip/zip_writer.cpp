#include "utils/zip/zip_writer.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>

#include "utils/base/errors.h"
#include "utils/base/utf8_text.h"
#include "utils/zip/entry_md5_field.h"

namespace utils {

namespace {

// The largest 16- and 32-bit values. A field holding one sends readers to the ZIP64 record, so a count,
// size or offset needs ZIP64 from this value up, not only above it.
constexpr std::uint64_t max_u16 = 0xFFFF;
constexpr std::uint64_t max_u32 = 0xFFFFFFFF;

constexpr std::uint16_t version_plain = 20;  // deflate
constexpr std::uint16_t version_zip64 = 45;  // ZIP64 records
// Host 3 (Unix): Info-ZIP's unzip honours bit 11 (UTF-8 names) and the permission bits in the external
// attributes only for this host; for host 0 (MS-DOS) it converts names from the OEM code page.
constexpr std::uint16_t version_made_by = 3 << 8 | version_zip64;

constexpr std::uint16_t flag_data_descriptor = 1 << 3;
constexpr std::uint16_t flag_utf8_name = 1 << 11;
constexpr std::uint16_t method_deflate = 8;

constexpr std::size_t local_header_size = 30;  // up to the name
constexpr std::size_t zip64_local_extra_size = 20;  // header id, data size, two sizes
constexpr std::size_t central_header_size = 46;  // up to the name
constexpr std::size_t zip64_central_extra_size_at_most = 28;  // header id, data size, two sizes, offset
constexpr std::size_t md5_extra_size = 4 + entry_md5_field_data_bytes;  // header id, data size, data
constexpr std::size_t data_descriptor_size_at_most = 24;  // signature, crc-32, two 8-byte sizes
constexpr std::size_t deflate_growth_at_most = 64;  // deflate_bound's own bytes beyond a file's share
static_assert(local_header_size + zip64_local_extra_size + data_descriptor_size_at_most + central_header_size +
                      zip64_central_extra_size_at_most + md5_extra_size + deflate_growth_at_most <=
                  entry_bytes_at_most_besides_name_and_data,
              "an entry's headers outgrew the bound on the archive's length");

// Little-endian fields appended to a byte string, its own or one given, so that each header reads like
// its table.
class Bytes {
public:
    Bytes() : bytes_(own_) {}
    explicit Bytes(std::string& appended_to) : bytes_(appended_to) {}
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;

    void u16(std::uint64_t value) { put(value, 2); }
    void u32(std::uint64_t value) { put(value, 4); }
    void u64(std::uint64_t value) { put(value, 8); }
    void text(std::string_view bytes) { bytes_.append(bytes); }
    void digest(const Md5Digest& md5) { bytes_.append(reinterpret_cast<const char*>(md5.data()), md5.size()); }
    const std::string& str() const noexcept { return bytes_; }

private:
    void put(std::uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i) bytes_.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
    }
    std::string own_;
    std::string& bytes_;
};

std::uint16_t entry_flags(std::string_view name, bool streamed)
{
    return (is_ascii(name) ? 0 : flag_utf8_name) | (streamed ? flag_data_descriptor : 0);
}

// The most bytes deflate gives for size_bytes of input: at worst it stores the input in blocks of at most
// 65535 bytes with 5 bytes of header each, and zlib's deflateBound stays below this. An encoder that
// outgrew it would make end_entry fail, never write a wrong header.
std::uint64_t deflate_bound(std::uint64_t size_bytes)
{
    return size_bytes + (size_bytes >> 11) + deflate_growth_at_most;
}

// The 32-bit form of a field: the value, or the marker that sends readers to the ZIP64 extra field.
std::uint64_t field32(std::uint64_t value)
{
    return std::min(value, max_u32);
}

}  // namespace

std::optional<DosDateTime> dos_date_time(const std::tm& local)
{
    const int year = local.tm_year + 1900;
    if (year < 1980 || year > 2107) return std::nullopt;
    // A leap second (60) would overflow the five-bit field.
    const int second = std::min(local.tm_sec, 59);
    DosDateTime fields;
    fields.time = static_cast<std::uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | second / 2);
    fields.date = static_cast<std::uint16_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    return fields;
}

ZipWriter::ZipWriter(ArchiveOutput& out) : out_(out)
{
}

void ZipWriter::begin_entry(const EntryHeader& header)
{
    if (header.name.size() > max_u16)
        throw FileError("cannot add " + header.name + " to", out_.shown_path(),
                        "the name is longer than 65535 bytes");

    // Every entry before this one is complete: nothing before its local header changes any more.
    out_.mark_final(out_.position());
    // Made in the place of the entry before, whose name's room the new name reuses.
    Entry& entry = entry_;
    entry.name.assign(header.name);
    entry.crc32 = 0;
    entry.compressed_size_bytes = 0;
    entry.size_bytes = 0;
    entry.modified = header.modified;
    entry.unix_mode = header.unix_mode;
    entry.expected_size_bytes = header.expected_size_bytes;
    entry.streamed = header.streamed;
    entry.local_header_offset = out_.position();
    // The local header is written before the data, when the compressed size is not yet known. Its
    // ZIP64 extra field cannot be added afterwards without moving the data, so it is reserved whenever
    // the size or the most deflate could make of it does not fit 32 bits.
    entry.local_zip64 = entry.expected_size_bytes >= max_u32 || deflate_bound(entry.expected_size_bytes) >= max_u32;

    // CRC and sizes are zero here; end_entry writes them over, or after the data of a streamed entry.
    header_bytes_.clear();
    Bytes local(header_bytes_);
    local.u32(0x04034b50);                                           // local file header signature
    local.u16(entry.local_zip64 ? version_zip64 : version_plain);    // version needed to extract
    local.u16(entry_flags(entry.name, entry.streamed));              // general purpose bit flag
    local.u16(method_deflate);                                       // compression method
    local.u16(entry.modified.time);                                  // last mod file time
    local.u16(entry.modified.date);                                  // last mod file date
    local.u32(0);                                                    // crc-32
    local.u32(entry.local_zip64 ? max_u32 : 0);                      // compressed size
    local.u32(entry.local_zip64 ? max_u32 : 0);                      // uncompressed size
    local.u16(entry.name.size());                                    // file name length
    local.u16(entry.local_zip64 ? zip64_local_extra_size : 0);       // extra field length
    local.text(entry.name);                                          // file name
    if (entry.local_zip64) {
        local.u16(0x0001);                                           // ZIP64 extended information
        local.u16(16);                                               // size of this extra block
        local.u64(0);                                                // original size
        local.u64(0);                                                // compressed size
    }
    out_.write(local.str());
    data_start_ = out_.position();
}

void ZipWriter::write_data(std::string_view deflated)
{
    out_.write(deflated);
    // Nothing of a streamed entry is written over later: its bytes are hashed as they come.
    if (entry_.streamed) out_.mark_final(out_.position());
}

void ZipWriter::end_entry(std::uint32_t crc32, std::uint64_t compressed_size_bytes, std::uint64_t size_bytes,
                          std::string_view md5)
{
    Entry& entry = entry_;
    // Each can only fail through a fault in the caller (a size announced or counted wrong, a deflate
    // bound too small), never through a file: said as such, never as a file's fault.
    const auto caller_fault = [&](const char* what) {
        assert(!what);
        throw std::logic_error("ZIP entry " + entry.name + ": " + what);
    };
    if (out_.position() - data_start_ != compressed_size_bytes)
        caller_fault("the compressed size differs from the bytes written");
    if (size_bytes != entry.expected_size_bytes) caller_fault("the size differs from the size announced in its header");
    if (!entry.local_zip64 && (compressed_size_bytes >= max_u32 || size_bytes >= max_u32))
        caller_fault("the compressed size outgrew the room in its local header");
    const std::optional<Md5Digest> digest = md5_digest(md5);
    if (!digest) caller_fault("its MD5 is not 32 lowercase hex digits");
    entry.md5 = *digest;
    entry.crc32 = crc32;
    entry.compressed_size_bytes = compressed_size_bytes;
    entry.size_bytes = size_bytes;

    if (entry.streamed) {
        // Sizes of 8 bytes exactly when the local header has the ZIP64 extra field.
        Bytes descriptor;
        descriptor.u32(0x08074b50);                                  // data descriptor signature
        descriptor.u32(crc32);                                       // crc-32
        if (entry.local_zip64) {
            descriptor.u64(compressed_size_bytes);                   // compressed size
            descriptor.u64(size_bytes);                              // uncompressed size
        } else {
            descriptor.u32(compressed_size_bytes);                   // compressed size
            descriptor.u32(size_bytes);                              // uncompressed size
        }
        out_.write(descriptor.str());
    } else {
        write_sizes_into_local_header(entry);
    }
    add_central_header(entry);
    ++entry_count_;
}

void ZipWriter::write_sizes_into_local_header(const Entry& entry)
{
    Bytes sizes;
    sizes.u32(entry.crc32);                                          // crc-32
    sizes.u32(entry.local_zip64 ? max_u32 : entry.compressed_size_bytes);  // compressed size
    sizes.u32(entry.local_zip64 ? max_u32 : entry.size_bytes);       // uncompressed size
    out_.write_at(entry.local_header_offset + 14, sizes.str().data(), sizes.str().size());
    if (entry.local_zip64) {
        Bytes zip64_sizes;
        zip64_sizes.u64(entry.size_bytes);                           // original size
        zip64_sizes.u64(entry.compressed_size_bytes);                // compressed size
        out_.write_at(entry.local_header_offset + local_header_size + entry.name.size() + 4,
                      zip64_sizes.str().data(), zip64_sizes.str().size());
    }
}

void ZipWriter::add_central_header(const Entry& entry)
{
    // The ZIP64 extra holds, in this order, only the fields whose 32-bit form is the marker.
    Bytes zip64;
    if (entry.size_bytes >= max_u32) zip64.u64(entry.size_bytes);
    if (entry.compressed_size_bytes >= max_u32) zip64.u64(entry.compressed_size_bytes);
    if (entry.local_header_offset >= max_u32) zip64.u64(entry.local_header_offset);
    const std::size_t zip64_size = zip64.str().size();
    const bool uses_zip64 = zip64_size > 0 || entry.local_zip64;

    Bytes central(directory_);
    central.u32(0x02014b50);                                         // central file header signature
    central.u16(version_made_by);                                    // version made by
    central.u16(uses_zip64 ? version_zip64 : version_plain);         // version needed to extract
    central.u16(entry_flags(entry.name, entry.streamed));            // general purpose bit flag
    central.u16(method_deflate);                                     // compression method
    central.u16(entry.modified.time);                                // last mod file time
    central.u16(entry.modified.date);                                // last mod file date
    central.u32(entry.crc32);                                        // crc-32
    central.u32(field32(entry.compressed_size_bytes));               // compressed size
    central.u32(field32(entry.size_bytes));                          // uncompressed size
    central.u16(entry.name.size());                                  // file name length
    central.u16((zip64_size > 0 ? 4 + zip64_size : 0) + md5_extra_size);  // extra field length
    central.u16(0);                                                  // file comment length
    central.u16(0);                                                  // disk number start
    central.u16(0);                                                  // internal file attributes
    central.u32(std::uint64_t{entry.unix_mode} << 16);               // external file attributes
    central.u32(field32(entry.local_header_offset));                 // relative offset of local header
    central.text(entry.name);                                        // file name
    if (zip64_size > 0) {
        central.u16(0x0001);                                         // ZIP64 extended information
        central.u16(zip64_size);                                     // size of this extra block
        central.text(zip64.str());                                   // the fields above, 8 bytes each
    }
    central.u16(entry_md5_field_id);                                 // FWKCS MD5 extra field
    central.u16(entry_md5_field_data_bytes);                         // size of this extra block
    central.text(entry_md5_field_preface);                           // preface "MD5"
    central.digest(entry.md5);                                       // its 16 bytes
}

void ZipWriter::finish(std::string_view comment)
{
    if (comment.size() > max_u16)
        throw FileError("cannot write", out_.shown_path(), "the archive comment is longer than 65535 bytes");

    const std::uint64_t directory_offset = out_.position();
    out_.write(directory_);
    const std::uint64_t directory_size = directory_.size();
    const std::uint64_t entry_count = entry_count_;
    directory_ = {};

    Bytes end;
    if (entry_count >= max_u16 || directory_size >= max_u32 || directory_offset >= max_u32) {
        const std::uint64_t zip64_end_offset = out_.position();
        end.u32(0x06064b50);                                         // zip64 end of central dir signature
        end.u64(44);                                                 // size of the rest of this record
        end.u16(version_made_by);                                    // version made by
        end.u16(version_zip64);                                      // version needed to extract
        end.u32(0);                                                  // number of this disk
        end.u32(0);                                                  // disk where the central directory starts
        end.u64(entry_count);                                        // entries on this disk
        end.u64(entry_count);                                        // total entries
        end.u64(directory_size);                                     // size of the central directory
        end.u64(directory_offset);                                   // offset of the central directory

        end.u32(0x07064b50);                                         // zip64 end of central dir locator signature
        end.u32(0);                                                  // disk with the zip64 end record
        end.u64(zip64_end_offset);                                   // offset of the zip64 end record
        end.u32(1);                                                  // total number of disks
    }
    end.u32(0x06054b50);                                             // end of central dir signature
    end.u16(0);                                                      // number of this disk
    end.u16(0);                                                      // disk where the central directory starts
    end.u16(std::min(entry_count, max_u16));                         // entries on this disk
    end.u16(std::min(entry_count, max_u16));                         // total entries
    end.u32(field32(directory_size));                                // size of the central directory
    end.u32(field32(directory_offset));                              // offset of the central directory
    end.u16(comment.size());                                         // .ZIP file comment length
    end.text(comment);                                               // .ZIP file comment
    out_.write(end.str());
    out_.mark_final(out_.position());
}

}  // namespace utils
