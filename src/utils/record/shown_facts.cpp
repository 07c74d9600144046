#include "utils/record/shown_facts.h"

#include <array>
#include <charconv>
#include <memory>

#include "utils/base/errors.h"
#include "utils/base/reuse_pool.h"
#include "utils/base/work_control.h"
#include "utils/platform/file_io.h"
#include "utils/platform/file_system.h"
#include "utils/platform/md5.h"
#include "utils/platform/processor.h"
#include "utils/record/read_ahead.h"

namespace utils {

namespace {

// A quotient rounded to two decimal places on its exact binary value (a value exactly halfway goes to
// the even digit), then written in the shortest text that reads back as that double.
std::string rounded_quotient_text(double value)
{
    std::array<char, 64> text{};
    auto rounded = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 2);
    double rounded_value = 0;
    std::from_chars(text.data(), rounded.ptr, rounded_value);
    auto shortest = std::to_chars(text.data(), text.data() + text.size(), rounded_value, std::chars_format::fixed);
    std::string result(text.data(), shortest.ptr);
    if (result.find('.') == std::string::npos) result += ".0";
    return result;
}

}  // namespace

std::optional<FileDigest> get_file_digest(const std::string& filepath, HashMeter* meter)
{
    const std::unique_ptr<platform::InputFile> file = platform::InputFile::open_if_regular(filepath);
    if (!file) return std::nullopt;
    platform::Md5 md5;
    std::uint64_t hashed_bytes = 0;
    const auto hash = [&](const char* data, std::size_t size) {
        md5.update(data, size);
        hashed_bytes += size;
        if (meter) {
            meter->bytes_hashed += size;
            if (meter->stop) throw Cancelled();
        }
    };
    // Pieces large enough that the reads cost little beside the hashing.
    constexpr std::size_t piece_bytes = 256 * 1024;
    // A large file is read ahead where another core can read while this one hashes; a smaller one ends
    // before starting a reader would pay off.
    constexpr std::uint64_t read_ahead_from_bytes = std::uint64_t{4} << 20;
    if (file->size_bytes() >= read_ahead_from_bytes && platform::usable_cores() > 1) {
        ReadAhead pieces(*file, piece_bytes);
        for (std::span<const char> piece = pieces.next(); !piece.empty(); piece = pieces.next())
            hash(piece.data(), piece.size());
    } else {
        // Fixed buffers reused from file to file, so a file of any size is hashed in the same memory.
        using Piece = std::array<char, piece_bytes>;
        static ReusePool<Piece> pieces([] { return std::make_unique<Piece>(); });
        const auto piece = pieces.acquire();
        while (const std::size_t size = file->read(piece->data(), piece_bytes)) hash(piece->data(), size);
    }
    return FileDigest{md5_text(md5.digest()), hashed_bytes};
}

std::optional<std::string> get_file_md5(const std::string& filepath, HashMeter* meter)
{
    std::optional<FileDigest> digest = get_file_digest(filepath, meter);
    if (!digest) return std::nullopt;
    return std::move(digest->md5);
}

std::string size_text(std::uint64_t size_bytes)
{
    constexpr std::uint64_t kib = 1024;
    constexpr std::uint64_t mib = 1024 * 1024;
    if (size_bytes > mib) return rounded_quotient_text(static_cast<double>(size_bytes) / mib) + "MB";
    if (size_bytes > kib) return rounded_quotient_text(static_cast<double>(size_bytes) / kib) + "KB";
    return std::to_string(size_bytes) + "Byte";
}

std::optional<std::string> get_file_size_bytes(const std::string& filepath, std::string* failure)
{
    try {
        return size_text(platform::file_facts(filepath).size_bytes);
    } catch (const FileError& error) {
        if (failure) *failure = error.what();
        return std::nullopt;
    }
}

}  // namespace utils
