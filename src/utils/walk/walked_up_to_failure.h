#pragma once
// The one rule for a walk that meets a failure: keep what it met before the failure, do the work for
// those in order, then pass the failure on. A failure then names the first file (in walk order) that
// caused it, as working one file at a time would, and the work before it is still done.

#include <exception>
#include <vector>

namespace utils {

template <class Item>
struct WalkedUpToFailure {
    std::vector<Item> items;
    // Ends the work once the items are done; empty when the walk met no failure.
    std::exception_ptr failure_after;

    void rethrow_failure() const
    {
        if (failure_after) std::rethrow_exception(failure_after);
    }
};

}  // namespace utils
