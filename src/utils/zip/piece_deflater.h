#pragma once
// Bytes held whole in memory deflated in one call to libdeflate, into one complete raw deflate stream:
// at level 6, or at level 0 (stored blocks) for bytes that a quick trial shows will not shrink
// (incompressible_data.h). Whole files and the chunks of large files are both deflated so.

#include <string>
#include <string_view>

#include <libdeflate.h>

#include "utils/platform/large_buffer.h"
#include "utils/zip/deflated_piece.h"

namespace utils {

// libdeflate's compressors at both levels. They are not thread-safe: one object for one thread at a time.
class PieceDeflater {
public:
    // Throws std::bad_alloc.
    PieceDeflater();
    ~PieceDeflater();
    PieceDeflater(const PieceDeflater&) = delete;
    PieceDeflater& operator=(const PieceDeflater&) = delete;

    // bytes deflated, with their CRC-32 and size. Throws FileError naming shown_path if libdeflate fails.
    DeflatedPiece deflate(std::string_view bytes, const std::string& shown_path);

private:
    libdeflate_compressor* deflating_;
    libdeflate_compressor* storing_;
    // libdeflate writes into room for its worst case; the piece then takes only the bytes written.
    // Reused, so that each piece costs no fresh memory the size of its input, zeroed and faulted in.
    platform::LargeBuffer output_;
};

}  // namespace utils
