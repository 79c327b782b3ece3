/*
 * Runs SameMac and JudgeService over tables of cases. SameMac must tell whether two written
 * addresses hold the same six bytes. JudgeService gets a ping result, a connection answer and a
 * deadline flag, and both the step state and the lamp it returns are compared.
 */
#include <gtest/gtest.h>

#include "sequence/gadgets.h"
#include "sequence/server_verdicts.h"

namespace {

TEST(SameMac, ComparesTheSixBytesWhateverTheWriting) {
    struct Case {
        const char* a;
        const char* b;
        int same;
    };
    const Case cases[] = {
        {"02:5A:46:4B:00:02", "02:5A:46:4B:00:02", 1},
        {"02:5a:46:4b:00:02", "02-5A-46-4B-00-02", 1},
        {"025A464B0002", "02:5A:46:4B:00:02", 1},
        {"02:5A:46:4B:00:07", "02:5A:46:4B:00:02", 0},
        {"02:5A:46:4B:00", "02:5A:46:4B:00", 0},  // five bytes are no MAC to compare
        {"", "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameMac(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.same) << c.a << " / " << c.b;
}

TEST(JudgeService, OnlyAnAcceptedConnectionPasses) {
    struct Case {
        // The rows use 1 for a ping that was answered, -2 for one that was not, and 0 while there
        // is no result.
        int32_t rtt;
        ServiceAnswer answer;
        // Passing the deadline fails a pending step but need not change the lamp: 1 with
        // ServiceRefused is yellow both before and after it.
        bool deadline;
        StepState state;
        // -1 is expected while neither ping nor service has shown anything, as for 0 with
        // ServiceWaiting.
        int led;
    };
    const Case cases[] = {
        {1, ServiceAccepted, false, StepPassed, LedGreen},
        {-2, ServiceAccepted, false, StepPassed, LedGreen},  // ICMP blocked, service up
        {1, ServiceWaiting, false, StepPending, LedYellow},
        {0, ServiceWaiting, false, StepPending, -1},         // nothing known yet
        {1, ServiceRefused, false, StepPending, LedYellow},
        {0, ServiceRefused, false, StepPending, LedYellow},  // a reset: the host is up
        {1, ServiceRefused, true, StepFailed, LedYellow},
        {1, ServiceNoAnswer, true, StepFailed, LedYellow},
        {-2, ServiceNoAnswer, true, StepFailed, LedRed},
        {-2, ServiceUnreachable, true, StepFailed, LedRed},
        {0, ServiceUnreachable, false, StepPending, -1},
    };
    for (const Case& c : cases) {
        const ServiceVerdict v = JudgeService(c.rtt, c.answer, c.deadline);
        EXPECT_EQ(v.state, c.state) << c.rtt << " " << c.answer << " " << c.deadline;
        EXPECT_EQ(v.led, c.led) << c.rtt << " " << c.answer << " " << c.deadline;
    }
}

}  // namespace
