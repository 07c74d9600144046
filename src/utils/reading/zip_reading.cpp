#include "utils/reading/zip_reading.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>

#include "utils/base/errors.h"
#include "utils/base/ordered_work.h"
#include "utils/base/reuse_pool.h"
#include "utils/platform/file_io.h"
#include "utils/platform/file_system.h"
#include "utils/platform/large_buffer.h"
#include "utils/platform/md5.h"
#include "utils/platform/processor.h"
#include "utils/reading/zip_file_source.h"
#include "utils/reading/zip_headers.h"
#include "utils/record/shown_facts.h"
#include "utils/zip/entry_md5_field.h"

namespace utils {

namespace {

constexpr std::size_t read_buffer_bytes = std::size_t{1} << 20;
// Entries up to this size are inflated whole by libdeflate, about twice as fast as the streaming zlib
// inflate inside libzip; larger ones stream through libzip in a fixed buffer. Memory stays within
// twice this per core.
constexpr std::uint64_t whole_entry_bytes = std::uint64_t{32} << 20;
// Small enough to stay in a core's own cache between two passes over it.
constexpr std::size_t cached_piece_bytes = std::size_t{256} << 10;
constexpr std::uint16_t method_stored = 0;
constexpr std::uint16_t method_deflated = 8;
// A streaming reader looks for what follows an entry (its data descriptor, the next local header) where
// its deflate stream ends, a central-directory reader where its compressed size ends: bytes between the
// two are read by one and skipped by the other.
constexpr const char* deflate_ends_early = "its deflate data ends before its compressed size";
const std::string inflated_too_long = "inflated size differs from the recorded size";

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveCloser>;

std::string error_text(zip_error_t* error)
{
    std::string text = zip_error_strerror(error);
    zip_error_fini(error);
    return text;
}

// Why an archive cannot be opened, in words that say what is wrong with it where libzip's are terse.
std::string open_error_text(zip_error_t* error)
{
    const int code = zip_error_code_zip(error);
    // The archive was found a regular file before it was opened (ZipReading): a "No such file" from
    // libzip then names no file of the system's, but what it could not find at the archive's end.
    if (code == ZIP_ER_NOZIP || code == ZIP_ER_NOENT) {
        zip_error_fini(error);
        return "not a ZIP archive, or one cut short or damaged at its end (no readable central directory)";
    }
    if (code == ZIP_ER_INCONS) {
        zip_error_fini(error);
        return "a damaged ZIP archive: its central directory does not match its entries";
    }
    return error_text(error);
}

ArchiveHandle open_archive(const platform::InputFile& file, const std::string& shown_path, int flags)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_file_source(file, &error);
    if (!source) throw FileError("cannot read archive", shown_path, error_text(&error));
    zip_t* archive = zip_open_from_source(source, flags | ZIP_RDONLY, &error);
    if (!archive) {
        zip_source_free(source);
        throw FileError("cannot read archive", shown_path, open_error_text(&error));
    }
    zip_error_fini(&error);
    return ArchiveHandle(archive);
}

// An entry's name as GO wrote it: UTF-8 bytes, whether or not bit 11 says so (it is set only for names
// that are not ASCII). libzip's guess would read a name holding a control character, with no bit 11,
// as CP437 ("\x01" as "☺"); its raw bytes are the name.
std::string entry_name(zip_t* archive, std::uint64_t index)
{
    const char* name = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    return name ? name : "";
}

// The MD5 that GO keeps beside an entry, in its central directory entry's FWKCS MD5 field; empty when
// there is no such field, or one that holds no MD5.
std::string kept_md5(zip_t* archive, std::uint64_t index)
{
    zip_uint16_t length = 0;
    const zip_uint8_t* data =
        zip_file_extra_field_get_by_id(archive, index, entry_md5_field_id, 0, &length, ZIP_FL_CENTRAL);
    if (!data) {
        zip_error_clear(archive);
        return {};
    }
    const std::optional<Md5Digest> md5 =
        entry_md5_in_field(std::string_view(reinterpret_cast<const char*>(data), length));
    return md5 ? md5_text(*md5) : std::string();
}

struct DecompressorFree {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

// One thread's way into the archive: libzip's archive handles are not to be shared between threads.
struct Reader {
    explicit Reader(ArchiveHandle opened) : archive(std::move(opened)) {}

    ArchiveHandle archive;
    std::unique_ptr<char[]> buffer{new char[read_buffer_bytes]};
    std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor{libdeflate_alloc_decompressor()};
    // Kept for the next entry: filling fresh memory costs as much as the inflating itself.
    platform::LargeBuffer stored;    // an entry's data as stored
    platform::LargeBuffer inflated;  // and inflated
};

// Reads an entry as stored (libzip finds its data from the central directory and local header), then
// inflates it whole and checks its size and CRC-32 against the central directory's.
void digest_whole_entry(Reader& reader, std::uint64_t index, const zip_stat_t& facts, EntryDigest& digest)
{
    zip_file_t* file = zip_fopen_index(reader.archive.get(), index, ZIP_FL_COMPRESSED);
    if (!file) {
        digest.error = zip_strerror(reader.archive.get());
        zip_error_clear(reader.archive.get());
        return;
    }
    char* const stored = reader.stored.reserve(facts.comp_size);
    const zip_int64_t got = zip_fread(file, stored, facts.comp_size);
    if (got != static_cast<zip_int64_t>(facts.comp_size))
        digest.error = got < 0 ? zip_error_strerror(zip_file_get_error(file)) : "entry data cut short";
    zip_fclose(file);
    if (!digest.error.empty()) return;

    const char* data = stored;
    if (facts.comp_method == method_deflated) {
        if (!reader.decompressor) throw std::bad_alloc();
        char* const inflated = reader.inflated.reserve(facts.size);
        std::size_t deflated_bytes = 0;
        std::size_t inflated_bytes = 0;
        // Inflating stops at the recorded size: a bomb gets no further.
        const libdeflate_result result = libdeflate_deflate_decompress_ex(
            reader.decompressor.get(), stored, facts.comp_size, inflated, facts.size, &deflated_bytes, &inflated_bytes);
        if (result == LIBDEFLATE_INSUFFICIENT_SPACE || (result == LIBDEFLATE_SUCCESS && inflated_bytes != facts.size)) {
            digest.error = "inflated size differs from the recorded size";
            return;
        }
        if (result != LIBDEFLATE_SUCCESS) {
            digest.error = "deflate data damaged";
            return;
        }
        if (deflated_bytes != facts.comp_size) {
            digest.error = deflate_ends_early;
            return;
        }
        data = inflated;
    } else if (facts.size != facts.comp_size) {
        digest.error = "stored size differs from the recorded size";
        return;
    }
    // CRC-32 and MD5 piece by piece, so the second reads each piece from the cache the first left it in.
    std::uint32_t crc = 0;
    platform::Md5 md5;
    for (std::size_t done = 0; done < facts.size;) {
        const std::size_t piece = std::min<std::size_t>(cached_piece_bytes, facts.size - done);
        crc = libdeflate_crc32(crc, data + done, piece);
        md5.update(data + done, piece);
        done += piece;
    }
    if (crc != facts.crc) {
        digest.error = "CRC error";
        return;
    }
    digest.md5 = md5_text(md5.digest());
}

// Reads one entry to its end through libzip's own inflate and checks, for the methods GO never writes.
// libzip passes on every byte the entry's data inflates to, however many its headers record: reading
// stops one byte past the recorded size.
void digest_other_method_entry(Reader& reader, std::uint64_t index, const zip_stat_t& facts, HashMeter& meter,
                               EntryDigest& digest)
{
    zip_t* archive = reader.archive.get();
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) {
        digest.error = zip_strerror(archive);
        zip_error_clear(archive);
        return;
    }
    platform::Md5 md5;
    std::uint64_t inflated_bytes = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file, reader.buffer.get(), read_buffer_bytes);
        if (got < 0) {
            digest.error = zip_error_strerror(zip_file_get_error(file));
            break;
        }
        if (got == 0) break;
        md5.update(reader.buffer.get(), static_cast<std::size_t>(got));
        inflated_bytes += static_cast<std::uint64_t>(got);
        meter.bytes_hashed += static_cast<std::uint64_t>(got);
        if (inflated_bytes > facts.size) {
            digest.error = inflated_too_long;
            break;
        }
        if (meter.stop) {
            zip_fclose(file);
            throw Cancelled();
        }
    }
    const int closed = zip_fclose(file);
    if (digest.error.empty() && closed != 0) {
        zip_error_t error;
        zip_error_init_with_code(&error, closed);
        digest.error = error_text(&error);
    }
    if (digest.error.empty() && inflated_bytes != facts.size) digest.error = inflated_too_long;
    if (digest.error.empty()) digest.md5 = md5_text(md5.digest());
}

struct InflateEnd {
    void operator()(z_stream* stream) const
    {
        inflateEnd(stream);
        delete stream;
    }
};

// Reads a large stored or deflated entry as stored, through libzip, in pieces, and inflates it with
// zlib's inflate in a fixed buffer, checking what libdeflate checks of a whole one: the size, which
// inflating never passes by more than a piece, the CRC-32, and that the deflate stream ends exactly
// at the compressed size.
void digest_streamed_entry(Reader& reader, std::uint64_t index, const zip_stat_t& facts, HashMeter& meter,
                           EntryDigest& digest)
{
    zip_t* archive = reader.archive.get();
    zip_file_t* file = zip_fopen_index(archive, index, ZIP_FL_COMPRESSED);
    if (!file) {
        digest.error = zip_strerror(archive);
        zip_error_clear(archive);
        return;
    }
    struct Closer {
        zip_file_t* file;
        ~Closer() { zip_fclose(file); }
    } closer{file};
    const bool deflated = facts.comp_method == method_deflated;
    std::unique_ptr<z_stream, InflateEnd> stream;
    if (deflated) {
        auto opened = std::make_unique<z_stream>();
        if (inflateInit2(opened.get(), -MAX_WBITS) != Z_OK) throw std::bad_alloc();
        stream.reset(opened.release());
    }
    std::unique_ptr<char[]> inflated(deflated ? new char[read_buffer_bytes] : nullptr);
    platform::Md5 md5;
    std::uint32_t crc = 0;
    std::uint64_t inflated_bytes = 0;
    std::uint64_t stored_bytes = 0;
    bool stream_ended = false;
    const auto take = [&](const char* bytes, std::size_t size) {
        crc = libdeflate_crc32(crc, bytes, size);
        md5.update(bytes, size);
        inflated_bytes += size;
        meter.bytes_hashed += size;
    };
    while (stored_bytes < facts.comp_size && inflated_bytes <= facts.size && !stream_ended) {
        const zip_int64_t got = zip_fread(file, reader.buffer.get(),
                                          std::min<std::uint64_t>(read_buffer_bytes, facts.comp_size - stored_bytes));
        if (got <= 0) {
            digest.error = got < 0 ? zip_error_strerror(zip_file_get_error(file)) : "entry data cut short";
            return;
        }
        stored_bytes += static_cast<std::uint64_t>(got);
        if (!deflated) {
            take(reader.buffer.get(), static_cast<std::size_t>(got));
        } else {
            stream->next_in = reinterpret_cast<Bytef*>(reader.buffer.get());
            stream->avail_in = static_cast<uInt>(got);
            while (!stream_ended && inflated_bytes <= facts.size && (stream->avail_in > 0 || stream->avail_out == 0)) {
                stream->next_out = reinterpret_cast<Bytef*>(inflated.get());
                stream->avail_out = static_cast<uInt>(read_buffer_bytes);
                const int result = inflate(stream.get(), Z_NO_FLUSH);
                if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
                    digest.error = "deflate data damaged";
                    return;
                }
                take(inflated.get(), read_buffer_bytes - stream->avail_out);
                stream_ended = result == Z_STREAM_END;
                if (result == Z_BUF_ERROR) break;
            }
            if (stream_ended && (stream->avail_in > 0 || stored_bytes < facts.comp_size)) {
                digest.error = deflate_ends_early;
                return;
            }
        }
        if (meter.stop) throw Cancelled();
    }
    if (inflated_bytes != facts.size) {
        digest.error = inflated_too_long;
        return;
    }
    if (deflated && !stream_ended) {
        digest.error = "deflate data damaged";
        return;
    }
    if (crc != facts.crc) {
        digest.error = "CRC error";
        return;
    }
    digest.md5 = md5_text(md5.digest());
}

// An entry whose structure is at fault (header_fault) is not inflated: an extractor that follows its
// local header may read something else, and the entries of an overlap bomb would inflate the same bytes
// again and again.
EntryDigest digest_entry(Reader& reader, std::uint64_t index, const std::string& header_fault, HashMeter& meter)
{
    EntryDigest digest;
    zip_stat_t facts;
    zip_stat_init(&facts);
    if (zip_stat_index(reader.archive.get(), index, 0, &facts) != 0) {
        digest.error = zip_strerror(reader.archive.get());
        return digest;
    }
    digest.name = entry_name(reader.archive.get(), index);
    digest.size_bytes = facts.size;
    digest.kept_md5 = kept_md5(reader.archive.get(), index);
    if (!header_fault.empty()) {
        digest.error = header_fault;
        meter.bytes_hashed += facts.size;
        return digest;
    }
    const zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
    const bool ours = (facts.valid & needed) == needed &&
                      (facts.comp_method == method_deflated || facts.comp_method == method_stored) &&
                      (!(facts.valid & ZIP_STAT_ENCRYPTION_METHOD) || facts.encryption_method == ZIP_EM_NONE);
    const bool whole = ours && facts.size <= whole_entry_bytes && facts.comp_size <= whole_entry_bytes;
    if (whole) {
        digest_whole_entry(reader, index, facts, digest);
        meter.bytes_hashed += facts.size;
        if (meter.stop) throw Cancelled();
    } else if (ours) {
        digest_streamed_entry(reader, index, facts, meter, digest);
    } else {
        digest_other_method_entry(reader, index, facts, meter, digest);
    }
    return digest;
}

// The archive, opened once for every read of the check: the central directory, every entry and the
// archive's own MD5 all come from this one file, whatever its path names meanwhile. A FIFO or a device,
// which libzip would take for an archive and fail on with a cause that says nothing of it, is refused
// here, so that any "No such file" of libzip's is of the archive's inside.
std::unique_ptr<platform::InputFile> open_regular_file(const std::string& shown_path)
{
    std::unique_ptr<platform::InputFile> file;
    try {
        file = platform::InputFile::open_if_regular(shown_path);
    } catch (const FileError& failure) {
        throw FileError("cannot read archive", shown_path, failure.cause());
    }
    if (file) return file;
    const bool missing = !platform::identity_of(shown_path);
    throw FileError("cannot read archive", shown_path, missing ? "not found" : "not a regular file");
}

// The MD5 of the whole archive file, read at offsets beside the entries' readers.
std::string archive_md5(const platform::InputFile& file, HashMeter& meter)
{
    platform::Md5 md5;
    std::unique_ptr<char[]> buffer(new char[read_buffer_bytes]);
    for (std::uint64_t offset = 0;;) {
        const std::size_t got = file.read_at(offset, buffer.get(), read_buffer_bytes);
        if (got == 0) break;
        md5.update(buffer.get(), got);
        offset += got;
        meter.bytes_hashed += got;
        if (meter.stop) throw Cancelled();
    }
    return md5_text(md5.digest());
}

}  // namespace

ZipReading::ZipReading(std::string shown_path, const WorkControl& control)
    : shown_path_(std::move(shown_path)), file_(open_regular_file(shown_path_))
{
    const ArchiveHandle archive = open_archive(*file_, shown_path_, ZIP_CHECKCONS);
    int comment_bytes = 0;
    const char* comment = zip_get_archive_comment(archive.get(), &comment_bytes, ZIP_FL_ENC_RAW);
    if (comment) comment_.assign(comment, static_cast<std::size_t>(comment_bytes));
    header_faults_ = local_header_faults(*file_, comment_.size(), shown_path_, control);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0 || static_cast<std::uint64_t>(count) != header_faults_.size())
        throw FileError("cannot read archive", shown_path_, "libzip reads another central directory than its end records name");
    for (zip_int64_t index = 0; index < count; ++index) {
        const std::string name = entry_name(archive.get(), static_cast<std::uint64_t>(index));
        // Folders have no data to check; the tool writes none, other writers do.
        if (!name.empty() && name.back() == '/') continue;
        entry_indexes_.push_back(static_cast<std::uint64_t>(index));
        zip_stat_t facts;
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &facts) == 0 &&
            (facts.valid & ZIP_STAT_SIZE))
            entry_bytes_total_ += facts.size;
    }
}

ZipReading::~ZipReading() = default;

ArchiveReadBack ZipReading::digest_entries(bool with_archive_md5, const WorkControl& control) const
{
    HashMeter entries_meter;
    HashMeter archive_meter;
    ReusePool<Reader> readers([this] { return std::make_unique<Reader>(open_archive(*file_, shown_path_, 0)); });

    Progress progress;
    progress.files_total = entry_indexes_.size();
    progress.bytes_total = entry_bytes_total_;

    // Every task is queued at once, the archive's own hash first, so that one core hashes the archive
    // while the other inflates entries and neither waits for the other. Stopping tells the running
    // tasks through their meters; the work's destructor then drops the rest and waits.
    OrderedWork<EntryDigest> work(platform::usable_cores());
    struct StopOnExit {
        HashMeter& a;
        HashMeter& b;
        ~StopOnExit() { a.stop = b.stop = true; }
    } stop_on_exit{entries_meter, archive_meter};

    if (with_archive_md5) {
        work.submit([this, &archive_meter] {
            EntryDigest digest;
            digest.md5 = archive_md5(*file_, archive_meter);
            return digest;
        });
    }
    for (const std::uint64_t index : entry_indexes_)
        work.submit([this, &readers, &entries_meter, index] {
            return digest_entry(*readers.acquire(), index, header_faults_[index], entries_meter);
        });

    const auto report = [&] {
        progress.bytes_done = std::min(entries_meter.bytes_hashed.load(), entry_bytes_total_);
        control.update(progress);
    };
    ArchiveReadBack digests;
    if (with_archive_md5) digests.archive_md5 = work.take(report_interval, report).md5;
    for (std::size_t i = 0; i < entry_indexes_.size(); ++i) {
        digests.entries.push_back(work.take(report_interval, report));
        ++progress.files_done;
        report();
    }
    return digests;
}

}  // namespace utils
