#pragma once
// One piece of work done beside the caller's own: on a thread of its own when the process has a
// second core to run it on, otherwise on the caller's thread when its result is taken, since a second
// thread on one core only shares that core.
//
// The work gets a control of its own. Beside the caller it asks only a flag, set when the object is
// destroyed, because the caller's control is asked on the caller's thread only; taken on the caller's
// thread it asks the caller's control too.

#include <atomic>
#include <functional>
#include <future>
#include <optional>
#include <utility>

#include "utils/base/work_control.h"

namespace utils {

template <class Result>
class SideWork {
public:
    SideWork(bool beside, std::function<Result(const WorkControl&)> work) : work_(std::move(work))
    {
        own_.cancel_requested = [this] {
            return stop_.load() || (caller_ != nullptr && caller_->cancel_requested && caller_->cancel_requested());
        };
        if (beside) result_ = std::async(std::launch::async, [this] { return work_(own_); });
    }
    ~SideWork()
    {
        stop_ = true;
        if (result_.valid()) result_.wait();
    }
    SideWork(const SideWork&) = delete;
    SideWork& operator=(const SideWork&) = delete;

    // The work's result, or what it threw; throws Cancelled when control asks meanwhile. Taken once.
    Result take(const WorkControl& control)
    {
        if (!result_.valid()) {
            caller_ = &control;
            return work_(own_);
        }
        while (result_.wait_for(report_interval) != std::future_status::ready) control.check_cancel();
        return result_.get();
    }

private:
    std::function<Result(const WorkControl&)> work_;
    std::atomic<bool> stop_{false};
    const WorkControl* caller_ = nullptr;  // set only when the work runs on the caller's thread
    WorkControl own_;
    std::future<Result> result_;
};

}  // namespace utils
