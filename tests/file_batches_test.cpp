#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "utils/platform/batch_reading.h"
#include "utils/walk/file_batches.h"

using utils::batch_bytes_bound;
using utils::batch_takes;
using utils::platform::BatchReader;
using utils::FolderFile;

namespace {

constexpr std::uint64_t kib = 1024;

// The files cut into batches as the listing and the archive cut them, each batch by the count of its
// files.
std::vector<std::size_t> batch_sizes(const std::vector<FolderFile>& files)
{
    std::vector<std::size_t> sizes;
    std::uint64_t bytes = 0;
    for (const FolderFile& file : files) {
        if (sizes.empty() || !batch_takes(sizes.back(), bytes, file.size_bytes)) {
            sizes.push_back(0);
            bytes = 0;
        }
        ++sizes.back();
        bytes += file.size_bytes;
    }
    return sizes;
}

}  // namespace

// A batch stops before the file that would take its listed bytes past the bound, or past the files a
// BatchReader reads at once; a file over the bound goes alone and holds up no small file after it.
// Every batch so cut is one the reader takes: each of its files that the reader reads at all (up to
// its largest file) comes back read, with its own bytes.
TEST(FileBatches, EachBatchIsCutAtTheBoundAndReadWhole)
{
    struct Case {
        const char* what;
        std::vector<std::uint64_t> sizes_bytes;
        std::vector<std::size_t> batches;
    };
    const std::vector<Case> cases = {
        {"70 tiny files: as many as a reader takes, then the rest",
         std::vector<std::uint64_t>(70, 1), {BatchReader::largest_batch_files, BatchReader::largest_batch_files, 6}},
        {"files that fill the bound exactly, then one byte more",
         {256 * kib, 256 * kib, 256 * kib, 256 * kib, 1}, {4, 1}},
        {"a file one byte past what the bound leaves", {batch_bytes_bound - 10, 11, 10}, {1, 2}},
        {"a file over the bound between small ones", {100 * kib, batch_bytes_bound + kib / 2, 10, 10}, {1, 1, 2}},
        {"files of 200 KiB, five to the bound", std::vector<std::uint64_t>(8, 200 * kib), {5, 3}},
    };
    test_support::TempFolder temp;
    BatchReader reader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<FolderFile> files;
        std::vector<std::string> contents;
        for (std::size_t i = 0; i < c.sizes_bytes.size(); ++i) {
            const std::string name = "f" + std::to_string(files.size()) + ".bin";
            std::string bytes(c.sizes_bytes[i], static_cast<char>('a' + i % 26));
            if (!bytes.empty()) bytes.front() = static_cast<char>('0' + i % 10);
            temp.write(name, bytes);
            files.push_back({temp.shown(name), bytes.size()});
            contents.push_back(std::move(bytes));
        }
        const std::vector<std::size_t> batches = batch_sizes(files);
        EXPECT_EQ(batches, c.batches);
        if (!reader.reads_files()) continue;  // Windows reads every file by itself
        std::size_t first = 0;
        for (const std::size_t count : batches) {
            const std::vector<FolderFile> batch(files.begin() + first, files.begin() + first + count);
            const std::vector<utils::platform::BatchedFile>& read = reader.read(batch);
            ASSERT_EQ(read.size(), count);
            for (std::size_t i = 0; i < count; ++i) {
                SCOPED_TRACE("file " + std::to_string(first + i));
                if (batch[i].size_bytes > BatchReader::largest_file_bytes) {
                    EXPECT_FALSE(read[i].read);
                    continue;
                }
                EXPECT_TRUE(read[i].read);
                if (read[i].read) EXPECT_EQ(read[i].bytes, contents[first + i]);
            }
            first += count;
        }
    }
}
