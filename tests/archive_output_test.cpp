#include <gtest/gtest.h>

#include <string>

#include "temp_folder.h"
#include "utils/platform/file_io.h"
#include "utils/platform/md5.h"
#include "utils/zip/archive_output.h"

using test_support::read_bytes;
using test_support::TempFolder;
using utils::ArchiveOutput;

// The MD5 taken as the bytes become final is that of the file as closed, whether the bytes were still
// gathered when marked final or had gone to the disk before a header among them was filled in.
TEST(ArchiveOutput, HashesTheFileAsClosed)
{
    TempFolder folder;
    std::string md5;
    {
        utils::platform::OutputFile out(folder.shown("a.zip"));
        ArchiveOutput archive(out);
        archive.write("header..");
        archive.write(std::string(3u << 20, 'x'));  // past the gathering buffer: on the disk before final
        archive.write_at(0, "HEADER", 6);
        archive.mark_final(archive.position());
        for (int i = 0; i < 100000; ++i) {
            archive.write("entry ");
            archive.mark_final(archive.position());
        }
        archive.write("tail");
        archive.write_at(archive.position() - 2, "IL", 2);
        archive.mark_final(archive.position());
        md5 = archive.finish();
        out.close();
    }
    EXPECT_EQ(md5, utils::md5_text(utils::platform::md5_of(read_bytes(folder.native() / "a.zip"))));
}
