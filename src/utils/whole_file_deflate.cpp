#include "utils/whole_file_deflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <new>
#include <vector>

#include "utils/errors.h"
#include "utils/platform/large_buffer.h"
#include "utils/platform/md5.h"
#include "utils/incompressible_data.h"
#include "utils/reuse_pool.h"

namespace utils {

namespace {

// What is kept between whole files, for one thread at a time: libdeflate's compressors, which are not
// thread-safe, and the read buffer, which grows to the largest file read with it (at most the
// whole-file limit).
class WholeFileCompressor {
public:
    WholeFileCompressor() : deflating_(libdeflate_alloc_compressor(deflate_level)), storing_(libdeflate_alloc_compressor(0))
    {
        if (!deflating_ || !storing_) throw std::bad_alloc();
    }
    ~WholeFileCompressor()
    {
        libdeflate_free_compressor(deflating_);
        libdeflate_free_compressor(storing_);
    }
    WholeFileCompressor(const WholeFileCompressor&) = delete;
    WholeFileCompressor& operator=(const WholeFileCompressor&) = delete;

    // Level 6; level 0, stored blocks, for bytes that would not shrink.
    libdeflate_compressor* compressor_for(std::string_view bytes) noexcept
    {
        return looks_incompressible(bytes) ? storing_ : deflating_;
    }
    platform::LargeBuffer& input() noexcept { return input_; }

private:
    libdeflate_compressor* deflating_;
    libdeflate_compressor* storing_;
    platform::LargeBuffer input_;
};

}  // namespace

DeflatedPiece deflate_whole_file(platform::InputFile& file, const std::string& shown_path)
{
    static ReusePool<WholeFileCompressor> compressors([] { return std::make_unique<WholeFileCompressor>(); });
    const auto whole_file_compressor = compressors.acquire();
    const std::size_t size_bytes = static_cast<std::size_t>(file.size_bytes());
    // One byte more than expected, to notice a file that grew since it was opened.
    char* const input = whole_file_compressor->input().reserve(size_bytes + 1);
    const std::size_t read_bytes = file.read_fully(input, size_bytes + 1);
    platform::check_read_size(read_bytes, size_bytes, shown_path);

    libdeflate_compressor* compressor = whole_file_compressor->compressor_for(std::string_view(input, size_bytes));
    DeflatedPiece piece;
    piece.size_bytes = size_bytes;
    piece.crc32 = libdeflate_crc32(0, input, size_bytes);
    // From the very bytes that go into the archive, so the archive can be checked against the record.
    platform::Md5 md5;
    md5.update(input, size_bytes);
    piece.file_md5 = md5.hex_digest();
    piece.deflated.resize(libdeflate_deflate_compress_bound(compressor, size_bytes));
    const std::size_t compressed_bytes =
        libdeflate_deflate_compress(compressor, input, size_bytes, piece.deflated.data(), piece.deflated.size());
    // The output buffer has the library's own bound, so a zero result cannot happen; checked all the same.
    if (compressed_bytes == 0) throw FileError("cannot compress file", shown_path, "libdeflate failed");
    piece.deflated.resize(compressed_bytes);
    return piece;
}

}  // namespace utils
