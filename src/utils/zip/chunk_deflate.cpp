#include "utils/zip/chunk_deflate.h"

#include <cstdint>
#include <memory>
#include <optional>

#include "utils/base/errors.h"
#include "utils/base/reuse_pool.h"
#include "utils/zip/deflate_shape.h"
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

// Turns a complete stream into one that continues: its final block is made an ordinary one, and an
// empty stored block after it ends it on a byte boundary.
void make_continuable(std::string& deflated, const DeflateShape& shape, const std::string& shown_path)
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
    static ReusePool<PieceDeflater> deflaters([] { return std::make_unique<PieceDeflater>(); });
    DeflatedPiece piece = deflaters.acquire()->deflate(chunk, shown_path);
    if (last_chunk) return piece;

    const std::optional<DeflateShape> shape = deflate_shape(piece.deflated, chunk.size());
    if (!shape) throw FileError("cannot compress file", shown_path, "its deflate data does not stand for the chunk read");
    make_continuable(piece.deflated, *shape, shown_path);
    return piece;
}

}  // namespace utils
