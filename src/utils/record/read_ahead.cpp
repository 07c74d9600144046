/*
 * Reads a file on a second thread through two buffers that take turns. A buffer's filled_ flag
 * says who owns it: the reader while false, the caller while true. The flags change under mutex_,
 * and changed_ wakes the other side.
 */
#include "utils/record/read_ahead.h"

namespace utils {

ReadAhead::ReadAhead(platform::InputFile& file, std::size_t piece_bytes)
    : file_(file), pieces_{std::vector<char>(piece_bytes), std::vector<char>(piece_bytes)},
      reader_([this] { read_pieces(); })
{
}

ReadAhead::~ReadAhead()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    reader_.join();
}

void ReadAhead::read_pieces()
{
    for (std::size_t piece = 0;; piece ^= 1) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || !filled_[piece]; });
            if (stopping_) return;
        }
        std::size_t size = 0;
        std::exception_ptr failure;
        try {
            // Read without the lock, so next() can hand over the other piece meanwhile; filled_ is
            // still false, which keeps the caller off this one.
            size = file_.read(pieces_[piece].data(), pieces_[piece].size());
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            sizes_[piece] = size;
            filled_[piece] = true;
            failure_ = failure;
        }
        changed_.notify_all();
        if (failure || size == 0) return;
    }
}

std::span<const char> ReadAhead::next()
{
    std::unique_lock lock(mutex_);
    // The piece given last time is free for the reader again.
    if (taken_one_) {
        filled_[next_to_take_ ^ 1] = false;
        changed_.notify_all();
    }
    const std::size_t piece = next_to_take_;
    changed_.wait(lock, [&] { return filled_[piece]; });
    // A failure can be recorded while an earlier good piece still waits, so it is thrown only at
    // the empty piece it belongs to.
    if (sizes_[piece] == 0 && failure_) std::rethrow_exception(failure_);
    taken_one_ = true;
    next_to_take_ ^= 1;
    return {pieces_[piece].data(), sizes_[piece]};
}

}  // namespace utils
