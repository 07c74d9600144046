#include "utils/chunk_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <new>

#include "utils/errors.h"
#include "utils/incompressible_data.h"
#include "utils/reuse_pool.h"

namespace utils {

namespace {

// A raw deflate stream (negative window bits: no zlib header or trailer) at one level, reset for each
// chunk: starting one allocates about 256 KiB, more than a reset costs.
class DeflateStream {
public:
    explicit DeflateStream(int level)
    {
        if (deflateInit2(&stream_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
    }
    ~DeflateStream() { deflateEnd(&stream_); }
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;

    z_stream& get() noexcept { return stream_; }

private:
    z_stream stream_{};
};

}  // namespace

DeflatedPiece deflate_chunk(std::string_view chunk, std::string_view preceding, bool last_chunk,
                            const std::string& shown_path)
{
    // Level 6; level 0, stored blocks, for a chunk that would not shrink.
    static ReusePool<DeflateStream> deflating([] { return std::make_unique<DeflateStream>(deflate_level); });
    static ReusePool<DeflateStream> storing([] { return std::make_unique<DeflateStream>(0); });
    const auto deflate_stream = (looks_incompressible(chunk) ? storing : deflating).acquire();
    z_stream& stream = deflate_stream->get();
    if (deflateReset(&stream) != Z_OK) throw FileError("cannot compress file", shown_path, "zlib failed");
    const std::string_view dictionary = preceding.substr(preceding.size() - std::min(preceding.size(), deflate_window_bytes));
    if (!dictionary.empty() &&
        deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary.data()),
                             static_cast<uInt>(dictionary.size())) != Z_OK)
        throw FileError("cannot compress file", shown_path, "zlib failed");

    DeflatedPiece piece;
    piece.size_bytes = chunk.size();
    piece.crc32 = static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(chunk.data()), chunk.size()));
    // deflateBound covers a finished stream; the sync flush's empty stored block needs a few bytes more,
    // and the loop grows the buffer should that ever not suffice.
    piece.deflated.resize(deflateBound(&stream, static_cast<uLong>(chunk.size())) + 16);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
    stream.avail_in = static_cast<uInt>(chunk.size());
    const int flush = last_chunk ? Z_FINISH : Z_SYNC_FLUSH;
    std::size_t produced = 0;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(piece.deflated.data() + produced);
        stream.avail_out = static_cast<uInt>(piece.deflated.size() - produced);
        const int result = deflate(&stream, flush);
        if (result == Z_STREAM_ERROR) throw FileError("cannot compress file", shown_path, "zlib failed");
        produced = piece.deflated.size() - stream.avail_out;
        // Output space left over means zlib has taken all input and written the flush or the end.
        const bool complete = last_chunk ? result == Z_STREAM_END : stream.avail_out != 0;
        if (complete) break;
        piece.deflated.resize(piece.deflated.size() + piece.deflated.size() / 2 + 64);
    }
    piece.deflated.resize(produced);
    return piece;
}

}  // namespace utils
