#include <gtest/gtest.h>

#include <set>
#include <string>

#include "temp_folder.h"
#include "utils/base/errors.h"
#include "utils/platform/file_io.h"
#include "utils/platform/replacement_file.h"

using test_support::read_bytes;
using test_support::TempFolder;
using utils::platform::OutputFile;

TEST(OutputFile, PatchesEarlierBytesWhereverTheyAre)
{
    TempFolder folder;
    {
        OutputFile out(folder.shown("f.bin"));
        out.write("0123456789");
        out.write(std::string(3u << 20, 'x'));  // past the gathering buffer: the start is on the disk
        out.write("tail");
        out.write_at(2, "AB", 2);                   // in bytes already written out
        out.write_at(out.position() - 3, "CD", 2);  // in bytes still gathered
        EXPECT_EQ(out.position(), 10u + (3u << 20) + 4u);
        out.close();
    }
    const std::string bytes = read_bytes(folder.native() / "f.bin");
    EXPECT_EQ(bytes.size(), 10u + (3u << 20) + 4u);
    EXPECT_EQ(bytes.substr(0, 10), "01AB456789");
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "tCDl");
}

#ifndef _WIN32
TEST(OutputFile, AFullDiskIsAFailureNotAShortFile)
{
    // /dev/full refuses every write with "No space left on device".
    for (const std::size_t size_bytes : {std::size_t{10}, std::size_t{4u << 20}}) {
        SCOPED_TRACE(size_bytes);
        EXPECT_THROW(
            {
                OutputFile out("\\dev\\full");
                out.write(std::string(size_bytes, 'x'));
                out.close();
            },
            utils::FileError);
    }
}
#endif

// A temporary file's failures name the output it was to become, which the user knows; never the
// temporary name. Until commit() the final name keeps its earlier file.
TEST(ReplacementFile, NamesItsOutputAndLeavesTheEarlierFileUntilCommitted)
{
    TempFolder folder;
    try {
        utils::platform::ReplacementFile missing_folder(folder.shown("gone/out.md5"));
        ADD_FAILURE() << "no error";
    } catch (const utils::FileError& e) {
        EXPECT_EQ(e.path(), folder.shown("gone/out.md5"));
    }

    folder.write("out.md5", "earlier");
    utils::platform::ReplacementFile file(folder.shown("out.md5"));
    EXPECT_EQ(file.out().shown_path(), folder.shown("out.md5"));
    file.out().write("later");
    file.complete();
    EXPECT_EQ(read_bytes(folder.native() / "out.md5"), "earlier");
    file.commit();
    EXPECT_EQ(read_bytes(folder.native() / "out.md5"), "later");
    EXPECT_EQ(test_support::names_in(folder.native()), (std::set<std::string>{"out.md5"}));
}
