/*
 * Checks, with tables of inputs and results, the functions that compare MACs, word what is known
 * of a server and its route, and judge a try at the service port. Neither the cycle nor a clock
 * takes part: a case hands over plain values and compares what comes back, so cases share no state
 * and may stand in any order. Messages are compared in full, so a change to their wording has to
 * be made here too.
 */
#include <gtest/gtest.h>

#include "sequence/gadgets.h"
#include "sequence/server_checks.h"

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

TEST(ServerWords, SayWhatTheUserMustKnow) {
    EXPECT_EQ(OtherHostWords("198.51.100.2", "02:5A:46:4B:00:07", "02:5A:46:4B:00:02"),
              "198.51.100.2 answers from 02:5A:46:4B:00:07, not the woken 02:5A:46:4B:00:02: "
              "another host has this address?");
    struct Case {
        int32_t rtt;
        ServiceAnswer answer;
        const char* words;
    };
    // A positive time counts as a ping answer: 12 gives "ping 12 ms", while 0 and -2 both give "no
    // ping answer". A silent and an unreachable port share one wording, so the text does not tell
    // the two apart.
    const Case cases[] = {
        {1, ServiceWaiting, "ping 1 ms, waiting for port 445"},
        {1, ServiceRefused, "ping 1 ms, port 445 refused"},
        {12, ServiceAccepted, "ping 12 ms, port 445 open"},
        {0, ServiceAccepted, "no ping answer, port 445 open"},
        {-2, ServiceRefused, "no ping answer, port 445 refused"},
        {3, ServiceNoAnswer, "ping 3 ms, no answer on port 445"},
        {3, ServiceUnreachable, "ping 3 ms, no answer on port 445"},
    };
    for (const Case& c : cases) EXPECT_EQ(ServiceWords(c.rtt, 445, c.answer), c.words);
}

TEST(RouteWords, NameInterfaceSourceAndGatewayOrSayThereIsNoRoute) {
    RouteDescription onLink;
    onLink.found = 1;
    onLink.onLink = 1;
    onLink.interfaceName = "eth0";
    onLink.sourceAddress = "198.51.100.1";
    RouteDescription routed = onLink;
    routed.onLink = 0;
    routed.gatewayAddress = "198.51.100.254";
    // Copied from onLink, so found and onLink are still 1: the expected "is this machine" shows
    // that local outweighs both.
    RouteDescription local = onLink;
    local.local = 1;
    local.interfaceName = "lo";
    const RouteDescription none;
    EXPECT_EQ(RouteWords("198.51.100.2", onLink), "to 198.51.100.2 via eth0, from 198.51.100.1");
    EXPECT_EQ(RouteWords("203.0.113.7", routed),
              "to 203.0.113.7 via eth0, from 198.51.100.1, gateway 198.51.100.254");
    EXPECT_EQ(RouteWords("198.51.100.1", local), "198.51.100.1 is this machine");
    EXPECT_EQ(RouteWords("198.51.100.2", none), "no route to 198.51.100.2");
    // A host name without a route does not get the "no route to" words, and an empty text gets
    // none even with a route.
    EXPECT_EQ(RouteWords("nas.local", none), "");
    EXPECT_EQ(RouteWords("", onLink), "");
}

TEST(JudgeService, OnlyAnAcceptedConnectionPasses) {
    struct Case {
        int32_t rtt;
        ServiceAnswer answer;
        bool deadline;
        StepState state;
        int led;
    };
    // The deadline decides between pending and failed, not what a reply means: a refusal with rtt
    // 1 is yellow before the deadline and still yellow at it. With neither a ping nor a reply from
    // the port, the LED is left alone (-1) before the deadline and turns red at it.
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
