#include "utils/reading/zip_reading.h"

#include <algorithm>
#include <cerrno>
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
#include "utils/base/side_work.h"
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

// The MD5 that GO keeps beside an entry, in its central directory entry's FWKCS MD5 field; no value
// when there is no such field, or one that holds no MD5.
std::optional<Md5Digest> kept_md5(zip_t* archive, std::uint64_t index)
{
    zip_uint16_t length = 0;
    const zip_uint8_t* data =
        zip_file_extra_field_get_by_id(archive, index, entry_md5_field_id, 0, &length, ZIP_FL_CENTRAL);
    if (!data) {
        zip_error_clear(archive);
        return std::nullopt;
    }
    return entry_md5_in_field(std::string_view(reinterpret_cast<const char*>(data), length));
}

struct DecompressorFree {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

// The text libzip gives a read that failed, as it gave it when it read the entries itself.
std::string read_error_text()
{
    zip_error_t error;
    zip_error_init(&error);
    zip_error_set(&error, ZIP_ER_READ, EIO);
    return error_text(&error);
}

// Up to size bytes at offset, fewer only where the file ends.
std::size_t read_stored(const platform::InputFile& file, std::uint64_t offset, char* into, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const std::size_t got = file.read_at(offset + done, into + done, size - done);
        if (got == 0) break;
        done += got;
    }
    return done;
}

}  // namespace

// How an entry's data is read.
enum class Route {
    whole,          // deflated or stored, read and inflated whole
    streamed,       // deflated or stored, too large to hold whole
    through_libzip  // of a method GO never writes, or encrypted
};

struct ZipReading::FileEntry {
    std::uint64_t index = 0;  // in the central directory
    std::string name;
    std::optional<Md5Digest> kept_md5;
    // Why its structure is at fault (zip_headers.h), or why libzip could not read its central
    // directory entry; empty when neither.
    std::string fault;
    Route route = Route::through_libzip;
    std::uint64_t size_bytes = 0;
    std::uint64_t compressed_bytes = 0;
    std::uint64_t data_offset = 0;  // where its local header ends
    std::uint32_t crc = 0;
    std::uint16_t method = 0;
};

namespace {

using FileEntry = ZipReading::FileEntry;

// Memory for an entry's bytes, kept for the next entries. Small ones take plain memory, touched a page
// at a time: a LargeBuffer's huge page would hold 2 MiB for each of them on every core. Larger ones
// take a LargeBuffer.
class EntryBuffer {
public:
    // Room for at least size_bytes; what the buffer held is gone. Throws std::bad_alloc.
    char* reserve(std::size_t size_bytes)
    {
        if (size_bytes > small_bytes) return large_.reserve(size_bytes);
        if (!small_) small_.reset(new char[small_bytes]);
        return small_.get();
    }

private:
    static constexpr std::size_t small_bytes = std::size_t{256} << 10;
    std::unique_ptr<char[]> small_;
    platform::LargeBuffer large_;
};

// One thread's buffers, kept for its next entries: filling fresh memory costs as much as the inflating
// itself.
struct Reader {
    std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor{libdeflate_alloc_decompressor()};
    EntryBuffer stored;    // an entry's data as stored
    EntryBuffer inflated;  // and inflated
    // For the entries streamed or read through libzip, made when the first of them comes: libzip's
    // archive handles are not to be shared between threads, and each holds the central directory.
    std::unique_ptr<char[]> piece;
    ArchiveHandle archive;
    // The data of a batch's small entries, read at once where they lie one after another, as GO writes
    // them: [batch_start, batch_start + batch_held) of the file.
    EntryBuffer batch;
    char* batch_bytes = nullptr;
    std::uint64_t batch_start = 0;
    std::size_t batch_held = 0;

    // An entry's data from the batch's bytes, or null when they do not hold it.
    const char* batch_data(const FileEntry& entry) const;
    // Reads the data of entries [first, last) at once when they are small, in the file's order and close
    // together; otherwise holds nothing, and each is read on its own.
    void read_batch(const platform::InputFile& file, const std::vector<FileEntry>& entries, std::size_t first,
                    std::size_t last);

    char* piece_buffer()
    {
        if (!piece) piece.reset(new char[read_buffer_bytes]);
        return piece.get();
    }
    zip_t* archive_of(const platform::InputFile& file, const std::string& shown_path)
    {
        if (!archive) archive = open_archive(file, shown_path, 0);
        return archive.get();
    }
};

const char* Reader::batch_data(const FileEntry& entry) const
{
    const bool held = entry.data_offset >= batch_start && entry.data_offset - batch_start <= batch_held &&
                      entry.compressed_bytes <= batch_held - (entry.data_offset - batch_start);
    return held ? batch_bytes + (entry.data_offset - batch_start) : nullptr;
}

// At most this far apart, entries are read together: the local headers and data descriptors between
// them are read too. Beyond it a read costs far more than its system call, and each entry is read on
// its own into the buffers it needs anyway.
constexpr std::uint64_t batch_span_bytes = std::uint64_t{1} << 20;

void Reader::read_batch(const platform::InputFile& file, const std::vector<FileEntry>& entries, std::size_t first,
                        std::size_t last)
{
    batch_held = 0;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool any = false;
    for (std::size_t i = first; i < last; ++i) {
        const FileEntry& entry = entries[i];
        if (entry.route != Route::whole || !entry.fault.empty()) continue;
        // In the file's order, as GO writes them, each begins after the one before ends; in any other
        // order each is read on its own.
        if (any && entry.data_offset < end) return;
        if (!any) start = entry.data_offset;
        any = true;
        end = entry.data_offset + entry.compressed_bytes;
        if (end - start > batch_span_bytes) return;
    }
    if (!any) return;
    try {
        batch_bytes = batch.reserve(end - start);
        batch_start = start;
        batch_held = read_stored(file, start, batch_bytes, end - start);
    } catch (const FileError&) {
        batch_held = 0;  // each entry is read on its own, and the one that cannot be says so
    }
}

// Reads an entry as stored with one read where its local header ends (or takes it from its batch's
// bytes), then inflates it whole and checks its size and CRC-32 against the central directory's.
void digest_whole_entry(Reader& reader, const platform::InputFile& file, const FileEntry& entry, EntryDigest& digest)
{
    const char* stored = reader.batch_data(entry);
    if (!stored) {
        char* const into = reader.stored.reserve(entry.compressed_bytes);
        try {
            if (read_stored(file, entry.data_offset, into, entry.compressed_bytes) != entry.compressed_bytes) {
                digest.error = "entry data cut short";
                return;
            }
        } catch (const FileError&) {
            digest.error = read_error_text();
            return;
        }
        stored = into;
    }

    const char* data = stored;
    if (entry.method == method_deflated) {
        if (!reader.decompressor) throw std::bad_alloc();
        char* const inflated = reader.inflated.reserve(entry.size_bytes);
        std::size_t deflated_bytes = 0;
        std::size_t inflated_bytes = 0;
        // Inflating stops at the recorded size: a bomb gets no further.
        const libdeflate_result result =
            libdeflate_deflate_decompress_ex(reader.decompressor.get(), stored, entry.compressed_bytes, inflated,
                                             entry.size_bytes, &deflated_bytes, &inflated_bytes);
        if (result == LIBDEFLATE_INSUFFICIENT_SPACE || (result == LIBDEFLATE_SUCCESS && inflated_bytes != entry.size_bytes)) {
            digest.error = "inflated size differs from the recorded size";
            return;
        }
        if (result != LIBDEFLATE_SUCCESS) {
            digest.error = "deflate data damaged";
            return;
        }
        if (deflated_bytes != entry.compressed_bytes) {
            digest.error = deflate_ends_early;
            return;
        }
        data = inflated;
    } else if (entry.size_bytes != entry.compressed_bytes) {
        digest.error = "stored size differs from the recorded size";
        return;
    }
    // CRC-32 and MD5 piece by piece, so the second reads each piece from the cache the first left it in.
    std::uint32_t crc = 0;
    platform::Md5 md5;
    for (std::size_t done = 0; done < entry.size_bytes;) {
        const std::size_t piece = std::min<std::size_t>(cached_piece_bytes, entry.size_bytes - done);
        crc = libdeflate_crc32(crc, data + done, piece);
        md5.update(data + done, piece);
        done += piece;
    }
    if (crc != entry.crc) {
        digest.error = "CRC error";
        return;
    }
    digest.md5 = md5_text(md5.digest());
}

// Reads one entry to its end through libzip's own inflate and checks, for the methods GO never writes.
// libzip passes on every byte the entry's data inflates to, however many its headers record: reading
// stops one byte past the recorded size.
void digest_other_method_entry(zip_t* archive, char* buffer, const FileEntry& entry, HashMeter& meter,
                               EntryDigest& digest)
{
    zip_file_t* file = zip_fopen_index(archive, entry.index, 0);
    if (!file) {
        digest.error = zip_strerror(archive);
        zip_error_clear(archive);
        return;
    }
    platform::Md5 md5;
    std::uint64_t inflated_bytes = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer, read_buffer_bytes);
        if (got < 0) {
            digest.error = zip_error_strerror(zip_file_get_error(file));
            break;
        }
        if (got == 0) break;
        md5.update(buffer, static_cast<std::size_t>(got));
        inflated_bytes += static_cast<std::uint64_t>(got);
        meter.bytes_hashed += static_cast<std::uint64_t>(got);
        if (inflated_bytes > entry.size_bytes) {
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
    if (digest.error.empty() && inflated_bytes != entry.size_bytes) digest.error = inflated_too_long;
    if (digest.error.empty()) digest.md5 = md5_text(md5.digest());
}

struct InflateEnd {
    void operator()(z_stream* stream) const
    {
        inflateEnd(stream);
        delete stream;
    }
};

// Reads a large stored or deflated entry as stored, in pieces from where its local header ends, and
// inflates it with zlib's inflate in a fixed buffer, checking what libdeflate checks of a whole one: the
// size, which inflating never passes by more than a piece, the CRC-32, and that the deflate stream ends
// exactly at the compressed size.
void digest_streamed_entry(Reader& reader, const platform::InputFile& file, const FileEntry& entry, HashMeter& meter,
                           EntryDigest& digest)
{
    const bool deflated = entry.method == method_deflated;
    std::unique_ptr<z_stream, InflateEnd> stream;
    if (deflated) {
        auto opened = std::make_unique<z_stream>();
        if (inflateInit2(opened.get(), -MAX_WBITS) != Z_OK) throw std::bad_alloc();
        stream.reset(opened.release());
    }
    std::unique_ptr<char[]> inflated(deflated ? new char[read_buffer_bytes] : nullptr);
    char* const stored = reader.piece_buffer();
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
    while (stored_bytes < entry.compressed_bytes && inflated_bytes <= entry.size_bytes && !stream_ended) {
        const std::size_t wanted = std::min<std::uint64_t>(read_buffer_bytes, entry.compressed_bytes - stored_bytes);
        std::size_t got = 0;
        try {
            got = read_stored(file, entry.data_offset + stored_bytes, stored, wanted);
        } catch (const FileError&) {
            digest.error = read_error_text();
            return;
        }
        if (got < wanted) {
            digest.error = "entry data cut short";
            return;
        }
        stored_bytes += got;
        if (!deflated) {
            take(stored, got);
        } else {
            stream->next_in = reinterpret_cast<Bytef*>(stored);
            stream->avail_in = static_cast<uInt>(got);
            while (!stream_ended && inflated_bytes <= entry.size_bytes && (stream->avail_in > 0 || stream->avail_out == 0)) {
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
            if (stream_ended && (stream->avail_in > 0 || stored_bytes < entry.compressed_bytes)) {
                digest.error = deflate_ends_early;
                return;
            }
        }
        if (meter.stop) throw Cancelled();
    }
    if (inflated_bytes != entry.size_bytes) {
        digest.error = inflated_too_long;
        return;
    }
    if (deflated && !stream_ended) {
        digest.error = "deflate data damaged";
        return;
    }
    if (crc != entry.crc) {
        digest.error = "CRC error";
        return;
    }
    digest.md5 = md5_text(md5.digest());
}

// An entry whose structure is at fault is not inflated: an extractor that follows its local header may
// read something else, and the entries of an overlap bomb would inflate the same bytes again and again.
EntryDigest digest_entry(Reader& reader, const platform::InputFile& file, const std::string& shown_path,
                         const FileEntry& entry, HashMeter& meter)
{
    EntryDigest digest;
    digest.name = entry.name;
    digest.size_bytes = entry.size_bytes;
    if (entry.kept_md5) digest.kept_md5 = md5_text(*entry.kept_md5);
    if (!entry.fault.empty()) {
        digest.error = entry.fault;
        meter.bytes_hashed += entry.size_bytes;
        return digest;
    }
    switch (entry.route) {
    case Route::whole:
        digest_whole_entry(reader, file, entry, digest);
        meter.bytes_hashed += entry.size_bytes;
        if (meter.stop) throw Cancelled();
        break;
    case Route::streamed:
        digest_streamed_entry(reader, file, entry, meter, digest);
        break;
    case Route::through_libzip:
        digest_other_method_entry(reader.archive_of(file, shown_path), reader.piece_buffer(), entry, meter, digest);
        break;
    }
    return digest;
}

// How libzip's facts of an entry say to read it.
Route route_of(const zip_stat_t& facts)
{
    const zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
    const bool ours = (facts.valid & needed) == needed &&
                      (facts.comp_method == method_deflated || facts.comp_method == method_stored) &&
                      (!(facts.valid & ZIP_STAT_ENCRYPTION_METHOD) || facts.encryption_method == ZIP_EM_NONE);
    if (!ours) return Route::through_libzip;
    return facts.size <= whole_entry_bytes && facts.comp_size <= whole_entry_bytes ? Route::whole : Route::streamed;
}

// An entry as libzip reads its central directory entry.
FileEntry file_entry(zip_t* archive, std::uint64_t index, std::string name)
{
    FileEntry entry;
    entry.index = index;
    entry.name = std::move(name);
    zip_stat_t facts;
    zip_stat_init(&facts);
    if (zip_stat_index(archive, index, 0, &facts) != 0) {
        entry.fault = zip_strerror(archive);
        zip_error_clear(archive);
        return entry;
    }
    entry.kept_md5 = kept_md5(archive, index);
    entry.route = route_of(facts);
    entry.size_bytes = facts.size;
    entry.compressed_bytes = facts.comp_size;
    entry.crc = facts.crc;
    entry.method = facts.comp_method;
    return entry;
}

// The entry placed in the file by the reader of our own, with the fault that reader finds. The two read
// the same fields alike for every archive whose structure is whole; where they do not, the entry is not
// read.
void place_entry(FileEntry& entry, const EntryLayout& layout)
{
    if (!entry.fault.empty()) return;
    entry.fault = layout.fault;
    entry.data_offset = layout.data_offset;
    if (entry.route != Route::through_libzip && entry.fault.empty() &&
        (layout.size_bytes != entry.size_bytes || layout.compressed_bytes != entry.compressed_bytes ||
         layout.crc != entry.crc || layout.method != entry.method))
        entry.fault = "libzip reads its central directory entry otherwise than the check of its headers";
}

// The entries handed to a worker at once: enough that handing them over costs little beside reading
// them, few enough that the workers share the last ones evenly.
constexpr std::size_t batch_entries = 256;
constexpr std::uint64_t batch_bytes = std::uint64_t{4} << 20;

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
    // libzip reads the central directory once, here, for every check of the entries; the handle and
    // its copy of the directory are gone before any entry is read.
    ArchiveHandle archive = open_archive(*file_, shown_path_, ZIP_CHECKCONS);
    int comment_bytes = 0;
    const char* comment = zip_get_archive_comment(archive.get(), &comment_bytes, ZIP_FL_ENC_RAW);
    if (comment) comment_.assign(comment, static_cast<std::size_t>(comment_bytes));

    // The reader of our own checks the headers on another core meanwhile.
    SideWork<std::vector<EntryLayout>> layouts_found(platform::usable_cores() > 1, [&](const WorkControl& own) {
        return entry_layouts(*file_, comment_.size(), shown_path_, own);
    });

    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        if (index % 4096 == 0) control.check_cancel();
        std::string name = entry_name(archive.get(), static_cast<std::uint64_t>(index));
        // Folders have no data to check; the tool writes none, other writers do.
        if (!name.empty() && name.back() == '/') continue;
        entries_.push_back(file_entry(archive.get(), static_cast<std::uint64_t>(index), std::move(name)));
        entry_bytes_total_ += entries_.back().size_bytes;
    }
    archive.reset();

    const std::vector<EntryLayout> layouts = layouts_found.take(control);
    if (count < 0 || static_cast<std::uint64_t>(count) != layouts.size())
        throw FileError("cannot read archive", shown_path_, "libzip reads another central directory than its end records name");
    for (FileEntry& entry : entries_) place_entry(entry, layouts[entry.index]);
}

ZipReading::~ZipReading() = default;

ArchiveReadBack ZipReading::digest_entries(bool with_archive_md5, const WorkControl& control) const
{
    HashMeter entries_meter;
    HashMeter archive_meter;
    ReusePool<Reader> readers([] { return std::make_unique<Reader>(); });

    Progress progress;
    progress.files_total = entries_.size();
    progress.bytes_total = entry_bytes_total_;

    // Every task is queued at once, the archive's own hash first, so that one core hashes the archive
    // while the others inflate entries and neither waits for the other. Stopping tells the running
    // tasks through their meters; the work's destructor then drops the rest and waits.
    OrderedWork<std::vector<EntryDigest>> work(platform::usable_cores());
    struct StopOnExit {
        HashMeter& a;
        HashMeter& b;
        ~StopOnExit() { a.stop = b.stop = true; }
    } stop_on_exit{entries_meter, archive_meter};

    if (with_archive_md5) {
        work.submit([this, &archive_meter] {
            EntryDigest digest;
            digest.md5 = archive_md5(*file_, archive_meter);
            return std::vector<EntryDigest>{std::move(digest)};
        });
    }
    std::size_t batches = 0;
    for (std::size_t first = 0; first < entries_.size(); ++batches) {
        std::size_t last = first;
        for (std::uint64_t bytes = 0; last < entries_.size() && last - first < batch_entries && bytes < batch_bytes; ++last)
            bytes += std::max(entries_[last].size_bytes, entries_[last].compressed_bytes);
        work.submit([this, &readers, &entries_meter, first, last] {
            const auto reader = readers.acquire();
            reader->read_batch(*file_, entries_, first, last);
            std::vector<EntryDigest> digests;
            digests.reserve(last - first);
            for (std::size_t i = first; i < last; ++i)
                digests.push_back(digest_entry(*reader, *file_, shown_path_, entries_[i], entries_meter));
            return digests;
        });
        first = last;
    }

    const auto report = [&] {
        progress.bytes_done = std::min(entries_meter.bytes_hashed.load(), entry_bytes_total_);
        control.update(progress);
    };
    ArchiveReadBack digests;
    digests.entries.reserve(entries_.size());
    if (with_archive_md5) digests.archive_md5 = work.take(report_interval, report).front().md5;
    for (std::size_t i = 0; i < batches; ++i) {
        for (EntryDigest& digest : work.take(report_interval, report)) digests.entries.push_back(std::move(digest));
        progress.files_done = digests.entries.size();
        report();
    }
    return digests;
}

}  // namespace utils
