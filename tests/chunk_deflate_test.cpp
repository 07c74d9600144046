#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "utils/zip/chunk_deflate.h"

namespace {

// Deterministic bytes: text from a few words, or bytes no deflate can shrink.
class Bytes {
public:
    explicit Bytes(std::uint32_t seed) : state_(seed) {}

    std::string text(std::size_t size)
    {
        static const char* const words[] = {"archive ", "folder ", "归档 ", "manifest\r\n", "md5 ", "0x3f ", "文件 "};
        std::string bytes;
        while (bytes.size() < size) bytes += words[next() % std::size(words)];
        bytes.resize(size);
        return bytes;
    }
    std::string random(std::size_t size)
    {
        std::string bytes(size, '\0');
        for (char& byte : bytes) byte = static_cast<char>(next() >> 24);
        return bytes;
    }

private:
    std::uint32_t next() { return state_ = state_ * 1664525u + 1013904223u; }
    std::uint32_t state_;
};

// The raw deflate stream inflated by zlib, or why it cannot be.
std::string inflated(const std::string& deflated, std::string& error)
{
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) return error = "inflateInit2", "";
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    stream.avail_in = static_cast<uInt>(deflated.size());
    std::string out;
    char buffer[1 << 16];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    if (result != Z_STREAM_END) error = "inflate: " + std::to_string(result);
    else if (stream.avail_in != 0) error = std::to_string(stream.avail_in) + " bytes after the end of the stream";
    inflateEnd(&stream);
    return out;
}

// Chunks deflated apart, each ending on whichever bit of a byte its deflate data happens to end on,
// deflated or stored, join into one stream that zlib inflates to the file's bytes.
TEST(ChunkDeflate, ChunksJoinIntoOneStream)
{
    for (std::uint32_t variant = 0; variant < 40; ++variant) {
        SCOPED_TRACE("variant " + std::to_string(variant));
        Bytes bytes(variant);
        const std::vector<std::string> chunks = {
            bytes.text(1 + variant * 131),
            bytes.random((64u << 10) + variant),  // stored
            bytes.text(200000 + variant * 7),
            bytes.text(variant % 5),
            bytes.random(variant * 3 + 1) + bytes.text(5000),
        };
        std::string file;
        std::string joined;
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            const utils::DeflatedPiece piece = utils::deflate_chunk(chunks[i], i + 1 == chunks.size(), "proj\\big.bin");
            EXPECT_EQ(piece.size_bytes, chunks[i].size());
            EXPECT_EQ(piece.crc32, crc32_z(0, reinterpret_cast<const Bytef*>(chunks[i].data()), chunks[i].size()));
            file += chunks[i];
            joined += piece.deflated;
        }
        std::string error;
        EXPECT_EQ(inflated(joined, error), file);
        EXPECT_EQ(error, "");
    }
}

}  // namespace
