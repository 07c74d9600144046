#pragma once
// Where a raw deflate stream's final block begins and where in its last byte it ends, found by walking
// its codes block by block without writing out what they stand for: a chunk deflated on its own is
// made to continue into the next chunk at those two places (chunk_deflate.h). Inflating the chunk for
// them would cost several times more: every literal and match copied into a buffer the size of the
// chunk, only to be thrown away.

#include <cstdint>
#include <optional>
#include <string_view>

namespace utils {

struct DeflateShape {
    std::uint64_t final_header_bit = 0;  // the bit, counted from the stream's first, where the final block's header begins
    unsigned unused_end_bits = 0;        // of the last byte, after the final block's end (0..7)
};

// The shape of deflated, one complete raw deflate stream (RFC 1951). No value when it is not valid
// deflate, when the bytes it stands for are not exactly expected_bytes (a match reaching back before its
// first byte counts as invalid), or when bytes are left after its final block. The bytes themselves are
// not checked: their CRC-32 is taken from the input, not from the stream.
std::optional<DeflateShape> deflate_shape(std::string_view deflated, std::uint64_t expected_bytes);

}  // namespace utils
