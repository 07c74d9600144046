#pragma once
// A piece of a ZIP entry's raw deflate stream, and the deflate settings every piece is made with.

#include <cstddef>
#include <cstdint>
#include <string>

namespace utils {

// The default level of deflate, which every entry uses.
constexpr int deflate_level = 6;

// The most bytes a piece's stream gains when it is made to continue into the next piece (an empty
// stored block: at most one byte of its header, then its four length bytes). A piece is made with room
// for them, so that a chunk's piece is not copied whole to take them.
constexpr std::size_t continuation_bytes = 5;

struct DeflatedPiece {
    std::string deflated;            // raw deflate bytes: a whole stream, or a part ending on a byte boundary
    std::uint32_t crc32 = 0;         // of the uncompressed bytes of this piece
    std::uint64_t size_bytes = 0;    // uncompressed
    std::string file_md5;            // on the piece that ends a file: the MD5 text of the whole file
};

}  // namespace utils
