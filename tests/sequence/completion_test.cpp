/*
 * Drives the end of a run, CompleteRun, on a fake clock, and checks how long it holds, what it
 * reports and whether the wake-up gets classified. Each test builds a Rig, sets settings and
 * state, queues window events if it needs them, and then calls Run, which fills the context and
 * notes the start tick. Waits in the scripted window move the probes along, so elapsed times can
 * be compared to the millisecond. Two phases add up in them: the worker wait, then the linger or
 * the hold after a failed wake-up.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "sequence/completion.h"
#include "tests/sequence/cycle_fakes.h"
#include "tests/support/recording_listener.h"

namespace {

// For a fixed class and wake time the stretch is linear in the linger: "cold" at 40000 gives 7684
// for 1000 and 8776 for 1500, so 500 ms more linger adds 1092. "hot" and an empty class return the
// linger unchanged, whatever the wake time.
TEST(StretchLinger, FollowsTheClassTable) {
    struct Case {
        int32_t linger;
        const char* cls;
        int32_t wakeMs;
        int32_t expected;
    } cases[] = {
        {1000, "warm warm", 0, 1900},     {1000, "warm", 20000, 3820},
        {1000, "cold", 40000, 7684},      {1000, "cold cold", 60000, 16402},
        {1500, "cold", 40000, 8776},      {600, "warm warm", 0, 1340},
        {1000, "hot", 50000, 1000},       {1000, "", 50000, 1000},
        {INT32_MAX, "cold cold", 60000, INT32_MAX},  // saturates, the cap follows
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StretchLinger(c.linger, QString::fromLatin1(c.cls), c.wakeMs), c.expected) << c.cls;
    }
}

struct Rig {
    // The clock is declared first because window, listener and probes are built on it, and members
    // are initialised in declaration order. The two hooks capture this, so a Rig has to stay where
    // it was built; the tests use it as a local and pass it by reference.
    Rig() : clock(50000), window(clock), seen(clock), probes(clock) {
        events.Listen(seen);
        window.onWait = [this] { probes.Update(); };
        window.nextWake = [this](int32_t* at) { return probes.NextWake(at); };
    }
    // Without a boot class the context gets no classify callback. With one, the callback counts
    // its calls in classified, which lets a test tell "not asked" from "asked, but an empty
    // outcome".
    WakeOutcome Run(const char* bootClass = nullptr, int32_t wakeMs = 0) {
        CompletionContext ctx{settings, state, window, events, probes, {}, canClose};
        if (bootClass) {
            ctx.classifyAndSave = [=, this] {
                ++classified;
                return WakeOutcome{QString::fromLatin1(bootClass), wakeMs};
            };
        }
        // Taken right before the call. Tests queue events relative to the clock before Run, and
        // nothing advances it in between, so an event pushed at +5000 is also 5000 in Elapsed().
        start = clock.Now();
        return CompleteRun(ctx);
    }
    int32_t Elapsed() { return TickElapsed(clock.Now(), start); }
    // The first entry is left out of the order check because it may be the full bar of the passed
    // step, 1000, from which the linger drops back to near zero. The size test comes first, as it
    // also guards p[1] and begin() + 1.
    bool BarRan() {
        auto& p = seen.progressLog;
        return p.size() > 10 && std::is_sorted(p.begin() + 1, p.end()) && p[1] < 100 && p.back() == 1000;
    }

    FakeClock clock;
    ScriptedWindow window;
    RecordingListener seen;
    RunEvents events;
    ScriptedProbes probes;
    Settings settings;
    CycleState state;
    bool canClose = true;
    int classified = 0;
    int32_t start = 0;
};

// Puts the state where a successful run leaves it. A test that needs another stage or step state
// has to overwrite it after this call.
void MakeDone(Rig& r, int historyOn, int32_t lingerMs) {
    r.settings.historyOn = historyOn;
    r.settings.lingerMs = lingerMs;
    r.state.stage = StageDone;
    r.state.stepState = StepPassed;
}

TEST(CompleteRun, DefaultLingerHoldsOneSecondWithAFullBar) {
    Rig r;
    MakeDone(r, 0, -1000);
    WakeOutcome o = r.Run("warm");  // history off: never classified
    EXPECT_TRUE(o.bootClass.isEmpty());
    EXPECT_EQ(r.classified, 0);
    EXPECT_EQ(r.seen.progressLog, std::vector<int>{1000});  // 1000 is not greater than 1000
    EXPECT_FALSE(r.seen.leds.contains(RoleHistory));
    // worker wait: until past 400 ms in turns of 100, the last one cut to end just past
    // it; then past 1000 ms in turns of 50, likewise
    EXPECT_EQ(std::count(r.window.waits.begin(), r.window.waits.end(), 100), 4);
    EXPECT_EQ(std::count(r.window.waits.begin(), r.window.waits.end(), 50), 20);
    EXPECT_EQ(std::count(r.window.waits.begin(), r.window.waits.end(), 1), 2);
    EXPECT_EQ(r.Elapsed(), 401 + 1001);
}

// Same linger as the default case, but here a "hot" outcome drops the 1001 ms hold, leaving just
// the worker wait.
TEST(CompleteRun, HotWakeUpWithNegativeLingerEndsAfterTheWorkerWait) {
    Rig r;
    MakeDone(r, 1, -1000);
    EXPECT_EQ(r.Run("hot", 1500).bootClass, "hot");
    EXPECT_EQ(r.seen.leds[RoleHistory], LedGreen);
    ASSERT_EQ(r.seen.endings.size(), 1u);
    EXPECT_EQ(r.seen.endings[0].stage, StageDone);
    EXPECT_EQ(r.seen.endings[0].outcome.bootClass, "hot");
    EXPECT_EQ(r.seen.endings[0].outcome.wakeTimeMs, 1500);
    EXPECT_EQ(r.Elapsed(), 401);
}

// The class and wake time that turn 1000 into 16402 in the table above leave -1000 at its plain
// one second.
TEST(CompleteRun, NegativeLingerIsNeverStretched) {
    Rig r;
    MakeDone(r, 1, -1000);
    r.Run("cold cold", 60000);
    EXPECT_EQ(r.Elapsed(), 401 + 1001);
}

TEST(CompleteRun, PositiveLingerIsStretchedAndTheBarRuns) {
    struct Case {
        int32_t linger;
        const char* cls;
        int32_t wakeMs;
        // The hold after stretching and capping: 250000 ends at 180000. The elapsed time is one
        // more, since the linger ends on the first millisecond past it, and the 401 ms worker wait
        // comes before.
        int32_t holdMs;
    } cases[] = {{1500, "cold", 40000, 8776}, {600, "warm warm", 5000, 1340}, {250000, "warm", 0, 180000}};
    for (const Case& c : cases) {
        Rig r;
        MakeDone(r, 1, c.linger);
        r.Run(c.cls, c.wakeMs);
        EXPECT_EQ(r.state.lingeredMs, c.holdMs);
        EXPECT_EQ(r.Elapsed() - 401, c.holdMs + 1);
        EXPECT_TRUE(r.BarRan()) << c.cls;
    }
}

TEST(CompleteRun, NegativeLingerIsCappedToo) {
    Rig r;
    MakeDone(r, 0, -250000);
    r.Run();
    EXPECT_EQ(r.state.lingeredMs, 180000);
    EXPECT_EQ(r.Elapsed(), 401 + 180001);
}

// The linger setting makes no difference to a failed wake-up: zero, negative and positive all hold
// until the close at 90000.
TEST(CompleteRun, FailWaitsForTheCloseAndIgnoresEscape) {
    for (int32_t linger : {0, -1000, 3000}) {
        Rig r;
        MakeDone(r, 1, linger);
        r.window.Push(TickAdd(r.clock.Now(), 200), EventClose);  // consumed by the worker wait
        r.window.Push(TickAdd(r.clock.Now(), 5000), EventShortcut, ShortcutEscape);
        r.window.Push(TickAdd(r.clock.Now(), 90000), EventClose);
        EXPECT_EQ(r.Run("fail", 200000).bootClass, "fail");
        EXPECT_EQ(r.classified, 1);
        // Exactly 90000, without the extra millisecond of a hold that runs out, because the event
        // itself ends the wait.
        EXPECT_EQ(r.Elapsed(), 90000);
        // The early close and the escape were taken from the queue too, yet neither ended the
        // hold.
        EXPECT_TRUE(r.window.events.empty());
    }
}

TEST(CompleteRun, FailHoldIsSkippedWhenNoWindowCanBeClosed) {
    Rig r;
    MakeDone(r, 1, 0);
    r.canClose = false;
    r.Run("fail", 200000);
    EXPECT_EQ(r.Elapsed(), 401);
}

TEST(CompleteRun, CloseDuringTheLingerEndsIt) {
    Rig r;
    MakeDone(r, 0, 10000);
    r.window.Push(TickAdd(r.clock.Now(), 3000), EventShortcut, ShortcutEscape);  // ends nothing
    r.window.Push(TickAdd(r.clock.Now(), 5000), EventClose);
    r.Run();
    // Counted from the start of the run, so the 401 ms worker wait is part of the 5000.
    EXPECT_EQ(r.Elapsed(), 5000);
}

TEST(CompleteRun, QuitGivesNoHistoryAndNoLinger) {
    for (StepState last : {StepPassed, StepPending}) {
        Rig r;
        MakeDone(r, 1, 5000);
        r.state.stage = StageQuit;
        r.state.stepState = last;
        r.Run("warm", 1000);
        EXPECT_EQ(r.classified, 0);
        EXPECT_EQ(r.Elapsed(), 401);
        // The full bar depends on the last step having passed, not on the stage: a quit with a
        // pending step logs no progress at all.
        EXPECT_EQ(r.seen.progressLog.empty(), last != StepPassed);
        EXPECT_FALSE(r.seen.leds.contains(RoleHistory));  // green only after StageDone
        ASSERT_EQ(r.seen.endings.size(), 1u);
        EXPECT_EQ(r.seen.endings[0].stage, StageQuit);
        EXPECT_TRUE(r.seen.endings[0].outcome.bootClass.isEmpty());
    }
}

// Outside configuration mode a quit still costs the full 401 ms, as the test above shows; here an
// idle run returns at once.
TEST(CompleteRun, ConfigurationModeWaitsOnlyForARunningWorker) {
    for (bool busy : {false, true}) {
        Rig r;
        r.settings.configMode = 1;
        r.state.stage = StageQuit;
        if (busy) {
            PingRequest* req = &r.state.echoes.ping;
            r.state.echoes.pingThread = r.probes.StartPingWorker(req);  // to a host that never answers
        }
        r.Run();
        EXPECT_EQ(r.Elapsed(), busy ? 401 : 0);
    }
}

}  // namespace

namespace {

// Quick: the worker wait ends as soon as no worker runs (a worker's end wakes
// it); without quick it always waits one ping time-out. The linger is the same.
TEST(CompleteRun, QuickEndsTheWorkerWaitWhenNoWorkerRuns) {
    struct Case {
        int quick;
        // With quick on, a worker ending at 60 ends the wait at 60, not at the next 100 ms turn,
        // while one ending at 900 is given up at 401.
        int32_t workerEndsMs;  // -1: no worker
        int32_t lingerMs;
        int32_t elapsedMs;
    } cases[] = {
        {0, -1, 0, 401},  {0, 60, 0, 401},  {1, -1, 0, 0},
        {1, 60, 0, 60},   {1, 60, -1000, 60 + 1001}, {1, 900, 0, 401},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "quick " << c.quick << ", worker ends after " << c.workerEndsMs);
        Rig r;
        MakeDone(r, 0, c.lingerMs);
        r.settings.quickMode = c.quick;
        const uint32_t host = 0x02643CC6;  // any address the probes know
        if (c.workerEndsMs >= 0) {
            r.probes.hosts[host] = {r.clock.Now(), c.workerEndsMs};
            // Longer than the slowest answer in the table, 900, so the worker's end comes from the
            // answer and not from its own time-out.
            r.probes.timeoutMs = 2000;
            r.state.echoes.watch.address = IpAddressFromIPv4(host);
            r.state.echoes.watch.repeatMs = 100;
            r.state.echoes.watch.wakeMain = c.quick;
            r.state.echoes.watchThread = r.probes.StartPingWorker(&r.state.echoes.watch);
        }
        r.Run();
        EXPECT_EQ(r.Elapsed(), c.elapsedMs);
    }
}

}  // namespace
