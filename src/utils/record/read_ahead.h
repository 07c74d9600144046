#pragma once
// A large file read on a thread of its own, one piece ahead of the thread that hashes it: from the page
// cache, reading a piece (copying it out of the cache) costs a tenth of hashing it, and on one thread
// the two take turns. With the next piece already read, the hashing goes on without waiting.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "utils/platform/file_io.h"

namespace utils {

class ReadAhead {
public:
    // Starts reading file, which must outlive this, in pieces of piece_bytes.
    ReadAhead(platform::InputFile& file, std::size_t piece_bytes);
    // Stops the reading (after the piece being read) and waits for it.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next piece as InputFile::read gives it, valid until the next call; empty at the end of the
    // file, after which it is not called again. Throws what the reading threw (FileError).
    std::span<const char> next();

private:
    void read_pieces();

    platform::InputFile& file_;
    // Two pieces: the reader fills one while the caller hashes the other.
    std::vector<char> pieces_[2];
    std::size_t sizes_[2] = {0, 0};
    bool filled_[2] = {false, false};
    std::size_t next_to_take_ = 0;
    bool taken_one_ = false;  // the caller holds the piece before next_to_take_
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread reader_;  // last: started once everything above is ready
};

}  // namespace utils
