/*
 * Checks tick arithmetic on a 32-bit millisecond counter that wraps from INT32_MAX to INT32_MIN,
 * and the small range helpers.
 */
#include <gtest/gtest.h>

#include <climits>

#include "common/numbers.h"
#include "common/tick.h"

TEST(Tick, DeadlineComparisonSurvivesTheWrap) {
    struct Case {
        int32_t now, deadline;
        bool passed;
    };
    // Equal ticks have not passed yet. INT32_MIN + 5 is 11 ticks after INT32_MAX - 5, although it
    // is the smaller number.
    const Case cases[] = {
        {100, 99, true},
        {99, 100, false},
        {100, 100, false},
        // deadline set just before the wrap, now just after it
        {INT32_MIN + 5, INT32_MAX - 5, true},
        // deadline just after the wrap, now just before it
        {INT32_MAX - 5, INT32_MIN + 5, false},
        {-1, -2, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TickPassed(c.now, c.deadline), c.passed) << c.now << " vs " << c.deadline;
    }
    // 101 steps reach INT32_MIN, leaving 1099 of the 1200.
    EXPECT_EQ(TickAdd(INT32_MAX - 100, 1200), INT32_MIN + 1099);
    EXPECT_EQ(TickElapsed(INT32_MIN + 1099, INT32_MAX - 100), 1200);
}

TEST(Tick, SystemClockMovesForward) {
    int32_t a = TickNow();
    int32_t b = TickNow();
    EXPECT_GE(TickElapsed(b, a), 0);
}

// The bounds may come in either order.
TEST(Numbers, KeepInRangeSwapsEnds) {
    EXPECT_EQ(KeepInRange(5, 10, 0), 5);
    EXPECT_EQ(KeepInRange(-3, 10, 0), 0);
    EXPECT_EQ(KeepInRange(12, 0, 10), 10);
    EXPECT_EQ(LargerOf(3, -4), 3);
    EXPECT_EQ(SmallerOf(3, -4), -4);
}
