// GO's own outputs are left out of the record and the archive only as themselves: under their own name
// and the same file as the output beside the folder. A hard link to one of them under another name, or
// a file of the user's that has an output's name, is the user's file, archived and recorded like any.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "utils/archiving/compress_folder.h"
#include "utils/archiving/manifest.h"
#include "utils/record/shared_state.h"
#include "zip_readers.h"

namespace fs = std::filesystem;
using test_support::TempFolder;

namespace {

class OwnOutputs : public testing::Test {
protected:
    void SetUp() override { utils::reset_shared_state(); }
    void TearDown() override { utils::reset_shared_state(); }
    TempFolder temp;
};

}  // namespace

TEST_F(OwnOutputs, FilesOfOtherNamesOrOtherFilesAreTheUsers)
{
    // Earlier outputs beside the folder, as a GO before this one left them.
    temp.write("proj.zip", "earlier archive");
    temp.write("proj.md5", "earlier manifest");
    temp.write("proj.zip.md5", "earlier archive manifest");
    struct InFolder {
        const char* name;
        const char* linked_output;  // the output beside the folder it is a hard link to, or none
        const char* bytes;          // of a file of its own
    };
    const InFolder in_folder[] = {
        {"kept.zip", "proj.zip", nullptr},
        {"kept.md5", "proj.md5", nullptr},
        {"sub/kept.zip.md5", "proj.zip.md5", nullptr},
        {"proj.zip", nullptr, "the user's own proj.zip"},
        {"proj.md5.tmp-0123456789abcdef", nullptr, "named like a temporary file"},
    };
    temp.write("proj/a.txt", "alpha");
    std::vector<std::string> expected_paths = {"*\\proj\\a.txt"};
    std::vector<std::pair<std::string, std::string>> expected_bytes = {{"a.txt", "alpha"}};
    for (const InFolder& file : in_folder) {
        const fs::path path = temp.native() / "proj" / file.name;
        fs::create_directories(path.parent_path());
        if (file.linked_output) fs::create_hard_link(temp.native() / file.linked_output, path);
        else temp.write(std::string("proj/") + file.name, file.bytes);
        std::string starred = std::string("*\\proj\\") + file.name;
        std::replace(starred.begin(), starred.end(), '/', '\\');
        expected_paths.push_back(starred);
        expected_bytes.emplace_back(file.name, test_support::read_bytes(path));
    }

    std::vector<std::string> recorded_paths;
    for (const std::string& line : utils::create_md5_info(temp.shown("proj")))
        recorded_paths.emplace_back(utils::starred_path_of(line));
    utils::compressFolder(temp.shown("proj"));

    std::sort(recorded_paths.begin(), recorded_paths.end());
    std::sort(expected_paths.begin(), expected_paths.end());
    EXPECT_EQ(recorded_paths, expected_paths);
    const test_support::ZipFacts archive = test_support::read_with_zipfile(temp.native() / "proj.zip");
    std::vector<std::pair<std::string, std::string>> archived_bytes;
    for (const test_support::ZipEntryFacts& entry : archive.entries) archived_bytes.emplace_back(entry.name, entry.data);
    std::sort(archived_bytes.begin(), archived_bytes.end());
    std::sort(expected_bytes.begin(), expected_bytes.end());
    EXPECT_EQ(archived_bytes, expected_bytes);
    EXPECT_EQ(archive.bad_entry, "");
}
