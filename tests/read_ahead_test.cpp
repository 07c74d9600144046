#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "temp_folder.h"
#include "utils/platform/file_io.h"
#include "utils/platform/md5.h"
#include "utils/record/read_ahead.h"
#include "utils/record/shown_facts.h"

using test_support::TempFolder;

namespace {

// Bytes where a piece lost, repeated or swapped changes the whole: each 4-byte word holds its offset.
std::string numbered_bytes(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i / 4) >> (8 * (i % 4)));
    return bytes;
}

}  // namespace

// The pieces read ahead are the file's bytes in order, whole, the last one short, then the end; at
// every piece size, including one that divides the file exactly.
TEST(ReadAhead, GivesTheFileInOrderThenItsEnd)
{
    TempFolder temp;
    const std::string bytes = numbered_bytes((1 << 20) + 123);
    temp.write("data.bin", bytes);
    for (const std::size_t piece_bytes : {std::size_t{4096}, std::size_t{1000}, bytes.size(), bytes.size() + 1}) {
        SCOPED_TRACE(piece_bytes);
        utils::platform::InputFile file(temp.shown("data.bin"));
        utils::ReadAhead pieces(file, piece_bytes);
        std::string read;
        for (auto piece = pieces.next(); !piece.empty(); piece = pieces.next()) {
            EXPECT_LE(piece.size(), piece_bytes);
            read.append(piece.data(), piece.size());
        }
        EXPECT_EQ(read, bytes);
    }
}

// Dropped before the end, it stops its reader and returns: a cancelled hash never waits for the rest.
TEST(ReadAhead, DroppedMidFileStops)
{
    TempFolder temp;
    temp.write("data.bin", numbered_bytes(1 << 20));
    utils::platform::InputFile file(temp.shown("data.bin"));
    utils::ReadAhead pieces(file, 4096);
    EXPECT_EQ(pieces.next().size(), 4096u);
}

// A file large enough to be read ahead has the MD5 of its bytes taken whole, and its size.
TEST(ReadAhead, LargeFileDigestIsThatOfItsBytes)
{
    TempFolder temp;
    const std::string bytes = numbered_bytes((5 << 20) + 7);
    temp.write("large.bin", bytes);
    const std::optional<utils::FileDigest> digest = utils::get_file_digest(temp.shown("large.bin"));
    ASSERT_TRUE(digest);
    EXPECT_EQ(digest->md5, utils::md5_text(utils::platform::md5_of(bytes)));
    EXPECT_EQ(digest->size_bytes, bytes.size());
}
