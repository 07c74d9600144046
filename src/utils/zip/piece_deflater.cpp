/*
 * Chooses between two compressors for each input, deflates into a scratch buffer kept between
 * calls, and copies the result into a string of its own. The CRC-32 and size are taken from the
 * input, so they do not depend on the compressor chosen.
 */
#include "utils/zip/piece_deflater.h"

#include <new>

#include "utils/base/errors.h"
#include "utils/zip/incompressible_data.h"

namespace utils {

PieceDeflater::PieceDeflater()
    : deflating_(libdeflate_alloc_compressor(deflate_level)), storing_(libdeflate_alloc_compressor(0))
{
    if (!deflating_ || !storing_) {
        // The destructor does not run when a constructor throws, so whichever compressor was
        // allocated is freed here; libdeflate ignores a null one.
        libdeflate_free_compressor(deflating_);
        libdeflate_free_compressor(storing_);
        throw std::bad_alloc();
    }
}

PieceDeflater::~PieceDeflater()
{
    libdeflate_free_compressor(deflating_);
    libdeflate_free_compressor(storing_);
}

DeflatedPiece PieceDeflater::deflate(std::string_view bytes, const std::string& shown_path)
{
    libdeflate_compressor* compressor = looks_incompressible(bytes) ? storing_ : deflating_;
    DeflatedPiece piece;
    piece.size_bytes = bytes.size();
    piece.crc32 = libdeflate_crc32(0, bytes.data(), bytes.size());
    const std::size_t bound = libdeflate_deflate_compress_bound(compressor, bytes.size());
    char* const output = output_.reserve(bound);
    const std::size_t compressed_bytes = libdeflate_deflate_compress(compressor, bytes.data(), bytes.size(), output, bound);
    // The output buffer has the library's own bound, so a zero result cannot happen; checked all the same.
    if (compressed_bytes == 0) throw FileError("cannot compress file", shown_path, "libdeflate failed");
    // Reserved before assigning, so that appending the continuation bytes later needs no
    // reallocation.
    piece.deflated.reserve(compressed_bytes + continuation_bytes);
    piece.deflated.assign(output, compressed_bytes);
    return piece;
}

}  // namespace utils
