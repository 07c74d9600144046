#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>

#include "utils/base/timed_choice.h"

using namespace std::chrono_literals;
using utils::TimedChoice;

namespace {

enum class Way { ring, one_by_one };

}  // namespace

// The trial alternates; the way with the lower median time per item wins, so that one round slowed by
// other work on the machine (here the ring's first, twenty times slower) cannot decide it, where the
// mean would; rounds of no items are not counted; once made, the choice holds whatever is timed after.
TEST(TimedChoice, AlternatesThenKeepsTheWayOfTheLowerMedianTimePerItem)
{
    TimedChoice<Way> choice(Way::ring, Way::one_by_one);
    choice.timed(Way::one_by_one, 0, 1h);
    for (std::size_t round = 0; round < TimedChoice<Way>::trial_rounds; ++round) {
        SCOPED_TRACE(round);
        const Way first = choice.next();
        const Way second = choice.next();
        EXPECT_NE(first, second);
        // 32 items a round: the ring 3 us each (60 us in its first round), one by one 4 us each.
        choice.timed(Way::ring, 32, round == 0 ? 32 * 60us : 32 * 3us);
        if (round + 1 < TimedChoice<Way>::trial_rounds) choice.timed(Way::one_by_one, 32, 32 * 4us);
    }
    // One round of one way is still missing: no choice yet.
    EXPECT_NE(choice.next(), choice.next());
    choice.timed(Way::one_by_one, 16, 16 * 4us);
    for (int round = 0; round < 4; ++round) EXPECT_EQ(choice.next(), Way::ring);
    choice.timed(Way::one_by_one, 1000, 1us);
    choice.timed(Way::ring, 1, 1h);
    EXPECT_EQ(choice.next(), Way::ring);
}

// Per item, not per round: rounds of many cheap items do not lose to rounds of few dear ones.
TEST(TimedChoice, ComparesTimePerItemNotPerRound)
{
    TimedChoice<Way> choice(Way::ring, Way::one_by_one);
    for (std::size_t round = 0; round < TimedChoice<Way>::trial_rounds; ++round) {
        choice.timed(Way::ring, 100, 100 * 2us);      // 200 us a round, 2 us an item
        choice.timed(Way::one_by_one, 10, 10 * 5us);  // 50 us a round, 5 us an item
    }
    EXPECT_EQ(choice.next(), Way::ring);
}
