#include "utils/zip/chunk_deflate.h"

#include <zlib.h>

#include <cstdint>
#include <new>

#include "utils/base/errors.h"
#include "utils/base/reuse_pool.h"
#include "utils/platform/large_buffer.h"
#include "utils/zip/piece_deflater.h"

namespace utils {

namespace {

// An empty stored block's length and its one's complement, after the block header and the padding to a
// byte boundary: the last four bytes of a zlib sync flush.
constexpr char empty_stored_block_lengths[] = {'\x00', '\x00', '\xff', '\xff'};
// Every piece has room for what make_continuable adds.
static_assert(1 + sizeof empty_stored_block_lengths <= continuation_bytes);
// The bits of a block header: BFINAL, then two bits of BTYPE.
constexpr unsigned block_header_bits = 3;

// What one thread keeps from chunk to chunk: the compressors, a raw zlib inflate stream to find the
// block boundaries, and the buffer it inflates into.
class ChunkCompressor {
public:
    ChunkCompressor()
    {
        if (inflateInit2(&inflating_, -15) != Z_OK) throw std::bad_alloc();
    }
    ~ChunkCompressor() { inflateEnd(&inflating_); }
    ChunkCompressor(const ChunkCompressor&) = delete;
    ChunkCompressor& operator=(const ChunkCompressor&) = delete;

    PieceDeflater& deflate() noexcept { return deflate_; }
    z_stream& inflating() noexcept { return inflating_; }
    platform::LargeBuffer& inflated() noexcept { return inflated_; }

private:
    PieceDeflater deflate_;
    z_stream inflating_{};
    platform::LargeBuffer inflated_;
};

// Where a complete raw deflate stream's final block begins, and how many bits of its last byte are
// unused, found by inflating it one block at a time. Returns false when it does not inflate to exactly
// expected_bytes or leaves bytes over.
struct StreamShape {
    std::uint64_t final_header_bit = 0;
    unsigned unused_end_bits = 0;
};

bool shape_of_stream(ChunkCompressor& compressor, const std::string& deflated, std::size_t expected_bytes,
                     StreamShape& shape)
{
    z_stream& stream = compressor.inflating();
    if (inflateReset(&stream) != Z_OK) return false;
    // One byte more than expected, so that a stream that gives too much is noticed.
    char* const output = compressor.inflated().reserve(expected_bytes + 1);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    stream.avail_in = static_cast<uInt>(deflated.size());
    stream.next_out = reinterpret_cast<Bytef*>(output);
    stream.avail_out = static_cast<uInt>(expected_bytes + 1);
    for (;;) {
        // Z_BLOCK returns at the end of each block, with data_type holding the unused bits of the last
        // byte read, 128 for the end of a block, and 64 once the final block has begun. The call after
        // the final block's end only skips to the byte boundary and reports the end of the stream.
        const int result = inflate(&stream, Z_BLOCK);
        if (result == Z_STREAM_END) return stream.avail_in == 0 && stream.total_out == expected_bytes;
        if (result != Z_OK) return false;
        if (!(stream.data_type & 128)) continue;
        const std::uint64_t bits_read = std::uint64_t{deflated.size() - stream.avail_in} * 8;
        const unsigned unused_bits = static_cast<unsigned>(stream.data_type) & 7;
        if (stream.data_type & 64) shape.unused_end_bits = unused_bits;
        else shape.final_header_bit = bits_read - unused_bits;  // the next block's header, until one is final
    }
}

// Turns a complete stream into one that continues: its final block is made an ordinary one, and an
// empty stored block after it ends it on a byte boundary.
void make_continuable(std::string& deflated, const StreamShape& shape, const std::string& shown_path)
{
    char& header_byte = deflated[shape.final_header_bit / 8];
    const unsigned final_bit = 1u << (shape.final_header_bit % 8);
    if (!(static_cast<unsigned char>(header_byte) & final_bit))
        throw FileError("cannot compress file", shown_path, "deflate data without a final block");
    header_byte = static_cast<char>(static_cast<unsigned char>(header_byte) & ~final_bit);
    // The stored block's header is three zero bits (not final, stored), then zero padding: in the
    // unused bits of the last byte when they are enough, else in one more byte.
    const unsigned used_end_bits = 8 - shape.unused_end_bits;
    char& last_byte = deflated.back();
    last_byte = static_cast<char>(static_cast<unsigned char>(last_byte) & ((1u << used_end_bits) - 1));
    if (shape.unused_end_bits < block_header_bits) deflated.push_back('\0');
    deflated.append(empty_stored_block_lengths, sizeof empty_stored_block_lengths);
}

}  // namespace

DeflatedPiece deflate_chunk(std::string_view chunk, bool last_chunk, const std::string& shown_path)
{
    static ReusePool<ChunkCompressor> compressors([] { return std::make_unique<ChunkCompressor>(); });
    const auto compressor = compressors.acquire();
    DeflatedPiece piece = compressor->deflate().deflate(chunk, shown_path);
    if (last_chunk) return piece;

    StreamShape shape;
    if (!shape_of_stream(*compressor, piece.deflated, chunk.size(), shape))
        throw FileError("cannot compress file", shown_path, "its deflate data does not inflate to the chunk read");
    make_continuable(piece.deflated, shape, shown_path);
    return piece;
}

}  // namespace utils
