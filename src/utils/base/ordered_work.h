#pragma once
// Runs tasks on worker threads and hands their results back in the order the tasks were submitted, so
// that work done in parallel still comes out in the order of the sequential walk.
//
// The caller submits and takes on one thread. A task's exception is kept and rethrown by take() when
// that task's turn comes, so the first failure in walk order is the one reported. Destroying the object
// drops the tasks not yet started and waits for the running ones: work for later items is discarded.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace utils {

template <class Result>
class OrderedWork {
public:
    explicit OrderedWork(std::size_t threads)
    {
        for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
    }

    ~OrderedWork()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            waiting_.clear();
        }
        task_ready_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }

    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    void submit(std::function<Result()> task)
    {
        auto slot = std::make_shared<Slot>();
        slot->task = std::move(task);
        {
            std::lock_guard lock(mutex_);
            in_order_.push_back(slot);
            waiting_.push_back(slot);
        }
        task_ready_.notify_one();
    }

    // The number of tasks submitted and not yet taken.
    std::size_t pending() const noexcept { return in_order_.size(); }

    // Whether the oldest task not yet taken is done, so that take() would not wait.
    bool oldest_done()
    {
        if (in_order_.empty()) return false;
        std::lock_guard lock(mutex_);
        return in_order_.front()->done;
    }

    // Waits for the oldest task and gives its result, or rethrows its exception.
    Result take()
    {
        return take(std::chrono::hours(1), [] {});
    }

    // take(), calling while_waiting (on this thread, without the lock) each time interval passes without
    // the result; whatever while_waiting throws ends the wait.
    template <class Rep, class Period, class WhileWaiting>
    Result take(std::chrono::duration<Rep, Period> interval, WhileWaiting while_waiting)
    {
        std::shared_ptr<Slot> slot = in_order_.front();
        in_order_.pop_front();
        std::unique_lock lock(mutex_);
        while (!result_ready_.wait_for(lock, interval, [&] { return slot->done; })) {
            lock.unlock();
            while_waiting();
            lock.lock();
        }
        if (slot->error) std::rethrow_exception(slot->error);
        return std::move(*slot->result);
    }

private:
    struct Slot {
        std::function<Result()> task;
        std::optional<Result> result;
        std::exception_ptr error;
        bool done = false;
    };

    void work()
    {
        for (;;) {
            std::shared_ptr<Slot> slot;
            {
                std::unique_lock lock(mutex_);
                task_ready_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
                if (stopping_) return;
                slot = waiting_.front();
                waiting_.pop_front();
            }
            std::optional<Result> result;
            std::exception_ptr error;
            try {
                result.emplace(slot->task());
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard lock(mutex_);
                slot->result = std::move(result);
                slot->error = error;
                slot->done = true;
                slot->task = nullptr;
            }
            result_ready_.notify_all();
        }
    }

    std::deque<std::shared_ptr<Slot>> in_order_;  // touched only by the submitting thread
    std::mutex mutex_;
    std::condition_variable task_ready_;
    std::condition_variable result_ready_;
    std::deque<std::shared_ptr<Slot>> waiting_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace utils
