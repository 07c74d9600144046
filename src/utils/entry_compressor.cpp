#include "utils/entry_compressor.h"

#include <libdeflate.h>
#include <zlib.h>

#include <new>

#include "utils/errors.h"

namespace utils {

namespace {

constexpr int level = 6;
// Files up to this size are read and deflated in one piece by libdeflate, which is faster than zlib
// but has no streaming interface; larger ones go through zlib's deflate in pieces of stream_piece_bytes.
constexpr std::size_t whole_file_limit_bytes = 4u << 20;
constexpr std::size_t stream_piece_bytes = 256u << 10;

void check_size(std::uint64_t read_bytes, std::uint64_t opened_size_bytes, const std::string& shown_path)
{
    if (read_bytes != opened_size_bytes)
        throw FileError("cannot read file", shown_path, "its size changed while it was being read");
}

// Reads until size bytes are in buffer or the file ends; returns the number read.
std::size_t read_fully(platform::InputFile& file, char* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const std::size_t got = file.read(buffer + done, size - done);
        if (got == 0) break;
        done += got;
    }
    return done;
}

}  // namespace

EntryCompressor::EntryCompressor() : whole_compressor_(libdeflate_alloc_compressor(level))
{
    if (!whole_compressor_) throw std::bad_alloc();
}

EntryCompressor::~EntryCompressor()
{
    libdeflate_free_compressor(whole_compressor_);
}

DeflatedEntry EntryCompressor::deflate_file(platform::InputFile& file, const std::string& shown_path,
                                            const std::function<void(std::string_view)>& emit)
{
    if (file.size_bytes() <= whole_file_limit_bytes) return deflate_whole(file, shown_path, emit);
    return deflate_streamed(file, shown_path, emit);
}

DeflatedEntry EntryCompressor::deflate_whole(platform::InputFile& file, const std::string& shown_path,
                                             const std::function<void(std::string_view)>& emit)
{
    const std::size_t size_bytes = static_cast<std::size_t>(file.size_bytes());
    // One byte more than expected, to notice a file that grew since it was opened.
    input_.resize(size_bytes + 1);
    const std::size_t read_bytes = read_fully(file, input_.data(), input_.size());
    check_size(read_bytes, size_bytes, shown_path);

    output_.resize(libdeflate_deflate_compress_bound(whole_compressor_, size_bytes));
    const std::size_t compressed_bytes =
        libdeflate_deflate_compress(whole_compressor_, input_.data(), size_bytes, output_.data(), output_.size());
    // The output buffer has the library's own bound, so a zero result cannot happen; checked all the same.
    if (compressed_bytes == 0) throw FileError("cannot compress file", shown_path, "libdeflate failed");
    emit(std::string_view(output_.data(), compressed_bytes));
    return {libdeflate_crc32(0, input_.data(), size_bytes), compressed_bytes, size_bytes};
}

DeflatedEntry EntryCompressor::deflate_streamed(platform::InputFile& file, const std::string& shown_path,
                                                const std::function<void(std::string_view)>& emit)
{
    z_stream stream{};
    // Negative window bits: a raw deflate stream, without zlib's header and trailer.
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw FileError("cannot compress file", shown_path, "zlib could not start");
    struct EndStream {
        z_stream& stream;
        ~EndStream() { deflateEnd(&stream); }
    } end_stream{stream};

    input_.resize(stream_piece_bytes);
    output_.resize(stream_piece_bytes);
    DeflatedEntry entry;
    std::uint32_t crc = 0;
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
        const std::size_t got = read_fully(file, input_.data(), input_.size());
        crc = static_cast<std::uint32_t>(crc32_z(crc, reinterpret_cast<const Bytef*>(input_.data()), got));
        entry.size_bytes += got;
        if (got < input_.size()) flush = Z_FINISH;
        stream.next_in = reinterpret_cast<Bytef*>(input_.data());
        stream.avail_in = static_cast<uInt>(got);
        // Runs until deflate has taken the whole piece (and, at the end, written the last block).
        int result = Z_OK;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(output_.data());
            stream.avail_out = static_cast<uInt>(output_.size());
            result = deflate(&stream, flush);
            if (result == Z_STREAM_ERROR) throw FileError("cannot compress file", shown_path, "zlib failed");
            const std::size_t produced = output_.size() - stream.avail_out;
            if (produced > 0) emit(std::string_view(output_.data(), produced));
            entry.compressed_size_bytes += produced;
        } while (stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    }
    check_size(entry.size_bytes, file.size_bytes(), shown_path);
    entry.crc32 = crc;
    return entry;
}

}  // namespace utils
