#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "sequence/check_cycle.h"
#include "sequence/cycle_output.h"
#include "sequence/cycle_words.h"
#include "tests/sequence/cycle_rig.h"
#include "tests/support/qstring_print.h"

namespace {

TEST(CheckCycle, AwakeServerEndsAFastRunInOnePass) {
    CycleRig r;
    r.settings.serverAddress = kServer;
    r.settings.macAddress = kMac;
    r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 3};
    r.Run();
    EXPECT_EQ(r.state.stage, StageDone);
    EXPECT_EQ(r.state.stepState, StepPassed);
    EXPECT_EQ(r.seen.leds[RoleServer], LedGreen);
    EXPECT_EQ(r.seen.LedShows(RoleAdapter, LedWhite), 1);
    EXPECT_EQ(r.seen.leds[RoleRouter], LedWhite);
    EXPECT_EQ(r.seen.texts[RoleServer], "ping 3");
    ASSERT_EQ(r.probes.magicLog.size(), 1u);
    EXPECT_EQ(r.probes.magicLog[0].second, kMac + "|255.255.255.255|0");
    // and in the run's own words: the packet went out, the server answered
    ASSERT_EQ(r.seen.packets.size(), 1u);
    EXPECT_EQ(r.seen.packets[0].sent, 1);
    ASSERT_EQ(r.seen.answers.size(), 1u);
    EXPECT_EQ(r.seen.answers[0].rttMs, 3);
    EXPECT_EQ(r.seen.answers[0].mac, "") << "no frame seen";
    EXPECT_TRUE(r.seen.gaveUp.isEmpty());
    EXPECT_FALSE(r.state.slow);
    // three stages of one 300 ms wait; the answer is seen after the server's first wait
    // and the stage ends after the next one
    EXPECT_EQ(r.Elapsed(), 3 * 300 + 2 * 300);
    EXPECT_EQ(r.probes.hostLookups, 0);
}

TEST(CheckCycle, SleepingServerSlowsTheRunAndWakesItInALaterPass) {
    // Started just before the tick counter wraps: the deadlines must not care.
    CycleRig r(INT32_MAX - 2000);
    r.settings.serverAddress = kServer;
    r.settings.macAddress = kMac;
    r.probes.macs[kServer] = kMac;
    const int32_t wakesAt = TickAdd(r.clock.Now(), 9000);
    r.probes.hosts[PackIPv4(kServer)] = {wakesAt, 4};
    r.Run();
    EXPECT_EQ(r.state.stage, StageDone);
    EXPECT_TRUE(r.state.slow);
    EXPECT_EQ(r.seen.leds[RoleServer], LedGreen);
    // slow mode: the long text with "unresolved" and the MAC found by ARP
    EXPECT_EQ(r.seen.texts[RoleServer],
              "unresolved " + kServer + " ping 4\r\n1 - " + kServer + " - " + kMac);
    EXPECT_EQ(r.state.server.mac.typed, kMac);
    // a magic packet in every pass; the first failure was red with an empty text
    EXPECT_GE(r.probes.magicLog.size(), 3u);
    EXPECT_EQ(r.probes.magicLog.size(), size_t(r.ServerPings()));
    EXPECT_EQ(r.seen.packets.size(), r.probes.magicLog.size());
    ASSERT_EQ(r.seen.answers.size(), 1u) << "the failed passes are no answer";
    EXPECT_EQ(r.seen.answers[0].rttMs, 4);
    auto red = std::find(r.seen.ledLog.begin(), r.seen.ledLog.end(), std::make_pair(RoleServer, int(LedRed)));
    EXPECT_NE(red, r.seen.ledLog.end());
    // after the first failure the wake and server stages wait out their 1200 ms (a deadline
    // passes only after it: the last wait of 300 is cut to end 1 ms past it); the skipped
    // stages one wait each
    for (size_t i = 2; i < r.probes.magicLog.size(); ++i) {
        EXPECT_EQ(TickElapsed(r.probes.magicLog[i].first, r.probes.magicLog[i - 1].first), 300 + 300 + 1201 + 1201);
    }
    // done within one pass after the server woke
    EXPECT_LE(TickElapsed(r.clock.Now(), wakesAt), 3002 + 1201);
    EXPECT_TRUE(TickPassed(r.clock.Now(), wakesAt));
}

TEST(CheckCycle, ServerStageFailureEmptiesTheTextAndTurnsRed) {
    CycleRig r;
    r.settings.serverAddress = kServer;
    r.settings.macAddress = kMac;  // no problem for the text to tell
    r.seen.texts[RoleServer] = "old";
    r.window.Push(TickAdd(r.clock.Now(), 4000), EventClose);
    r.Run();
    EXPECT_EQ(r.state.stage, StageQuit);
    EXPECT_EQ(r.seen.leds[RoleServer], LedRed);
    EXPECT_EQ(r.seen.texts[RoleServer], "");
    EXPECT_TRUE(r.state.slow);
    EXPECT_TRUE(r.state.server.shown.isEmpty());
}

struct NoServerCase {
    const char* server;
    int led;
    const char* info;    // InfoServer says why
    const char* report;  // told once (headless: on standard error)
};

class NoUsableServer : public ::testing::TestWithParam<NoServerCase> {};

TEST_P(NoUsableServer, EndsAfterOnePassWithTheLedShowingWhy) {
    CycleRig r;
    r.settings.serverAddress = QString::fromLatin1(GetParam().server);
    r.Run();
    EXPECT_EQ(r.state.stage, StageDone);
    EXPECT_EQ(r.seen.leds[RoleServer], GetParam().led);
    EXPECT_TRUE(r.probes.pingLog.empty());
    EXPECT_TRUE(r.probes.nameLookupLog.empty());
    EXPECT_EQ(r.probes.adapterChecks, 1);
    EXPECT_TRUE(r.probes.magicLog.empty());  // no MAC given
    // the reason first; the missing MAC is told after it
    EXPECT_EQ(r.seen.texts.value(RoleServer).section("\r\n", 0, 0), QString::fromLatin1(GetParam().info));
    EXPECT_EQ(r.problems.count(QString::fromLatin1(GetParam().report)), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoUsableServer,
    ::testing::Values(
        NoServerCase{"", LedWhite, "no server given: nothing to wait for", "no server given: nothing to wait for"},
        NoServerCase{"nas_local", LedYellow, "'nas_local' is not an IPv4 address or host name",
                     "server 'nas_local': not an IPv4 address or host name"},
        NoServerCase{"0.0.0.0", LedYellow, "'0.0.0.0' is not an IPv4 address or host name",
                     "server '0.0.0.0': not an IPv4 address or host name"},
        NoServerCase{"1.2.3.4.", LedYellow, "'1.2.3.4.' is not an IPv4 address or host name",
                     "server '1.2.3.4.': not an IPv4 address or host name"},
        NoServerCase{"nas\x1b[2J", LedYellow, "'nas\\x1b[2J' is not an IPv4 address or host name",
                     "server 'nas\\x1b[2J': not an IPv4 address or host name"}));

TEST(CheckCycle, RequireAllWithARedAdapterKeepsPingingTheServer) {
    CycleRig r;
    r.settings.requireAll = 1;
    r.settings.adapterPattern = "192.168.*.*";
    r.probes.adapterMatches = false;
    r.settings.serverAddress = kServer;
    r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 2};
    r.window.Push(TickAdd(r.clock.Now(), 20000), EventShortcut, ShortcutEscape);
    r.Run();
    EXPECT_EQ(r.state.stage, StageQuit);
    EXPECT_EQ(r.probes.adapterChecks, 1);  // adapter and router stages are not run again
    EXPECT_GT(r.ServerPings(), 10);
    EXPECT_EQ(r.seen.leds[RoleAdapter], LedRed);
}

// requireAll decides from the LED images the cycle remembers: every way a
// router LED turns red (no echo, a name that does not resolve) must hold the
// run at the server stage, and the memory must match what the window shows.
TEST(CheckCycle, RequireAllHoldsTheRunForEveryWayTheRouterTurnsRed) {
    struct Case {
        const char* name;
        QString router;
        bool routerAnswers;
        Stage ends;
        int routerLed;
    };
    const Case cases[] = {
        {"router answers", kRouter, true, StageDone, LedGreen},
        {"router silent", kRouter, false, StageQuit, LedRed},
        {"router name unresolved", QStringLiteral("gateway.lan"), false, StageQuit, LedRed},
        {"router empty", QString(), false, StageDone, LedWhite},
        {"router invalid", QStringLiteral("gate way"), false, StageDone, LedYellow},
    };
    for (const Case& c : cases) {
        CycleRig r;
        r.settings.requireAll = 1;
        r.settings.routerAddress = c.router;
        r.settings.serverAddress = kServer;
        r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 2};
        if (c.routerAnswers) r.probes.hosts[PackIPv4(kRouter)] = {r.clock.Now(), 1};
        r.window.Push(TickAdd(r.clock.Now(), 20000), EventShortcut, ShortcutEscape);
        r.Run();
        EXPECT_EQ(r.state.stage, c.ends) << c.name;
        EXPECT_EQ(r.seen.leds.value(RoleRouter, LedWhite), c.routerLed) << c.name;
        for (Role role : {RoleAdapter, RoleRouter, RoleServer}) {
            EXPECT_EQ(r.seen.LedShows(role, LedRed), r.events.Led(role) == LedRed ? 1 : 0) << c.name << " " << role;
            EXPECT_EQ(r.seen.LedShows(role, LedGreen), r.events.Led(role) == LedGreen ? 1 : 0) << c.name << " " << role;
        }
    }
}

TEST(CheckCycle, EscapeWhileAPingIsPendingQuitsAtOnce) {
    CycleRig r;
    r.settings.serverAddress = kServer;
    r.settings.routerAddress = kRouter;
    // router never answers; Escape arrives 100 ms into the router stage's first wait
    r.window.Push(TickAdd(r.clock.Now(), 300 + 100), EventShortcut, ShortcutEscape);
    r.Run();
    EXPECT_EQ(r.state.stage, StageQuit);
    EXPECT_EQ(r.state.stepState, StepPending);
    EXPECT_FALSE(r.seen.leds.contains(RoleRouter));  // not turned red
    EXPECT_EQ(r.Elapsed(), 400);
}

TEST(CheckCycle, EventWaitIsAQuarterOrAnEighthOfTheRetryTime) {
    for (int history : {0, 1}) {
        CycleRig r;
        r.settings.historyOn = history;
        r.stats.warmAverageMs = 0;  // no prediction: the bar follows the stages
        r.Run();
        ASSERT_FALSE(r.window.waits.empty());
        for (int w : r.window.waits) EXPECT_EQ(w, history ? 150 : 300);
    }
}

TEST(CheckCycle, ProgressByStageNeverGoesBack) {
    CycleRig r;
    r.settings.serverAddress = kServer;
    r.settings.routerAddress = kRouter;
    r.probes.hosts[PackIPv4(kRouter)] = {r.clock.Now(), 1};
    r.probes.hosts[PackIPv4(kServer)] = {TickAdd(r.clock.Now(), 12000), 1};
    r.Run();
    ASSERT_EQ(r.state.stage, StageDone);
    EXPECT_TRUE(std::is_sorted(r.seen.progressLog.begin(), r.seen.progressLog.end()));
    EXPECT_EQ(r.seen.progressLog.front(), 200);
    EXPECT_EQ(r.seen.progressLog.back(), 800);
    // a failed server stage sends the cycle back, where the bar stays at 800
    EXPECT_GT(std::count(r.seen.progressLog.begin(), r.seen.progressLog.end(), 800), 4);
}

TEST(CheckCycle, PredictionReplacesTheStageProgressWithHistoryOn) {
    CycleRig r;
    r.settings.historyOn = 1;
    r.predicted.bar = 123;
    r.Run();
    ASSERT_FALSE(r.seen.progressLog.empty());
    for (int p : r.seen.progressLog) EXPECT_EQ(p, 123);
}

// The prediction reports its steps; the cycle shows each on the history LED.
TEST(CheckCycle, HistoryLedShowsThePredictionStep) {
    const std::pair<PredictionState, int> cases[] = {
        {PredictionWarm, LedGreen}, {PredictionCold, LedYellow},
        {PredictionLate, LedRed},   {PredictionFailed, LedCyan},
    };
    for (const auto& [state, led] : cases) {
        CycleRig r;
        r.settings.historyOn = 1;
        r.predicted.steppedTo = state;
        r.Run();
        EXPECT_EQ(r.seen.leds.value(RoleHistory, -1), led) << state;
    }
    CycleRig still;
    still.settings.historyOn = 1;
    still.Run();
    EXPECT_FALSE(still.seen.leds.contains(RoleHistory));
}

// The adapter probe reports what it found; the cycle decides LED and step, and
// writes the adapter text only when it changed.
TEST(CheckCycle, AdapterAnswerDecidesTheLedAndStep) {
    struct Case {
        AdapterAnswer answer;
        int led;
    };
    const Case cases[] = {
        {AdapterAnswerMatched, LedGreen},
        {AdapterAnswerNoMatch, LedRed},
        {AdapterAnswerNoPattern, LedWhite},
        {AdapterAnswerBadPattern, LedYellow},
    };
    for (const Case& c : cases) {
        CycleRig r;
        r.settings.serverAddress = kServer;
        r.settings.adapterPattern = QStringLiteral("192.168.*.*");
        r.probes.adapterAnswer = c.answer;
        r.probes.adapterInfo = QStringLiteral("mediabox 192.168.0.5 1 adapter(s)");
        r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now() + 5000, 3};
        r.Run();
        EXPECT_EQ(r.seen.leds.value(RoleAdapter, -1), c.led) << c.answer;
        EXPECT_GT(r.probes.adapterChecks, 1) << c.answer;
        int writes = 0;
        for (const auto& [role, text] : r.seen.textLog) writes += role == RoleAdapter;
        EXPECT_EQ(writes, 1) << c.answer;
        // a pattern that is not valid says so, once, above the address list
        const bool bad = c.answer == AdapterAnswerBadPattern;
        const QString reason = QStringLiteral("adapter pattern '192.168.*.*' is not valid");
        EXPECT_EQ(r.seen.texts.value(RoleAdapter),
                  bad ? reason + "\r\n" + r.probes.adapterInfo : r.probes.adapterInfo);
        EXPECT_EQ(r.problems.filter("adapter"), bad ? QStringList(reason) : QStringList()) << c.answer;
    }
}

TEST(CheckCycle, FastRouterTextIsShortAndSlowOneIsLong) {
    CycleRig r;
    r.settings.routerAddress = kRouter;
    r.settings.serverAddress = kServer;
    r.probes.names[kRouter] = "gateway";
    r.probes.macs[kRouter] = "02:00:00:00:00:0A";
    r.probes.hosts[PackIPv4(kRouter)] = {r.clock.Now(), 2};
    r.probes.hosts[PackIPv4(kServer)] = {TickAdd(r.clock.Now(), 5000), 2};
    r.Run();
    ASSERT_EQ(r.state.stage, StageDone);
    std::vector<QString> routerTexts;
    for (auto& [g, t] : r.seen.textLog) {
        if (g == RoleRouter) routerTexts.push_back(t);
    }
    ASSERT_GE(routerTexts.size(), 2u);
    EXPECT_EQ(routerTexts.front(), "ping 2");
    EXPECT_EQ(routerTexts.back(), "gateway " + kRouter + " ping 2\r\n1 - " + kRouter + " - 02:00:00:00:00:0A");
    // the long text is looked up once per address, not on every passing ping
    EXPECT_EQ(r.probes.hostLookups, 2);  // router once, server once
}

TEST(CheckCycle, ConfigurationModeNeverEndsByItself) {
    CycleRig r;
    r.settings.configMode = 1;
    r.settings.slowMode = 1;
    r.settings.serverAddress = kServer;
    r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 2};
    r.window.Push(TickAdd(r.clock.Now(), 60000), EventGadget, FieldServer);
    r.window.Push(TickAdd(r.clock.Now(), 60000 + 5), EventClose);
    r.Run();
    EXPECT_EQ(r.state.stage, StageQuit);
    // 4800 ms a pass, every stage composes first
    EXPECT_GE(r.probes.adapterChecks, 12);
    EXPECT_GE(r.composes, 4 * 12);
    EXPECT_EQ(r.gadgets, std::vector<int>{FieldServer});
    EXPECT_TRUE(r.seen.progressLog.empty());
}

// The settings change during a run only in the gadget handler (a field
// read): the server stages after it ping and name the edited address.
TEST(CheckCycle, ConfigurationModeFollowsTheEditedServerField) {
    CycleRig r;
    r.settings.configMode = r.settings.slowMode = 1;
    r.settings.serverAddress = kServer;  // asleep
    const QString edited = QStringLiteral("198.51.100.7");
    r.probes.hosts[PackIPv4(edited)] = {r.clock.Now(), 2};
    r.window.Push(TickAdd(r.clock.Now(), 6000), EventGadget, FieldServer);
    r.window.Push(TickAdd(r.clock.Now(), 20000), EventClose);
    r.onGadget = [&](int) { r.settings.serverAddress = edited; };
    r.Run();
    const auto pings = r.Pings();
    const auto first = std::find(pings.begin(), pings.end(), PackIPv4(edited));
    ASSERT_NE(first, pings.end());
    EXPECT_EQ(std::count(first, pings.end(), PackIPv4(kServer)), 0) << "the old address is not pinged again";
    EXPECT_EQ(r.seen.leds[RoleServer], LedGreen);
    EXPECT_EQ(r.seen.words[RoleServer].name, "Server " + edited);
    EXPECT_EQ(r.state.server.resolved.typed, edited);
}

TEST(CheckCycle, StartedPingWhileTheWorkerStillRunsFailsThatPass) {
    CycleRig r;
    r.settings.routerAddress = kRouter;
    r.settings.serverAddress = kServer;
    r.settings.retryMs = 300;      // stage shorter than a worker's life
    r.probes.workerExtraBusyMs = 2000;
    r.probes.hosts[PackIPv4(kRouter)] = {r.clock.Now(), 1};
    r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 1};
    r.window.Push(TickAdd(r.clock.Now(), 30000), EventClose);
    r.Run();
    // the server stage right after the router finds the worker busy and fails without an echo
    ASSERT_GE(r.probes.pingLog.size(), 2u);
    EXPECT_EQ(r.probes.pingLog[0], PackIPv4(kRouter));
    EXPECT_TRUE(r.state.slow);
}

TEST(CheckCycle, MissingIcmpAndUnsentPacketAreToldOnce) {
    CycleRig r;
    r.settings.serverAddress = kServer;
    r.settings.macAddress = kMac;
    r.probes.icmpBroken = true;
    r.probes.magicError = ENETUNREACH;
    r.window.Push(TickAdd(r.clock.Now(), 20000), EventClose);
    r.Run();
    EXPECT_EQ(r.seen.leds[RoleServer], LedRed);
    EXPECT_TRUE(r.seen.texts[RoleServer].contains("ping_group_range"));
    EXPECT_TRUE(r.seen.texts[RoleServer].contains("cap_net_raw"));
    EXPECT_TRUE(r.seen.texts[RoleServer].contains("network unreachable"));
    EXPECT_EQ(r.problems.size(), 2);
    EXPECT_GE(r.probes.magicLog.size(), 3u);
}

// A server address that cannot be another host keeps the LED rules (this
// machine answers, a broadcast does not) but says why, in the server text and
// once to the problem report.
TEST(CheckCycle, ServerThatCannotBeAnotherHostIsToldWhy) {
    struct Case {
        const char* address;
        TargetRole role;
        bool answers;
        int led;
        const char* text;  // the server text at the end
    };
    const Case cases[] = {
        {"127.0.0.1", TargetThisMachine, true, LedGreen, "ping 1\r\n127.0.0.1 is this machine"},
        {"198.51.100.1", TargetThisMachine, true, LedGreen,
         "ping 1\r\n198.51.100.1 is this machine"},
        {"198.51.100.255", TargetBroadcast, false, LedRed, "198.51.100.255 is a broadcast address"},
        {"255.255.255.255", TargetBroadcast, false, LedRed,
         "255.255.255.255 is a broadcast address"},
        {"198.51.100.2", TargetElsewhere, true, LedGreen, "ping 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        CycleRig r;
        const QString address = QString::fromLatin1(c.address);
        r.settings.serverAddress = address;
        r.settings.macAddress = kMac;
        r.probes.targetRoles[address] = c.role;
        if (c.answers) r.probes.hosts[PackIPv4(address)] = {r.clock.Now(), 1};
        r.window.Push(TickAdd(r.clock.Now(), 15000), EventClose);
        r.Run();
        EXPECT_EQ(r.state.stage, c.answers ? StageDone : StageQuit);
        EXPECT_EQ(r.seen.leds[RoleServer], c.led);
        EXPECT_EQ(r.seen.texts[RoleServer], QString::fromLatin1(c.text));
        const auto pings =
            std::count(r.probes.pingLog.begin(), r.probes.pingLog.end(), PackIPv4(address));
        EXPECT_GE(pings, c.answers ? 1 : 3);
        if (c.role == TargetElsewhere) {
            EXPECT_TRUE(r.problems.isEmpty());
        } else {
            EXPECT_EQ(r.problems, QStringList{TargetProblemText(address, c.role)});
        }
    }
    // Once in slow mode the long text keeps its first line and tells why below it.
    CycleRig slow;
    slow.settings.slowMode = 1;
    slow.settings.serverAddress = QStringLiteral("127.0.0.1");
    slow.probes.targetRoles[slow.settings.serverAddress] = TargetThisMachine;
    slow.probes.names[slow.settings.serverAddress] = QStringLiteral("localhost");
    slow.probes.hosts[PackIPv4(slow.settings.serverAddress)] = {slow.clock.Now(), 2};
    slow.Run();
    EXPECT_EQ(slow.seen.texts[RoleServer],
              "localhost 127.0.0.1 ping 2\r\n127.0.0.1 is this machine");
}

// The wake step sends only for six hex pairs (typed in the window they may
// still carry other separators); anything else sends nothing and says why,
// in the server text while the server is red and once to the problem report.
TEST(CheckCycle, WakeSendsOnlyForAMacAddressAndTellsWhyNot) {
    struct Case {
        const char* mac;
        const char* sent;    // the text handed to the sender, or nullptr: nothing sent
        const char* reason;  // "" when there is nothing to tell
    };
    const Case cases[] = {
        {"D0:50:99:48:E1:9D", "D0:50:99:48:E1:9D", ""},
        {"d0-50-99-48-e1-9d", "D0:50:99:48:E1:9D", ""},
        {"020000000002", "02:00:00:00:00:02", ""},
        {"0G:00:00:00:00:02", nullptr,
         "mac '0G:00:00:00:00:02' is not a MAC address: six pairs of hex digits"},
        {"02:00:00:00:00:02:03", nullptr,
         "mac '02:00:00:00:00:02:03' is not a MAC address: six pairs of hex digits"},
        {"02:00:00:00:00", nullptr,
         "mac '02:00:00:00:00' is not a MAC address: six pairs of hex digits"},
        {"", nullptr, "no MAC address: no magic packet is sent"},
        // six hex pairs that no device has
        {"ff:ff:ff:ff:ff:ff", nullptr, "mac 'FF:FF:FF:FF:FF:FF' is no device's MAC address: no magic packet is sent"},
        {"00-00-00-00-00-00", nullptr, "mac '00:00:00:00:00:00' is no device's MAC address: no magic packet is sent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mac);
        CycleRig r;
        r.settings.serverAddress = kServer;  // sleeps: the run goes on until closed
        r.settings.macAddress = QString::fromLatin1(c.mac);
        r.window.Push(TickAdd(r.clock.Now(), 36000), EventClose);
        r.Run();
        EXPECT_EQ(r.seen.leds[RoleServer], LedRed);
        // A packet went out every slow pass: the server still silent 30 s
        // after the first, its text gives the hint; without a packet, the
        // reason why none was sent.
        EXPECT_EQ(r.seen.texts[RoleServer],
                  c.sent != nullptr
                      ? QStringLiteral("hint: run `zorbelfink listen` on the server to see whether the packet arrives")
                      : QString::fromLatin1(c.reason));
        if (c.sent == nullptr) {
            EXPECT_TRUE(r.probes.magicLog.empty());
            EXPECT_EQ(r.problems, QStringList{QString::fromLatin1(c.reason)});
        } else {
            ASSERT_GE(r.probes.magicLog.size(), 2u);
            for (const auto& [at, text] : r.probes.magicLog)
                EXPECT_EQ(text, QString::fromLatin1(c.sent) + "|255.255.255.255|0");
            EXPECT_TRUE(r.problems.isEmpty());
        }
        EXPECT_GE(r.ServerPings(), 3);
    }
}

}  // namespace
