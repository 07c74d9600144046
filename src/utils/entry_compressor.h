#pragma once
// Turns one file into the raw deflate stream (level 6) of a ZIP entry, with its CRC-32 and sizes.
// Memory stays bounded whatever the file's size: a small file is deflated whole in one buffer, a large
// one is streamed in pieces. It writes nothing itself: the deflated bytes go to a callback in order, so
// the caller decides where they end up (the archive, or a buffer when entries are compressed in
// parallel).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/platform/file_io.h"

struct libdeflate_compressor;

namespace utils {

struct DeflatedEntry {
    std::uint32_t crc32 = 0;                 // of the uncompressed bytes
    std::uint64_t compressed_size_bytes = 0;
    std::uint64_t size_bytes = 0;
};

// One compressor serves one thread; it keeps its buffers between files.
class EntryCompressor {
public:
    EntryCompressor();
    ~EntryCompressor();
    EntryCompressor(const EntryCompressor&) = delete;
    EntryCompressor& operator=(const EntryCompressor&) = delete;

    // Reads file (opened from shown_path) to its end and hands the deflated bytes to emit, in pieces of
    // at most a few MiB. Throws FileError when the file cannot be read or its size differs from its
    // size when it was opened (it changed while it was read); whatever emit throws passes through.
    DeflatedEntry deflate_file(platform::InputFile& file, const std::string& shown_path,
                               const std::function<void(std::string_view)>& emit);

private:
    DeflatedEntry deflate_whole(platform::InputFile& file, const std::string& shown_path,
                                const std::function<void(std::string_view)>& emit);
    DeflatedEntry deflate_streamed(platform::InputFile& file, const std::string& shown_path,
                                   const std::function<void(std::string_view)>& emit);

    libdeflate_compressor* whole_compressor_;
    std::vector<char> input_;
    std::vector<char> output_;
};

}  // namespace utils
