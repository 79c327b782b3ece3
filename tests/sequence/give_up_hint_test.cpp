#include "sequence/give_up_hint.h"

#include <gtest/gtest.h>

#include "tests/sequence/cycle_rig.h"
#include "tests/support/qstring_print.h"

namespace {

TEST(GiveUpHint, PicksOneHintFromWhatTheSenderKnows) {
    RouteDescription onLink;
    onLink.found = onLink.onLink = 1;
    onLink.interfaceName = QStringLiteral("eth0");
    RouteDescription routed = onLink;
    routed.onLink = 0;
    routed.gatewayAddress = QStringLiteral("192.0.2.1");
    const QString listen = "hint: run `zorbelfink listen` on the server to see whether the packet arrives";
    const QString router = "hint: the server is behind the router 192.0.2.1, which a broadcast to 255.255.255.255 "
                           "does not cross; add broadcast with the server's subnet broadcast address (or its own "
                           "address)";
    const QString carrier = "hint: eth0 has no carrier (cable or link down), so the packet cannot leave";
    struct Case {
        const char* name;
        GiveUpFacts facts;
        QString hint;
    };
    // The second fact is the carrier, the third a given broadcast. A missing carrier wins over the
    // router, and a given broadcast turns the router hint back into the listen one. In the last
    // row the carrier is false too, but with no route found there is no interface to blame.
    const Case cases[] = {
        {"on the link", {onLink, true, false}, listen},
        {"behind the router", {routed, true, false}, router},
        {"behind the router, broadcast given", {routed, true, true}, listen},
        // nothing leaves at all: that comes before the way it would take
        {"no carrier", {onLink, false, false}, carrier},
        {"no carrier, behind the router", {routed, false, false}, carrier},
        {"no route known", {RouteDescription(), false, false}, listen},
    };
    for (const Case& c : cases) EXPECT_EQ(GiveUpHint(c.facts), c.hint) << c.name;
}

}  // namespace

namespace {

// While the run goes on, the hint joins a silent server's text only once the
// server has had longer than a normal resume to wake: 30 s after the first
// magic packet, or the history's cold average for this server when it has one.
TEST(GiveUpHint, JoinsTheServerTextOnlyAfterAFairResume) {
    struct Case {
        const char* name;
        int32_t wakesAtMs;  // after the run's start
        int historyOn;
        int32_t wakeCount, coldAverageMs;  // the history's line for the server (no line: no wake-ups)
        int32_t boundMs;                   // after the first packet; 0: no hint at any time
    };
    const Case cases[] = {
        {"wakes at 20 s", 20000, 0, 0, 0, 0},
        {"wakes at 31 s", 31000, 0, 0, 0, 30000},
        {"a cold average of 40 s: wakes at 31 s", 31000, 1, 5, 40000, 0},
        {"a cold average of 12 s: wakes at 20 s", 20000, 1, 5, 12000, 12000},
        {"the history without a line for the server", 31000, 1, 0, 40000, 30000},
        {"the history not asked for", 31000, 0, 5, 40000, 30000},
    };
    const QString hint = QStringLiteral("hint: run `zorbelfink listen` on the server to see whether the packet arrives");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CycleRig r;
        r.settings.serverAddress = kServer;
        r.settings.macAddress = kMac;
        r.settings.historyOn = c.historyOn;
        r.stats.wakeCount = c.wakeCount;
        r.stats.coldAverageMs = c.coldAverageMs;
        r.probes.hosts[PackIPv4(kServer)] = {TickAdd(r.clock.Now(), c.wakesAtMs), 3};
        r.window.Push(TickAdd(r.clock.Now(), 60000), EventClose);
        r.Run();
        ASSERT_EQ(r.state.stage, StageDone);
        ASSERT_FALSE(r.probes.magicLog.empty());
        const int32_t firstPacket = r.probes.magicLog.front().first;
        int32_t firstHint = -1;
        for (size_t i = 0; i < r.seen.textLog.size() && firstHint < 0; ++i)
            if (r.seen.textLog[i].first == RoleServer && r.seen.textLog[i].second.contains(hint))
                firstHint = TickElapsed(r.seen.textTicks[i], firstPacket);
        if (c.boundMs == 0) {
            EXPECT_EQ(firstHint, -1) << "hinted " << firstHint << " ms after the first packet";
        } else {
            EXPECT_GT(firstHint, c.boundMs);
            // at the first server stage that fails past the bound (a slow pass is about 3 s)
            EXPECT_LE(firstHint, c.boundMs + 3100);
        }
    }
}

}  // namespace
