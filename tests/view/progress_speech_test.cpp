// The wake bar's values as a screen reader is told them, for the paces the
// cycle drives it at.
#include <gtest/gtest.h>

#include <vector>

#include "view/progress_speech.h"

namespace {

// The values told when the bar is set to `from`, `from + step`, ... every
// `everyMs`, up to `to`.
std::vector<int> Told(int from, int to, int step, int everyMs) {
    ProgressSpeech speech;
    std::vector<int> told;
    int64_t now = 5000;
    for (int v = from; step > 0 ? v <= to : v >= to; v += step, now += everyMs)
        if (speech.Tell(v, now)) told.push_back(v);
    return told;
}

TEST(ProgressSpeech, ToldOnAFivePercentStepASecondsPauseOrAnEnd) {
    // A linger of 50 s at 20 steps a second: one value a second.
    const std::vector<int> slow = Told(1, 1000, 1, 50);
    EXPECT_EQ(slow.front(), 1);
    EXPECT_EQ(slow.back(), 1000);
    EXPECT_LE(slow.size(), 52u);
    for (size_t i = 1; i + 1 < slow.size(); ++i) EXPECT_EQ(slow[i] - slow[i - 1], 20) << i;
    // A linger of 2 s at the same pace: every 5 %.
    const std::vector<int> fast = Told(0, 1000, 25, 50);
    EXPECT_EQ(fast.size(), 21u);
    EXPECT_EQ(fast.back(), 1000);
    for (size_t i = 1; i + 1 < fast.size(); ++i) EXPECT_EQ(fast[i] - fast[i - 1], 50) << i;
    // Back to 0 (a new run of the bar) is told at once, as is a jump to 1000.
    ProgressSpeech speech;
    EXPECT_TRUE(speech.Tell(10, 0));
    EXPECT_FALSE(speech.Tell(20, 100));
    EXPECT_TRUE(speech.Tell(0, 200));
    EXPECT_FALSE(speech.Tell(0, 5000));  // unchanged: nothing to tell
    EXPECT_TRUE(speech.Tell(1000, 5050));
    EXPECT_FALSE(speech.Tell(1000, 9000));
}

}  // namespace
