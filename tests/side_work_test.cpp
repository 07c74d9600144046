#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "utils/base/side_work.h"

// Beside the caller or on its thread, the work's result and its failure reach the caller alike, and a
// cancel asked by the caller stops it: on the caller's thread through the caller's own control, since
// nothing else would ever ask it to stop.
TEST(SideWork, GivesTheResultOrFailureAndStopsWhenTheCallerCancels)
{
    for (const bool beside : {true, false}) {
        const std::thread::id caller = std::this_thread::get_id();
        {
            utils::SideWork<bool> work(beside, [caller](const utils::WorkControl&) {
                return std::this_thread::get_id() != caller;
            });
            EXPECT_EQ(work.take({}), beside);
        }
        utils::SideWork<int> failing(beside, [](const utils::WorkControl&) -> int { throw std::runtime_error("x"); });
        EXPECT_THROW(failing.take({}), std::runtime_error) << beside;

        utils::WorkControl cancelling;
        cancelling.cancel_requested = [] { return true; };
        utils::SideWork<int> endless(beside, [](const utils::WorkControl& own) {
            for (;;) own.check_cancel();
            return 0;
        });
        EXPECT_THROW(endless.take(cancelling), utils::Cancelled) << beside;
    }
}
