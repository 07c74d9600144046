#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif
#ifdef TARNWICK_IO_URING
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "utils/platform/uring.h"
#endif

#include "temp_folder.h"
#include "utils/platform/batch_reading.h"
#include "utils/platform/file_io.h"

namespace fs = std::filesystem;
using test_support::TempFolder;
using utils::platform::BatchReader;
using utils::platform::BatchWay;

// A batch gives back exactly the regular files that are as the walk saw them, with the bytes and the
// modification time that reading them one by one gives; everything else is left for that reading,
// which reports it. Both ways give the same, and so does the way the timed choice picks. On Windows
// nothing is read in batches.
class BatchReaderWays : public testing::TestWithParam<std::optional<BatchWay>> {};

INSTANTIATE_TEST_SUITE_P(EachWay, BatchReaderWays,
                         testing::Values(std::optional<BatchWay>(BatchWay::ring),
                                         std::optional<BatchWay>(BatchWay::one_by_one), std::nullopt),
                         [](const testing::TestParamInfo<std::optional<BatchWay>>& info) {
                             if (!info.param) return std::string("Chosen");
                             return std::string(*info.param == BatchWay::ring ? "Ring" : "OneByOne");
                         });

TEST_P(BatchReaderWays, ReadsOnlyRegularFilesOfTheExpectedSize)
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
    std::vector<utils::FolderFile> files;
    for (const Case& c : cases) files.push_back({temp.shown(c.name), c.expected_size});

    BatchReader reader;
    const auto read = [&] { return GetParam() ? reader.read(files, *GetParam()) : reader.read(files); };
#ifdef __linux__
    ASSERT_TRUE(reader.reads_files(BatchWay::ring)) << "io_uring is not available";
    const auto open_files = [] { return std::distance(fs::directory_iterator("/proc/self/fd"), {}); };
    const auto open_before = open_files();
#endif
    // Twice with the same reader: nothing of one batch carries over to the next.
    for (int batch = 1; batch <= 2; ++batch) {
        SCOPED_TRACE("batch " + std::to_string(batch));
        const std::vector<utils::platform::BatchedFile>& batched = read();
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
            EXPECT_EQ(batched[i].modified_time, utils::platform::InputFile(files[i].shown_path).modified_time());
        }
    }
}

#ifdef TARNWICK_IO_URING
namespace {

// Replaces the ring's submit and wait for one test, putting the real ones back after it.
class UringCallsReplaced {
public:
    explicit UringCallsReplaced(utils::platform::UringCalls calls) { utils::platform::uring_calls = calls; }
    ~UringCallsReplaced() { utils::platform::uring_calls = {}; }
};

// What liburing's submit does, for one entry only: the kernel is shown every entry filled in, and
// asked to take one.
int submit_one(io_uring* ring)
{
    ring->sq.sqe_head = ring->sq.sqe_tail;
    __atomic_store_n(ring->sq.ktail, ring->sq.sqe_tail, __ATOMIC_RELEASE);
    return static_cast<int>(::syscall(__NR_io_uring_enter, ring->ring_fd, 1, 0, 0, nullptr, 0));
}

}  // namespace

// The kernel may take fewer entries than it is given: the rest are submitted too, and exactly the
// submitted ones are waited for (waiting for more would hang); since a chain of linked entries may then
// have run apart, the batch is left unread, every file it opened closed, and the next batch is read
// as usual. A wait that fails leaves the batch unread and the reader unused from then on, its memory
// kept for the operations still in flight.
TEST(BatchReader, ShortSubmissionsAreCompletedAndAFailedWaitIsNotFatal)
{
    TempFolder temp;
    std::vector<std::string> paths;
    std::vector<std::string> contents;
    for (int i = 0; i < 20; ++i) {
        contents.push_back("file " + std::to_string(i));
        paths.push_back(temp.shown("f" + std::to_string(i) + ".txt"));
        temp.write("f" + std::to_string(i) + ".txt", contents.back());
    }
    std::vector<utils::FolderFile> files;
    for (std::size_t i = 0; i < paths.size(); ++i) files.push_back({paths[i], contents[i].size()});
    BatchReader reader;
    const auto open_files = [] { return std::distance(fs::directory_iterator("/proc/self/fd"), {}); };
    const auto open_before = open_files();
    {
        const UringCallsReplaced one_at_a_time({submit_one, io_uring_wait_cqe});
        for (const utils::platform::BatchedFile& file : reader.read(files, BatchWay::ring)) EXPECT_FALSE(file.read);
        EXPECT_EQ(open_files(), open_before);
    }
    const std::vector<utils::platform::BatchedFile>& batched = reader.read(files, BatchWay::ring);
    for (std::size_t i = 0; i < files.size(); ++i) {
        ASSERT_TRUE(batched[i].read) << paths[i];
        EXPECT_EQ(batched[i].bytes, contents[i]);
    }

    static int waits = 0;
    const auto fails_third_wait = [](io_uring* ring, io_uring_cqe** completion) {
        return ++waits == 3 ? -EIO : io_uring_wait_cqe(ring, completion);
    };
    const UringCallsReplaced failing({io_uring_submit, fails_third_wait});
    BatchReader failing_reader;
    for (const utils::platform::BatchedFile& file : failing_reader.read(files, BatchWay::ring)) EXPECT_FALSE(file.read);
    EXPECT_FALSE(failing_reader.reads_files(BatchWay::ring));
    EXPECT_FALSE(failing_reader.read(files, BatchWay::ring)[0].read);
    // The calls made one by one still read, into memory of their own.
    const std::vector<utils::platform::BatchedFile>& one_by_one = failing_reader.read(files);
    for (std::size_t i = 0; i < files.size(); ++i) {
        ASSERT_TRUE(one_by_one[i].read) << paths[i];
        EXPECT_EQ(one_by_one[i].bytes, contents[i]);
    }
}
#endif
