#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <climits>

#include "common/numbers.h"
#include "common/tick.h"

TEST(Tick, DeadlineComparisonSurvivesTheWrap) {
    struct Case {
        int32_t now, deadline;
        bool passed;
    };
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
    EXPECT_EQ(TickAdd(INT32_MAX - 100, 1200), INT32_MIN + 1099);
    EXPECT_EQ(TickElapsed(INT32_MIN + 1099, INT32_MAX - 100), 1200);
}

namespace {

// The monotonic clock in milliseconds, cut to 32 bits as TickNow keeps it.
int32_t MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

}  // namespace

TEST(Tick, SystemTickIsTheMonotonicClockInMilliseconds) {
    const int32_t before = MonotonicMs();
    const int32_t tick = TickNow();
    const int32_t after = MonotonicMs();
    // Another clock (the wall clock) or another unit would fall outside.
    EXPECT_GE(TickElapsed(tick, before), 0) << tick << " before " << before;
    EXPECT_GE(TickElapsed(after, tick), 0) << tick << " after " << after;
    // and it counts real time: 50 ms of sleep are 50 ticks at least
    const int32_t start = TickNow();
    usleep(50 * 1000);
    const int32_t slept = TickElapsed(TickNow(), start);
    EXPECT_GE(slept, 50);
    EXPECT_LT(slept, 5000);
}

TEST(Numbers, KeepInRangeSwapsEnds) {
    EXPECT_EQ(KeepInRange(5, 10, 0), 5);
    EXPECT_EQ(KeepInRange(-3, 10, 0), 0);
    EXPECT_EQ(KeepInRange(12, 0, 10), 10);
    EXPECT_EQ(LargerOf(3, -4), 3);
    EXPECT_EQ(SmallerOf(3, -4), -4);
}
