#include "utils/zip/whole_file_piece.h"

#include <memory>
#include <string_view>

#include "utils/base/reuse_pool.h"
#include "utils/platform/large_buffer.h"
#include "utils/platform/md5.h"
#include "utils/zip/piece_deflater.h"

namespace utils {

namespace {

// What is kept between whole files, for one thread at a time: the compressors and the read buffer,
// which grows to the largest file read with it (at most the whole-file limit).
struct WholeFileCompressor {
    PieceDeflater deflate;
    platform::LargeBuffer input;
};


ReusePool<WholeFileCompressor> compressors([] { return std::make_unique<WholeFileCompressor>(); });

DeflatedPiece deflated_and_hashed(PieceDeflater& deflate, std::string_view bytes, const std::string& shown_path)
{
    DeflatedPiece piece = deflate.deflate(bytes, shown_path);
    // From the very bytes that go into the archive, so the archive can be checked against the record.
    piece.file_md5 = md5_text(platform::md5_of(bytes));
    return piece;
}

}  // namespace

DeflatedPiece hash_and_deflate_file(platform::InputFile& file, const std::string& shown_path)
{
    const auto whole_file_compressor = compressors.acquire();
    const std::size_t size_bytes = static_cast<std::size_t>(file.size_bytes());
    // One byte more than expected, to notice a file that grew since it was opened.
    char* const input = whole_file_compressor->input.reserve(size_bytes + 1);
    const std::size_t read_bytes = file.read_fully(input, size_bytes + 1);
    platform::check_read_size(read_bytes, size_bytes, shown_path);
    file.check_unchanged();

    return deflated_and_hashed(whole_file_compressor->deflate, std::string_view(input, size_bytes), shown_path);
}

DeflatedPiece hash_and_deflate_bytes(std::string_view bytes, const std::string& shown_path)
{
    return deflated_and_hashed(compressors.acquire()->deflate, bytes, shown_path);
}

}  // namespace utils
