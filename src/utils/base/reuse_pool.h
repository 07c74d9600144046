#pragma once
// Objects that cost much to make (compressors, large buffers), kept for reuse by whichever thread needs
// one next; each is used by one thread at a time. This stands in for thread_local objects: MinGW's
// thread library can run their destructors after the thread's storage is gone, and crash.

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace utils {

template <class T>
class ReusePool {
public:
    explicit ReusePool(std::function<std::unique_ptr<T>()> make) : make_(std::move(make)) {}

    // One object, the pool's again when the lease ends.
    class Lease {
    public:
        Lease(ReusePool& pool, std::unique_ptr<T> object) : pool_(pool), object_(std::move(object)) {}
        ~Lease() { pool_.give_back(std::move(object_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        T& operator*() const noexcept { return *object_; }
        T* operator->() const noexcept { return object_.get(); }

    private:
        ReusePool& pool_;
        std::unique_ptr<T> object_;
    };

    // A free object, or a new one when none is free.
    Lease acquire()
    {
        std::unique_ptr<T> object;
        {
            std::lock_guard lock(mutex_);
            if (!free_.empty()) {
                object = std::move(free_.back());
                free_.pop_back();
            }
        }
        return Lease(*this, object ? std::move(object) : make_());
    }

private:
    void give_back(std::unique_ptr<T> object) noexcept
    {
        std::lock_guard lock(mutex_);
        // The pool holds at most as many objects as threads ever used them at once, so this rarely
        // allocates; should it fail, the object is simply dropped.
        try {
            free_.push_back(std::move(object));
        } catch (...) {
        }
    }

    std::function<std::unique_ptr<T>()> make_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<T>> free_;
};

}  // namespace utils
