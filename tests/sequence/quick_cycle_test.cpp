// The cycle's timing: the last wait before a deadline, look-ups that never hold
// a stage, and the quick schedule (a server watch across the stages, answers
// taken when they wake the wait, a magic packet every retry period).
#include <gtest/gtest.h>

#include "sequence/quick_watch.h"
#include "tests/sequence/cycle_rig.h"

namespace {

std::vector<int32_t> Gaps(const std::vector<int32_t>& ticks) {
    std::vector<int32_t> gaps;
    for (size_t i = 1; i < ticks.size(); ++i) gaps.push_back(TickElapsed(ticks[i], ticks[i - 1]));
    return gaps;
}

std::vector<int32_t> MagicTicks(const CycleRig& r) {
    std::vector<int32_t> ticks;
    for (const auto& [tick, what] : r.probes.magicLog) ticks.push_back(tick);
    return ticks;
}

// The tick at which the LED of `led` first showed `image`, or -1.
int64_t FirstShown(const CycleRig& r, Role led, int image) {
    for (size_t i = 0; i < r.seen.ledLog.size(); ++i)
        if (r.seen.ledLog[i] == std::make_pair(led, image)) return r.seen.ledTicks[i];
    return -1;
}

// A slow run with only the wake stage to hold: the waits of that stage.
TEST(WaitRule, TheLastWaitOfAHeldStageEndsJustPastItsDeadline) {
    struct Case {
        int32_t retryMs;
        int32_t historyOn;
        std::vector<int> heldWaits;
    } cases[] = {
        {1200, 0, {300, 300, 300, 300, 1}},
        {1200, 1, {150, 150, 150, 150, 150, 150, 150, 150, 1}},
        {1201, 0, {300, 300, 300, 300, 2}},
        {1300, 0, {325, 325, 325, 325, 1}},
        {1599, 0, {399, 399, 399, 399, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "retry " << c.retryMs << " history " << c.historyOn);
        CycleRig r;
        r.settings.retryMs = c.retryMs;
        r.settings.historyOn = c.historyOn;
        r.stats.warmAverageMs = 0;  // no prediction
        r.settings.slowMode = 1;
        r.settings.macAddress = kMac;
        r.Run();
        ASSERT_EQ(r.state.stage, StageDone);
        const int turn = c.historyOn ? c.retryMs / 8 : c.retryMs / 4;
        std::vector<int> expected = {turn, turn};  // adapter and router, skipped
        expected.insert(expected.end(), c.heldWaits.begin(), c.heldWaits.end());
        expected.push_back(turn);  // server, skipped
        EXPECT_EQ(r.window.waits, expected);
        EXPECT_EQ(r.Elapsed(), 3 * turn + c.retryMs + 1);
    }
}

// Configuration mode holds every stage; the router's long text waits for a
// look-up that takes longer than the stage, which still ends on time.
TEST(CheckCycle, LookUpsThatOutlastTheStageNeverHoldIt) {
    CycleRig r;
    r.settings.configMode = 1;
    r.settings.slowMode = 1;
    r.settings.routerAddress = kRouter;
    r.probes.names[kRouter] = "gateway";
    r.probes.macs[kRouter] = "02:00:00:00:00:0A";
    r.probes.hosts[PackIPv4(kRouter)] = {r.clock.Now(), 2};
    r.probes.lookupMs = 2500;
    r.window.Push(TickAdd(r.clock.Now(), 12000), EventClose);
    r.Run();
    ASSERT_GE(r.probes.adapterTicks.size(), 4u);
    // skipped adapter, wake and server stages one turn each, the router held to its deadline
    for (int32_t gap : Gaps(r.probes.adapterTicks)) EXPECT_EQ(gap, 300 + 1201 + 300 + 300);
    std::vector<std::pair<QString, int32_t>> routerTexts;
    for (size_t i = 0; i < r.seen.textLog.size(); ++i) {
        if (r.seen.textLog[i].first == RoleRouter)
            routerTexts.push_back({r.seen.textLog[i].second, r.seen.textTicks[i]});
    }
    ASSERT_EQ(routerTexts.size(), 2u);
    EXPECT_EQ(routerTexts[0].first, "ping 2");
    EXPECT_EQ(routerTexts[1].first,
              "gateway " + kRouter + " ping 2\r\n1 - " + kRouter + " - 02:00:00:00:00:0A");
    EXPECT_GE(TickElapsed(routerTexts[1].second, routerTexts[0].second), 2500);
    EXPECT_EQ(r.probes.hostLookups, 1);  // once per address, not once per pass
    EXPECT_EQ(r.state.router.name, "gateway");
}

void MakeQuick(CycleRig& r) {
    r.settings.quickMode = 1;
    r.settings.serverAddress = kServer;
    r.settings.macAddress = kMac;
}

// Quick: the server wakes at moments spread over the stages of several passes;
// the watch's next echo finds it and the cycle ends right then.
TEST(QuickCycle, NoticesTheServerWithinOneEchoWhicheverStageRuns) {
    for (int32_t wake = 0; wake < 6000; wake += 137) {
        SCOPED_TRACE(testing::Message() << "wakes " << wake << " ms after the first magic packet");
        CycleRig r;
        MakeQuick(r);
        const int32_t firstMagic = r.clock.Now();  // the two skipped stages hold nothing
        const int32_t awake = TickAdd(firstMagic, wake);
        r.probes.hosts[PackIPv4(kServer)] = {awake, 3};
        r.Run();
        ASSERT_EQ(r.state.stage, StageDone);
        ASSERT_FALSE(r.probes.magicLog.empty());
        EXPECT_EQ(r.probes.magicLog[0].first, firstMagic);
        const int64_t green = FirstShown(r, RoleServer, LedGreen);
        ASSERT_GE(green, 0);
        const int32_t noticed = TickElapsed(static_cast<int32_t>(green), awake);
        EXPECT_GE(noticed, 3);
        EXPECT_LE(noticed, kQuickEchoMs + 3);
        EXPECT_EQ(r.clock.Now(), green) << "the run went on after the server answered";
        EXPECT_EQ(r.ServerPings(), 1) << "one watch probes across the stages";
        EXPECT_EQ(r.state.slow, wake > 1200);
    }
}

TEST(QuickCycle, SleepingServerGetsAMagicPacketEveryRetryPeriodAndAnEchoEveryTenth) {
    CycleRig r;
    MakeQuick(r);
    r.settings.routerAddress = kRouter;
    r.probes.hosts[PackIPv4(kRouter)] = {r.clock.Now(), 1};
    r.window.Push(TickAdd(r.clock.Now(), 30000), EventClose);
    r.Run();
    ASSERT_EQ(r.state.stage, StageQuit);
    const std::vector<int32_t> magic = MagicTicks(r);
    ASSERT_GE(magic.size(), 30000u / 1200u);
    for (int32_t gap : Gaps(magic)) {
        EXPECT_LE(gap, r.settings.retryMs);
        EXPECT_GT(gap, 0);
    }
    // one watch for the whole run, across every failed server stage; the router's
    // one-echo pings besides
    EXPECT_EQ(r.ServerPings(), 1);
    EXPECT_GT(r.probes.pingLog.size(), 10u);
    EXPECT_EQ(r.seen.leds[RoleServer], LedRed);
    EXPECT_EQ(r.seen.leds[RoleRouter], LedGreen);
    EXPECT_EQ(r.state.echoes.watch.stop.load(), 1) << "the watch must end with the cycle";
    // router stages pass at once: no turn is waited for an answer that came
    EXPECT_GT(r.probes.adapterChecks, 30000 / (300 + 1201 + 300));
}

TEST(QuickCycle, PassedStagesEndAtOnceAndTheLongTextsAreStillWritten) {
    CycleRig r;
    MakeQuick(r);
    r.settings.slowMode = 1;
    r.settings.adapterPattern = "198.51.100.*";
    r.settings.routerAddress = kRouter;
    r.probes.names[kServer] = "nas";
    r.probes.macs[kServer] = "02:00:00:00:00:02";
    r.probes.names[kRouter] = "gateway";
    r.probes.hosts[PackIPv4(kRouter)] = {r.clock.Now(), 1};
    r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 3};
    r.Run();
    ASSERT_EQ(r.state.stage, StageDone);
    // the router's answer after 1 ms, the watch's first echo a tenth after the
    // router's and its answer 3 ms later; a held run takes four retry periods
    EXPECT_EQ(r.Elapsed(), kQuickEchoMs + 3);
    EXPECT_EQ(r.seen.texts[RoleServer],
              "nas " + kServer + " ping 3\r\n1 - " + kServer + " - 02:00:00:00:00:02");
    EXPECT_TRUE(r.seen.texts[RoleRouter].startsWith("gateway " + kRouter + " ping 1"));
    EXPECT_EQ(r.state.server.name, "nas");
}

// With `all` and a red adapter the answering server is pinged again and again;
// quick must not make that a busy loop.
TEST(QuickCycle, RepeatedServerStagesFollowTheEchoesWithoutSpinning) {
    CycleRig r;
    MakeQuick(r);
    r.settings.requireAll = 1;
    r.settings.adapterPattern = "192.168.*.*";
    r.probes.adapterMatches = false;
    r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 2};
    r.window.Push(TickAdd(r.clock.Now(), 10000), EventClose);
    r.Run();
    EXPECT_EQ(r.state.stage, StageQuit);
    // the failed adapter stage holds the first 1.5 s, then an echo every tenth
    std::vector<int32_t> echoes = r.probes.EchoTimes();
    EXPECT_GE(echoes.size(), 80u);
    for (int32_t gap : Gaps(echoes)) EXPECT_GE(gap, kQuickEchoMs);
    EXPECT_LT(r.window.waits.size(), 4 * echoes.size());
}

// Quick's packet is due once per retry time, whatever the stages take: the
// timer sends it (at the server stage's end, mostly), and the wake stage that
// follows a moment later sends none of its own. An edited MAC goes out at the
// next wake stage, without waiting for the timer.
TEST(QuickCycle, OneMagicPacketPerRetryTimeOverSeveralPasses) {
    struct Case {
        const char* name;
        int32_t retryMs;
        bool router;          // a router that answers in 1 ms
        bool adapterFails;    // a pattern that no address matches: the stage holds its deadline
        int historyOn;
    } cases[] = {
        {"skipped adapter and router", 1200, false, false, 0},
        {"an answering router", 1200, true, false, 0},
        {"a failing adapter stage", 1200, false, true, 0},
        {"shorter turns with the history", 1200, false, false, 1},
        {"another retry time", 700, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CycleRig r;
        MakeQuick(r);
        r.settings.retryMs = c.retryMs;
        r.settings.historyOn = c.historyOn;
        if (c.router) {
            r.settings.routerAddress = kRouter;
            r.probes.hosts[PackIPv4(kRouter)] = {r.clock.Now(), 1};
        }
        if (c.adapterFails) {
            r.settings.adapterPattern = "192.0.2.*";
            r.probes.adapterMatches = false;
        }
        r.window.Push(TickAdd(r.clock.Now(), 12000), EventClose);
        r.Run();
        const std::vector<int32_t> magic = MagicTicks(r);
        ASSERT_GE(magic.size(), 3u);
        for (int32_t gap : Gaps(magic)) EXPECT_EQ(gap, c.retryMs);
        EXPECT_LE(TickElapsed(r.clock.Now(), magic.back()), c.retryMs) << "none in the run's last retry time";
        EXPECT_EQ(r.seen.packets.size(), magic.size());
    }

    CycleRig r;
    MakeQuick(r);
    r.settings.configMode = 1;
    const QString edited = QStringLiteral("02:5A:46:4B:00:09");
    r.window.Push(TickAdd(r.clock.Now(), 2000), EventGadget, FieldMac);
    r.onGadget = [&](int) { r.settings.macAddress = edited; };
    r.window.Push(TickAdd(r.clock.Now(), 8000), EventClose);
    r.Run();
    std::vector<int32_t> before, after;
    for (const auto& [tick, what] : r.probes.magicLog)
        (what.startsWith(edited) ? after : before).push_back(TickElapsed(tick, r.state.startTick));
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    EXPECT_LT(after.front() - before.back(), r.settings.retryMs) << "the edited MAC waited for the timer";
    // within a pass: the skipped stages hold a turn each in configuration mode, the server its deadline
    EXPECT_LE(after.front() - 2000, 300 + 300 + 1201) << "not at the next wake stage";
    for (int32_t gap : Gaps(before)) EXPECT_EQ(gap, r.settings.retryMs);
    for (int32_t gap : Gaps(after)) EXPECT_EQ(gap, r.settings.retryMs);
}

// When the first magic packet leaves: quick holds no stage that is not used
// (no adapter pattern, a pattern that is not valid, no router), nor one that
// passed; a failed stage, the default schedule and configuration mode keep
// their waits.
TEST(QuickCycle, FirstMagicPacketLeavesAsSoonAsNoStageHoldsIt) {
    struct Case {
        const char* name;
        int quick, configMode;
        const char* pattern;
        int adapterAnswer;  // 0: as the pattern and the addresses say
        bool router;        // a router that answers in 1 ms
        bool adapterMatches;
        int32_t firstMagicMs;
    } cases[] = {
        {"quick, nothing to check", 1, 0, "", 0, false, true, 0},
        {"quick, pattern not valid", 1, 0, "300.*", AdapterAnswerBadPattern, false, true, 0},
        {"quick, matching pattern, router", 1, 0, "198.51.100.*", 0, true, true, 1},
        {"quick, no adapter matches", 1, 0, "192.0.2.*", 0, false, false, 1201},
        {"quick, configuration mode", 1, 1, "", 0, false, true, 300 + 300},
        {"default, nothing to check", 0, 0, "", 0, false, true, 300 + 300},
        {"default, matching pattern, router", 0, 0, "198.51.100.*", 0, true, true, 300 + 2 * 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CycleRig r;
        r.settings.quickMode = c.quick;
        r.settings.configMode = c.configMode;
        r.settings.serverAddress = kServer;
        r.settings.macAddress = kMac;
        r.settings.adapterPattern = c.pattern;
        r.probes.adapterMatches = c.adapterMatches;
        r.probes.adapterAnswer = c.adapterAnswer;
        if (c.router) {
            r.settings.routerAddress = kRouter;
            r.probes.hosts[PackIPv4(kRouter)] = {r.clock.Now(), 1};
        }
        r.window.Push(TickAdd(r.clock.Now(), 5000), EventClose);
        r.Run();
        ASSERT_FALSE(r.probes.magicLog.empty());
        EXPECT_EQ(TickElapsed(r.probes.magicLog[0].first, r.state.startTick), c.firstMagicMs);
    }
}

// Without quick the same answer is seen only when the wait's turn is over.
TEST(QuickCycle, DefaultScheduleIsUnchanged) {
    for (int quick : {0, 1}) {
        CycleRig r;
        r.settings.quickMode = quick;
        r.settings.serverAddress = kServer;
        r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 3};
        r.Run();
        ASSERT_EQ(r.state.stage, StageDone);
        // the default waits a turn in each of three skipped stages, sees the answer
        // after the server's first turn and ends after the next; quick skips
        // without waiting and takes the answer when it comes
        EXPECT_EQ(r.Elapsed(), quick ? 3 : 3 * 300 + 2 * 300) << "quick " << quick;
        EXPECT_EQ(r.window.wokenWaits > 0, quick == 1);
    }
}

}  // namespace
