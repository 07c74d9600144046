#pragma once
// A choice between two ways of doing the same work, made by timing both where the program runs instead
// of assuming which one is cheaper. Which one wins is not a fact of the code: handing many small system
// calls to io_uring saves the cost of entering the kernel, which is high on some virtual machines, but
// the kernel's own worker threads then do the calls, and on cores that are idle the calls made one by
// one cost about half as much.
//
// The first rounds alternate between the two ways, while the work itself goes on (a trial costs no
// extra work, only rounds done the slower way); once each way has been timed trial_rounds times, the
// one with the lower median time per item is kept for the rest of the process. Rounds are timed on the
// clock, since the kernel's worker threads do a ring's work outside the calling thread. Safe to use
// from many threads at once.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <vector>

namespace utils {

template <class Way>
class TimedChoice {
public:
    // Rounds timed each way before the choice is made: enough that a round slowed by other work on the
    // machine does not decide it.
    static constexpr std::size_t trial_rounds = 8;

    TimedChoice(Way one, Way other) : ways_{one, other} {}

    // The way to do the next round: in turn while the trial lasts, then the one chosen.
    Way next() noexcept
    {
        const int chosen = chosen_.load(std::memory_order_acquire);
        if (chosen >= 0) return ways_[static_cast<std::size_t>(chosen)];
        return ways_[turn_.fetch_add(1, std::memory_order_relaxed) % 2];
    }

    // Tells how long a round of items done the way way took; rounds of no items tell nothing.
    void timed(Way way, std::size_t items, std::chrono::steady_clock::duration took)
    {
        if (items == 0 || chosen_.load(std::memory_order_acquire) >= 0) return;
        const std::size_t index = way == ways_[0] ? 0 : 1;
        const double per_item = std::chrono::duration<double>(took).count() / static_cast<double>(items);
        std::lock_guard lock(mutex_);
        if (chosen_.load(std::memory_order_relaxed) >= 0 || per_item_[index].size() == trial_rounds) return;
        per_item_[index].push_back(per_item);
        if (per_item_[0].size() == trial_rounds && per_item_[1].size() == trial_rounds)
            chosen_.store(median(per_item_[1]) < median(per_item_[0]) ? 1 : 0, std::memory_order_release);
    }

private:
    static double median(std::vector<double> values)
    {
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    }

    const std::array<Way, 2> ways_;
    std::atomic<int> chosen_{-1};  // the index in ways_ of the way chosen, -1 while the trial lasts
    std::atomic<unsigned> turn_{0};
    std::mutex mutex_;
    std::array<std::vector<double>, 2> per_item_;  // seconds per item of each way's timed rounds
};

}  // namespace utils
