/*
 * Deflates samples of the data at libdeflate's level 1 and throws the output away, keeping only
 * whether it fitted in a deliberately short buffer. The first sample that does fit settles the
 * answer as false, and the remaining ones are not tried.
 */
#include "utils/zip/incompressible_data.h"

#include <libdeflate.h>

#include <memory>

#include <array>
#include <new>

#include "utils/base/reuse_pool.h"

namespace utils {

namespace {

constexpr std::size_t sample_bytes = 16u << 10;
constexpr std::size_t least_judged_bytes = 64u << 10;

class FastestCompressor {
public:
    FastestCompressor() : compressor_(libdeflate_alloc_compressor(1))
    {
        if (!compressor_) throw std::bad_alloc();
    }
    ~FastestCompressor() { libdeflate_free_compressor(compressor_); }
    FastestCompressor(const FastestCompressor&) = delete;
    FastestCompressor& operator=(const FastestCompressor&) = delete;

    // Whether sample deflates to at least 98% of its size. libdeflate gives 0 when the output does not
    // fit, which here means it saved less than that.
    bool saves_little(std::string_view sample)
    {
        // For a full sample of 16384 bytes this is 16056: output up to that length fits and counts
        // as a saving, anything longer gives 0.
        const std::size_t saved_enough_bytes = sample.size() * 98 / 100;
        return libdeflate_deflate_compress(compressor_, sample.data(), sample.size(), output_.data(),
                                           saved_enough_bytes) == 0;
    }

private:
    libdeflate_compressor* compressor_;
    std::array<char, sample_bytes> output_{};
};

}  // namespace

bool looks_incompressible(std::string_view bytes)
{
    if (bytes.size() < least_judged_bytes) return false;
    static ReusePool<FastestCompressor> compressors([] { return std::make_unique<FastestCompressor>(); });
    const auto compressor = compressors.acquire();
    // The 64 KiB minimum keeps the samples from overlapping: at exactly 65536 bytes they start at
    // 0, 24576 and 49152.
    const std::size_t middle = bytes.size() / 2 - sample_bytes / 2;
    for (const std::size_t start : {std::size_t{0}, middle, bytes.size() - sample_bytes})
        if (!compressor->saves_little(bytes.substr(start, sample_bytes))) return false;
    return true;
}

}  // namespace utils
