#pragma once
// One worker thread that runs tasks one at a time, in the order they were submitted: work that must see
// bytes in their order (the MD5 of a stream), or that owns its data alone (a lane's share of the
// recovery slices), goes on beside the calling thread without a lock of its own.
//
// The caller submits and waits on one thread. A task that throws ends the queue: the tasks after it are
// dropped (they would build on what failed), and its exception is rethrown by the next wait. Destroying
// the object drops the tasks not yet started and waits for the running one.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace utils {

class SerialWork {
public:
    SerialWork() : worker_([this] { work(); }) {}

    ~SerialWork()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            waiting_.clear();
        }
        task_ready_.notify_all();
        worker_.join();
    }

    SerialWork(const SerialWork&) = delete;
    SerialWork& operator=(const SerialWork&) = delete;

    void submit(std::function<void()> task)
    {
        {
            std::lock_guard lock(mutex_);
            if (error_) return;  // the queue has ended; the next wait rethrows why
            waiting_.push_back(std::move(task));
            ++unfinished_;
        }
        task_ready_.notify_one();
    }

    // Waits until at most left of the tasks submitted are unfinished; rethrows a task's exception.
    void wait_until(std::size_t left)
    {
        wait_until(left, std::chrono::hours(1), [] {});
    }

    // wait_until(), calling while_waiting (on this thread, without the lock) each time interval passes
    // meanwhile; whatever while_waiting throws ends the wait.
    template <class Rep, class Period, class WhileWaiting>
    void wait_until(std::size_t left, std::chrono::duration<Rep, Period> interval, WhileWaiting while_waiting)
    {
        std::unique_lock lock(mutex_);
        while (!task_done_.wait_for(lock, interval, [&] { return error_ || unfinished_ <= left; })) {
            lock.unlock();
            while_waiting();
            lock.lock();
        }
        if (error_) std::rethrow_exception(error_);
    }

private:
    void work()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                task_ready_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
                if (stopping_) return;
                task = std::move(waiting_.front());
                waiting_.pop_front();
            }
            std::exception_ptr error;
            try {
                task();
            } catch (...) {
                error = std::current_exception();
            }
            task = nullptr;  // what it holds is released before its end is told
            {
                std::lock_guard lock(mutex_);
                --unfinished_;
                if (error) {
                    error_ = error;
                    unfinished_ -= waiting_.size();
                    waiting_.clear();
                }
            }
            task_done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable task_ready_;
    std::condition_variable task_done_;
    std::deque<std::function<void()>> waiting_;
    std::size_t unfinished_ = 0;  // waiting or running
    std::exception_ptr error_;
    bool stopping_ = false;
    std::thread worker_;  // last: started once the members above are made
};

}  // namespace utils
