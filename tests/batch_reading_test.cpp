#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "temp_folder.h"
#include "utils/platform/batch_reading.h"
#include "utils/platform/file_io.h"

namespace fs = std::filesystem;
using test_support::TempFolder;
using utils::platform::BatchReader;

// A batch gives back exactly the regular files that are as the walk saw them, with the bytes and the
// modification time that reading them one by one gives; everything else is left for that reading,
// which reports it. On Windows nothing is read in batches.
TEST(BatchReader, ReadsOnlyRegularFilesOfTheExpectedSize)
{
    TempFolder temp;
    const std::string limit_bytes(BatchReader::largest_file_bytes, 'l');
    struct Case {
        const char* name;
        std::string bytes;           // written at name, unless it is made otherwise below
        std::uint64_t expected_size;  // what the walk saw
        bool read;
    };
    std::vector<Case> cases = {
        {"empty.txt", "", 0, true},
        {"one.txt", "1", 1, true},
        {"text.txt", "some words, some words, some words", 34, true},
        {"limit.bin", limit_bytes, limit_bytes.size(), true},
        {"over.bin", limit_bytes + "o", limit_bytes.size() + 1, false},
        {"grown.txt", "grew since the walk", 4, false},
        {"shrunk.txt", "s", 4, false},
        {"missing.txt", "", 0, false},
        {"folder", "", 0, false},
#ifndef _WIN32
        {"fifo", "", 0, false},
        {"link.txt", "", 34, true},  // a link to text.txt, followed
#endif
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        if (name == "missing.txt") continue;
        if (name == "folder") {
            temp.make_folder(name);
#ifndef _WIN32
        } else if (name == "fifo") {
            ASSERT_EQ(::mkfifo((temp.native() / name).c_str(), 0600), 0);
        } else if (name == "link.txt") {
            fs::create_symlink(temp.native() / "text.txt", temp.native() / name);
#endif
        } else {
            temp.write(name, c.bytes);
        }
    }
    std::vector<std::string> paths;
    for (const Case& c : cases) paths.push_back(temp.shown(c.name));
    std::vector<utils::platform::FileToRead> files;
    for (std::size_t i = 0; i < cases.size(); ++i) files.push_back({&paths[i], cases[i].expected_size});

    BatchReader reader;
#ifdef __linux__
    ASSERT_TRUE(reader.reads_files()) << "io_uring is not available";
    const auto open_files = [] { return std::distance(fs::directory_iterator("/proc/self/fd"), {}); };
    const auto open_before = open_files();
#endif
    // Twice with the same reader: nothing of one batch carries over to the next.
    for (int batch = 1; batch <= 2; ++batch) {
        SCOPED_TRACE("batch " + std::to_string(batch));
        const std::vector<utils::platform::BatchedFile>& batched = reader.read(files);
        ASSERT_EQ(batched.size(), cases.size());
#ifdef __linux__
        EXPECT_EQ(open_files(), open_before) << "every file opened is closed";
#endif
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].name);
            EXPECT_EQ(batched[i].read, cases[i].read && reader.reads_files());
            if (!batched[i].read) continue;
            const std::string bytes = std::string(cases[i].name) == "link.txt" ? cases[2].bytes : cases[i].bytes;
            EXPECT_EQ(batched[i].bytes, bytes);
            EXPECT_EQ(batched[i].modified_time, utils::platform::InputFile(paths[i]).modified_time());
        }
    }
}
