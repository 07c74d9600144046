#pragma once
// One io_uring on Linux: work that would take a system call per item (opening, examining, reading and
// closing many small files) submitted and completed in a few calls for the lot. Only built where
// liburing is (TARNWICK_IO_URING).

#ifdef TARNWICK_IO_URING

#include <liburing.h>

#include <cerrno>
#include <cstdint>
#include <utility>

namespace utils::platform {

// The two calls of a round that can come back short or fail, replaceable by a test.
struct UringCalls {
    int (*submit)(io_uring*) = io_uring_submit;
    int (*wait)(io_uring*, io_uring_cqe**) = io_uring_wait_cqe;
};
inline UringCalls uring_calls;

class Uring {
public:
    // Entries that one submission can hold.
    static constexpr unsigned entries = 128;

    Uring() noexcept : set_up_(io_uring_queue_init(entries, &ring_, 0) == 0), works_(set_up_) {}
    // A ring whose operations were abandoned stays open, as their memory stays allocated.
    ~Uring()
    {
        if (set_up_ && !abandoned_) io_uring_queue_exit(&ring_);
    }
    Uring(const Uring&) = delete;
    Uring& operator=(const Uring&) = delete;

    // False where the system refuses io_uring (an old kernel, a sandbox that forbids it), and after a
    // round failed.
    bool works() const noexcept { return works_; }
    // Whether a failed round left operations that the kernel may still carry out: the memory they
    // write into (their buffers, their results) must then never be freed.
    bool abandoned() const noexcept { return abandoned_; }
    // Leaves such memory allocated for good: a small leak, against memory written after it was freed.
    template <class Memory>
    static void keep_forever(Memory&& memory)
    {
        new Memory(std::move(memory));
    }

    // The next entry to fill in, its completion to carry tag. At most `entries` before complete().
    io_uring_sqe* next_entry(std::uint64_t tag) noexcept
    {
        io_uring_sqe* entry = io_uring_get_sqe(&ring_);
        io_uring_sqe_set_data64(entry, tag);
        return entry;
    }

    // How a round went: every entry completed, taken by the kernel in one submission (done) or in
    // several (split: entries linked into a chain may have run apart, so their results are not to be
    // trusted); or the ring failed.
    enum class Round { done, split, failed };

    // Submits the count entries filled in, all of them, however few the kernel takes at a time, and
    // hands the tag and result of each submitted one's completion to on_completion, also after a
    // failure (an opened file must still be closed). After a failure the ring is not used again.
    // Every operation submitted is waited for before this returns, unless a wait fails: then
    // abandoned() is set.
    template <class OnCompletion>
    Round complete(unsigned count, OnCompletion on_completion)
    {
        unsigned submitted = 0;
        unsigned submissions = 0;
        unsigned idle_submissions = 0;
        while (submitted < count && works_) {
            const int taken = uring_calls.submit(&ring_);
            if (taken > 0) {
                submitted += static_cast<unsigned>(taken);
                ++submissions;
                idle_submissions = 0;
            } else if (taken == -EINTR) {
                continue;
            } else if ((taken == 0 || taken == -EAGAIN) && ++idle_submissions <= max_idle_submissions) {
                continue;
            } else {
                // The entries not taken are never submitted: the ring is not entered again to submit.
                works_ = false;
            }
        }
        for (unsigned done = 0; done < submitted; ++done) {
            io_uring_cqe* completion = nullptr;
            int waited = 0;
            do {
                waited = uring_calls.wait(&ring_, &completion);
            } while (waited == -EINTR);
            if (waited < 0) {
                abandoned_ = true;
                works_ = false;
                return Round::failed;
            }
            on_completion(io_uring_cqe_get_data64(completion), completion->res);
            io_uring_cqe_seen(&ring_, completion);
        }
        if (!works_) return Round::failed;
        return submissions <= 1 ? Round::done : Round::split;
    }

private:
    // Submissions in a row that take no entry before the round is given up.
    static constexpr unsigned max_idle_submissions = 8;

    io_uring ring_{};
    bool set_up_;
    bool works_;
    bool abandoned_ = false;
};

}  // namespace utils::platform

#endif
