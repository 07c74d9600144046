#pragma once
// One io_uring on Linux: work that would take a system call per item (opening, examining, reading and
// closing many small files) submitted and completed in a few calls for the lot. Only built where
// liburing is (TARNWICK_IO_URING).

#ifdef TARNWICK_IO_URING

#include <liburing.h>

#include <cerrno>
#include <cstdint>

namespace utils::platform {

class Uring {
public:
    // Entries that one submission can hold.
    static constexpr unsigned entries = 128;

    Uring() noexcept : works_(io_uring_queue_init(entries, &ring_, 0) == 0) {}
    ~Uring()
    {
        if (works_) io_uring_queue_exit(&ring_);
    }
    Uring(const Uring&) = delete;
    Uring& operator=(const Uring&) = delete;

    // False where the system refuses io_uring (an old kernel, a sandbox that forbids it).
    bool works() const noexcept { return works_; }

    // The next entry to fill in, its completion to carry tag. At most `entries` before complete().
    io_uring_sqe* next_entry(std::uint64_t tag) noexcept
    {
        io_uring_sqe* entry = io_uring_get_sqe(&ring_);
        io_uring_sqe_set_data64(entry, tag);
        return entry;
    }

    // Submits the entries filled in and hands the tag and result of each of their count completions
    // to on_completion. Returns false when submitting or waiting failed; the ring is then not used
    // again.
    template <class OnCompletion>
    bool complete(unsigned count, OnCompletion on_completion)
    {
        int submitted = 0;
        do {
            submitted = io_uring_submit_and_wait(&ring_, count);
        } while (submitted == -EINTR);
        if (submitted < 0) return works_ = false;
        for (unsigned done = 0; done < count; ++done) {
            io_uring_cqe* completion = nullptr;
            int waited = 0;
            do {
                waited = io_uring_wait_cqe(&ring_, &completion);
            } while (waited == -EINTR);
            if (waited < 0) return works_ = false;
            on_completion(io_uring_cqe_get_data64(completion), completion->res);
            io_uring_cqe_seen(&ring_, completion);
        }
        return true;
    }

private:
    io_uring ring_{};
    bool works_;
};

}  // namespace utils::platform

#endif
