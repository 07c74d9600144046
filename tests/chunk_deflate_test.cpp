#include <gtest/gtest.h>
#include <zlib.h>

#include <libdeflate.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "utils/zip/chunk_deflate.h"
#include "utils/zip/deflate_shape.h"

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

// zlib's view of a raw deflate stream's shape, inflating it one block at a time (Z_BLOCK): where its
// final block's header begins and how many bits of its last byte are unused; no value when it does not
// inflate to exactly expected_bytes or leaves bytes over.
std::optional<utils::DeflateShape> zlib_shape(const std::string& deflated, std::size_t expected_bytes)
{
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) return std::nullopt;
    std::string out(expected_bytes + 1, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    stream.avail_in = static_cast<uInt>(deflated.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    utils::DeflateShape shape;
    std::optional<utils::DeflateShape> found;
    for (;;) {
        const int result = inflate(&stream, Z_BLOCK);
        if (result == Z_STREAM_END) {
            if (stream.avail_in == 0 && stream.total_out == expected_bytes) found = shape;
            break;
        }
        if (result != Z_OK || (stream.avail_in == 0 && !(stream.data_type & 128))) break;
        if (!(stream.data_type & 128)) continue;
        const std::uint64_t bits_read = std::uint64_t{deflated.size() - stream.avail_in} * 8;
        const unsigned unused_bits = static_cast<unsigned>(stream.data_type) & 7;
        if (stream.data_type & 64) shape.unused_end_bits = unused_bits;
        else shape.final_header_bit = bits_read - unused_bits;
    }
    inflateEnd(&stream);
    return found;
}

std::string zlib_deflated(const std::string& bytes, int level, int strategy)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string libdeflate_deflated(const std::string& bytes, int level)
{
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    std::string out(libdeflate_deflate_compress_bound(compressor, bytes.size()), '\0');
    out.resize(libdeflate_deflate_compress(compressor, bytes.data(), bytes.size(), out.data(), out.size()));
    libdeflate_free_compressor(compressor);
    return out;
}

// The walk over a stream's codes finds the same final block and end as zlib inflating it, for every
// kind of block (stored, fixed, dynamic, with codes long and short) that zlib and libdeflate make.
TEST(DeflateShape, AgreesWithZlibOnEveryKindOfBlock)
{
    Bytes bytes(7);
    const std::vector<std::string> inputs = {
        "", "a", bytes.text(100), bytes.text(70000), bytes.random(3000), bytes.random(200000),
        bytes.text(300000) + bytes.random(40000) + bytes.text(300000),
        // Many symbols of very different frequencies, for codes of up to 15 bits.
        [&] {
            std::string skewed;
            for (int i = 0; i < 200000; ++i) skewed += static_cast<char>(std::countr_zero(static_cast<unsigned>(i | 0x10000)) * 13);
            return skewed + bytes.random(20000);
        }(),
    };
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        std::vector<std::pair<std::string, std::string>> streams;
        for (const int level : {0, 1, 6, 12})
            streams.emplace_back("libdeflate " + std::to_string(level), libdeflate_deflated(inputs[i], level));
        for (const int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY})
            streams.emplace_back("zlib strategy " + std::to_string(strategy), zlib_deflated(inputs[i], 6, strategy));
        streams.emplace_back("zlib level 0", zlib_deflated(inputs[i], 0, Z_DEFAULT_STRATEGY));
        for (const auto& [maker, deflated] : streams) {
            SCOPED_TRACE("input " + std::to_string(i) + " by " + maker);
            const std::optional<utils::DeflateShape> expected = zlib_shape(deflated, inputs[i].size());
            ASSERT_TRUE(expected);
            const std::optional<utils::DeflateShape> shape = utils::deflate_shape(deflated, inputs[i].size());
            ASSERT_TRUE(shape);
            EXPECT_EQ(shape->final_header_bit, expected->final_header_bit);
            EXPECT_EQ(shape->unused_end_bits, expected->unused_end_bits);
        }
    }
}

// A stream cut short, one with a byte after its end, or one that stands for another length than the
// chunk's has no shape: the chunk would otherwise be joined wrong.
TEST(DeflateShape, RefusesStreamsThatAreNotTheChunks)
{
    Bytes bytes(11);
    for (const std::string& input : {bytes.text(50000), bytes.random(70000), bytes.text(3)}) {
        const std::string deflated = libdeflate_deflated(input, 6);
        SCOPED_TRACE(std::to_string(input.size()) + " bytes");
        EXPECT_TRUE(utils::deflate_shape(deflated, input.size()));
        EXPECT_FALSE(utils::deflate_shape(deflated.substr(0, deflated.size() - 1), input.size()));
        EXPECT_FALSE(utils::deflate_shape(deflated + '\0', input.size()));
        EXPECT_FALSE(utils::deflate_shape(deflated, input.size() + 1));
        EXPECT_FALSE(utils::deflate_shape(deflated, input.size() - 1));
    }
    EXPECT_FALSE(utils::deflate_shape("", 0));
    // A block type that does not exist (3), and a stored block whose length check fails.
    EXPECT_FALSE(utils::deflate_shape("\x07", 0));
    EXPECT_FALSE(utils::deflate_shape(std::string("\x01\x00\x00\x00\x00", 5), 0));
    EXPECT_TRUE(utils::deflate_shape(std::string("\x01\x00\x00\xff\xff", 5), 0));
}

}  // namespace
