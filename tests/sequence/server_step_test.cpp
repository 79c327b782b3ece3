// The server step's checks beyond the echo, run by the whole cycle on the
// fake clock: the MAC that answered, the service port, and the wake options.
#include <gtest/gtest.h>

#include <algorithm>

#include "sequence/check_cycle.h"
#include "sequence/cycle_words.h"
#include "tests/sequence/cycle_rig.h"

namespace {

const QString kWoken = QStringLiteral("02:5A:46:4B:00:02");
const QString kOther = QStringLiteral("02:5A:46:4B:00:07");
// Spells out the server's address and both MACs, so a change to one of those constants needs the
// same change here. The tests compare and count this sentence as a whole.
const QString kOtherHostWords = QStringLiteral(
    "198.51.100.2 answers from 02:5A:46:4B:00:07, not the woken 02:5A:46:4B:00:02: another host has this address?");

// The cycle rig with a server and its MAC; a run is closed after `quitAfterMs`.
struct Rig : CycleRig {
    Rig() {
        settings.serverAddress = kServer;
        settings.macAddress = kWoken;
    }
    void Run(int32_t quitAfterMs = 60000) {
        window.Push(TickAdd(clock.Now(), quitAfterMs), EventClose);
        CycleRig::Run();
    }
    std::vector<int> ServerLeds() {
        std::vector<int> leds;
        for (auto [role, image] : seen.ledLog)
            if (role == RoleServer) leds.push_back(image);
        return leds;
    }
    bool ShowedServerText(const QString& text) {
        return std::find(seen.textLog.begin(), seen.textLog.end(), std::make_pair(RoleServer, text)) !=
               seen.textLog.end();
    }
};

TEST(ServerStepMac, AnotherHostIsToldOnceAndTheRunStillEndsByDefault) {
    Rig r;
    r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 3};
    r.probes.neighbours[kServer] = kOther;
    r.Run();
    EXPECT_EQ(r.state.stage, StageDone);
    EXPECT_EQ(r.seen.leds[RoleServer], LedGreen);
    EXPECT_EQ(r.seen.texts[RoleServer], kOtherHostWords);
    EXPECT_EQ(r.problems.count(kOtherHostWords), 1);
}

TEST(ServerStepMac, WithVerifyAnotherHostFailsTheStepAndTheCycleGoesOnWaking) {
    Rig r;
    r.settings.verifyMac = 1;
    r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 3};
    r.probes.neighbours[kServer] = kOther;
    r.Run(20000);
    EXPECT_EQ(r.state.stage, StageQuit);
    EXPECT_EQ(r.seen.leds[RoleServer], LedRed);
    const std::vector<int> leds = r.ServerLeds();
    EXPECT_EQ(std::count(leds.begin(), leds.end(), int(LedGreen)), 0);
    EXPECT_EQ(r.seen.texts[RoleServer], kOtherHostWords);
    EXPECT_EQ(r.problems.count(kOtherHostWords), 1);
    EXPECT_GE(r.probes.magicLog.size(), 4u);
    EXPECT_TRUE(r.state.slow);
}

TEST(ServerStepMac, TheRightHostTakingItsAddressBackEndsAVerifiedRun) {
    Rig r;
    r.settings.verifyMac = 1;
    r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 3};
    r.probes.neighbours[kServer] = kOther;
    r.probes.onMagic = [&r] {
        if (r.probes.magicLog.size() == 3) r.probes.neighbours[kServer] = kWoken;
    };
    r.Run();
    EXPECT_EQ(r.state.stage, StageDone);
    EXPECT_EQ(r.seen.leds[RoleServer], LedGreen);
    // slow by then: the long text, written again after the warning
    EXPECT_EQ(r.seen.texts[RoleServer], "unresolved " + kServer + " ping 3\r\n1 - " + kServer + " - ");
}

TEST(ServerStepMac, TheWokenMacOrNoneToCompareChangesNothing) {
    struct Case {
        const char* name;
        QString neighbour;
        QString mac;
    };
    const Case cases[] = {
        {"same MAC", kWoken, kWoken},
        {"same MAC, other writing", QStringLiteral("02:5a:46:4b:00:02"), QStringLiteral("02-5a-46-4b-00-02")},
        {"no neighbour entry", QString(), kWoken},
        {"no MAC given", kOther, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.settings.verifyMac = 1;
        r.settings.macAddress = c.mac;
        r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 3};
        r.probes.neighbours[kServer] = c.neighbour;
        r.Run();
        EXPECT_EQ(r.state.stage, StageDone);
        EXPECT_EQ(r.seen.texts[RoleServer], "ping 3");
        EXPECT_TRUE(r.problems.filter("answers from").isEmpty()) << qPrintable(r.problems.join('\n'));
        EXPECT_EQ(r.Elapsed(), 3 * 300 + 2 * 300);  // as fast as without the check
    }
}

// Where the link was watched, the answer's own frame decides: a forger that
// filled the neighbour table with the woken MAC does not pass, and the woken
// host passes whatever the table holds; without a frame the table decides.
TEST(ServerStepMac, WithVerifyTheAnswersOwnFrameOutweighsTheNeighbourTable) {
    struct Case {
        const char* name;
        QString neighbour;
        QString frame;
        bool passes;
    };
    const Case cases[] = {
        {"forged answer, table says woken", kWoken, kOther, false},
        {"woken host, table says another", kOther, kWoken, true},
        {"no frame seen", kOther, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.settings.verifyMac = 1;
        r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 3};
        r.probes.neighbours[kServer] = c.neighbour;
        if (!c.frame.isEmpty()) r.probes.frameMacs[PackIPv4(kServer)] = c.frame;
        r.Run(20000);
        EXPECT_EQ(r.state.stage, c.passes ? StageDone : StageQuit);
        EXPECT_EQ(r.seen.leds[RoleServer], c.passes ? LedGreen : LedRed);
        EXPECT_EQ(r.problems.count(kOtherHostWords), c.passes ? 0 : 1) << qPrintable(r.problems.join('\n'));
        // Only an answer that counts is told as the server's, with the frame's MAC.
        ASSERT_EQ(r.seen.answers.size(), c.passes ? 1u : 0u);
        if (c.passes) {
            EXPECT_EQ(r.seen.answers[0].rttMs, 3);
            EXPECT_EQ(r.seen.answers[0].mac, kWoken);
        }
    }
}

TEST(ServerStepMac, BehindARouterTheMacIsNotCheckedAndThatIsToldOnce) {
    Rig r;
    r.settings.verifyMac = 1;
    RouteDescription routed;
    routed.found = 1;
    routed.interfaceName = "eth0";
    routed.sourceAddress = "198.51.100.1";
    routed.gatewayAddress = "198.51.100.254";
    r.probes.routes[kServer] = routed;
    r.probes.neighbours[kServer] = kOther;  // the router's MAC would be found there
    r.probes.hosts[PackIPv4(kServer)] = {TickAdd(r.clock.Now(), 5000), 3};
    r.Run();
    EXPECT_EQ(r.state.stage, StageDone);
    EXPECT_EQ(r.problems,
              QStringList{"198.51.100.2 is behind the router 198.51.100.254: the MAC that answers cannot be checked there"});
    EXPECT_EQ(r.seen.texts[RoleServer], "unresolved " + kServer + " ping 3\r\nMAC not checked: behind the router 198.51.100.254");
}

TEST(ServerStepService, LateServiceIsYellowWithItsWordsUntilThePortAccepts) {
    Rig r;
    r.settings.servicePort = 445;
    r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 1};
    const int32_t opensAt = TickAdd(r.clock.Now(), 6000);
    r.probes.services[kServer] = {opensAt, false};
    r.Run();
    EXPECT_EQ(r.state.stage, StageDone);
    EXPECT_EQ(r.seen.leds[RoleServer], LedGreen);
    EXPECT_EQ(r.seen.texts[RoleServer], "ping 1 ms, port 445 open");
    EXPECT_TRUE(r.ShowedServerText("ping 1 ms, port 445 refused"));
    EXPECT_EQ(r.problems, QStringList{"198.51.100.2: port 445 refused"});
    const std::vector<int> leds = r.ServerLeds();
    EXPECT_EQ(std::count(leds.begin(), leds.end(), int(LedRed)), 0) << "a host that answers is never red";
    EXPECT_EQ(leds.front(), LedYellow);
    EXPECT_EQ(leds.back(), LedGreen);
    // A refusal is asked again every event wait, so the open port is seen
    // within a wait, or after the stages of one slow pass at most.
    EXPECT_TRUE(TickPassed(r.clock.Now(), opensAt));
    EXPECT_LE(TickElapsed(r.clock.Now(), opensAt), 3 * 1200 + 300);
    for (const auto& [at, what] : r.probes.serviceTries) EXPECT_EQ(what, kServer + ":445");
}

TEST(ServerStepService, HostThatDropsPingsButAcceptsIsAwake) {
    Rig r;
    r.settings.servicePort = 22;
    r.probes.hosts[PackIPv4(kServer)] = {0, 3, false};  // never answers an echo
    r.probes.services[kServer] = {r.clock.Now(), false};
    r.Run();
    EXPECT_EQ(r.state.stage, StageDone);
    EXPECT_EQ(r.seen.leds[RoleServer], LedGreen);
    EXPECT_EQ(r.seen.texts[RoleServer], "no ping answer, port 22 open");
    // The echo is waited for (its 400 ms time-out), so its result can be shown.
    EXPECT_EQ(r.Elapsed(), 3 * 300 + 3 * 300);
}

TEST(ServerStepService, SilentPortStaysYellowAndItsTryEndsWithTheStep) {
    Rig r;
    r.settings.servicePort = 445;
    r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 2};
    r.probes.services[kServer] = {TickAdd(r.clock.Now(), 1000000), true};
    r.Run(10000);
    EXPECT_EQ(r.state.stage, StageQuit);
    EXPECT_EQ(r.seen.leds[RoleServer], LedYellow);
    EXPECT_TRUE(r.ShowedServerText("ping 2 ms, waiting for port 445"));
    EXPECT_TRUE(r.ShowedServerText("ping 2 ms, no answer on port 445"));
    const std::vector<int> leds = r.ServerLeds();
    EXPECT_EQ(std::count(leds.begin(), leds.end(), int(LedRed)), 0);
    EXPECT_FALSE(r.probes.TryOpen()) << "a try outlived its step";
    EXPECT_GE(r.probes.serviceTries.size(), 2u);
    EXPECT_TRUE(r.problems.isEmpty()) << qPrintable(r.problems.join('\n'));
}

// The long text's look-ups return after the port's word is shown; the word stays.
TEST(ServerStepService, ALongTextThatArrivesLateLeavesThePortsWord) {
    Rig r;
    r.settings.slowMode = 1;
    r.settings.servicePort = 445;
    r.probes.lookupMs = 500;
    r.probes.macs[kServer] = kWoken;
    r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 2};
    r.probes.services[kServer] = {TickAdd(r.clock.Now(), 1000000), false};
    r.Run(6000);
    EXPECT_EQ(r.seen.texts[RoleServer], "ping 2 ms, port 445 refused");
    EXPECT_EQ(r.seen.leds[RoleServer], LedYellow);
    EXPECT_EQ(r.state.server.mac.typed, kWoken) << "the look-ups still ran for the < button";
}

TEST(ServerStepService, NothingAnsweringIsTheUsualRedAndEmptyText) {
    Rig r;
    r.settings.servicePort = 445;
    r.seen.texts[RoleServer] = "old";
    r.Run(4000);
    EXPECT_EQ(r.seen.leds[RoleServer], LedRed);
    EXPECT_EQ(r.seen.texts[RoleServer], "");
}

TEST(ServerStepGiveUp, AHostThatAnsweredButDidNotCountGivesItsReason) {
    struct Case {
        const char* name;
        int service;
        QString neighbour;
        int led;
        QString told;
        QString info;
    };
    const Case cases[] = {
        {"port refused", 445, QString(), LedYellow, "server 198.51.100.2: port 445 refused, giving up after 5 s",
         "port 445 refused; gave up after 5 s"},
        {"another host", 0, kOther, LedRed,
         "server 198.51.100.2: another host answers at this address (02:5A:46:4B:00:07), giving up after 5 s",
         "another host answers at this address (02:5A:46:4B:00:07); gave up after 5 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.settings.timeoutMs = 5000;
        r.settings.verifyMac = 1;
        r.settings.servicePort = c.service;
        r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 2};
        r.probes.services[kServer] = {TickAdd(r.clock.Now(), 1000000), false};
        r.probes.neighbours[kServer] = c.neighbour;
        r.Run();
        EXPECT_EQ(r.state.stage, StageTimedOut);
        EXPECT_EQ(r.seen.leds[RoleServer], c.led);
        EXPECT_EQ(r.problems.count(c.told), 1) << qPrintable(r.problems.join('\n'));
        EXPECT_EQ(r.seen.texts[RoleServer], c.info);
        EXPECT_LE(r.Elapsed(), 5000 + 300);
    }
}

// Quick mode's watch answers during any stage; the checks still decide.
TEST(ServerStepQuick, TheWatchsAnswerStillWaitsForThePortAndTheWokenMac) {
    struct Case {
        const char* name;
        int service;
        bool otherHost;
        Stage end;
        int led;
    };
    const Case cases[] = {
        {"late port", 445, false, StageDone, LedGreen},
        {"another host", 0, true, StageQuit, LedRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.settings.quickMode = 1;
        r.settings.verifyMac = 1;
        r.settings.servicePort = c.service;
        r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 2};
        const int32_t opensAt = TickAdd(r.clock.Now(), 5000);
        r.probes.services[kServer] = {opensAt, false};
        if (c.otherHost) r.probes.neighbours[kServer] = kOther;
        r.Run(15000);
        EXPECT_EQ(r.state.stage, c.end);
        EXPECT_EQ(r.seen.leds[RoleServer], c.led);
        if (c.service) {
            EXPECT_TRUE(TickPassed(r.clock.Now(), opensAt)) << "done before the port accepted";
            const std::vector<int> leds = r.ServerLeds();
            EXPECT_EQ(std::count(leds.begin(), leds.end(), int(LedRed)), 0);
        } else {
            const std::vector<int> leds = r.ServerLeds();
            EXPECT_EQ(std::count(leds.begin(), leds.end(), int(LedGreen)), 0);
            EXPECT_EQ(r.problems.count(kOtherHostWords), 1);
        }
    }
}

TEST(ServerStepWake, PortAndPasswordGoIntoThePacketAndABadPasswordSendsNothing) {
    struct Case {
        int32_t wakePort;
        const char* password;
        int requests;
        int port;
        int portGiven;
        QByteArray bytes;
    };
    const Case cases[] = {
        {-1, "", 1, 0, 0, QByteArray()},
        {7, "A1:B2:C3:D4:E5:F6", 1, 7, 1, QByteArray("\xA1\xB2\xC3\xD4\xE5\xF6", 6)},
        {0, "01-02-03-04", 1, 0, 1, QByteArray("\x01\x02\x03\x04", 4)},
        {9, "01:02:03:04:05", 0, 0, 0, QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        Rig r;
        r.settings.wakePort = c.wakePort;
        r.settings.wakePassword = QString::fromLatin1(c.password);
        r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 3};
        r.Run();
        ASSERT_EQ(static_cast<int>(r.probes.wakeRequests.size()), c.requests);
        if (c.requests == 0) {
            const QString told = "magic packet not sent: the password must be 4 or 6 bytes written like a MAC";
            EXPECT_EQ(r.problems, QStringList{told});
            EXPECT_TRUE(r.seen.texts[RoleServer].contains(told) || r.ShowedServerText(told));
            for (const QString& p : r.problems) EXPECT_FALSE(p.contains(QLatin1String(c.password)));
            continue;
        }
        const WakeRequest& w = r.probes.wakeRequests[0];
        EXPECT_EQ(w.mac.Text(), kWoken);
        EXPECT_EQ(w.port, c.port);
        EXPECT_EQ(w.portGiven, c.portGiven);
        EXPECT_EQ(w.password, c.bytes);
    }
}

TEST(ServerStepWake, PortFallbackIsToldOnce) {
    Rig r;
    r.settings.wakePort = 0;
    r.probes.wakeFallbackPort = 9;
    r.probes.hosts[PackIPv4(kServer)] = {TickAdd(r.clock.Now(), 8000), 3};
    r.Run();
    EXPECT_GE(r.probes.wakeRequests.size(), 2u);
    EXPECT_EQ(r.problems, QStringList{"magic packet sent to port 9: port 0 needs CAP_NET_RAW"});
}

TEST(ServerStepRoute, ConfigurationModeShowsTheWayUnderTheAdapterListAsTheServerChanges) {
    Rig r;
    r.settings.configMode = r.settings.slowMode = 1;
    r.probes.routes["198.51.100.200"] = RouteDescription();  // no route there
    // The user types another server address during the first pass.
    r.window.Push(TickAdd(r.clock.Now(), 2000), EventGadget, FieldServer);
    // Assigning onWait replaces any earlier hook, so probes.Update is called here along with the
    // change of address. From 2 s on the same address is written again at each wait, which changes
    // nothing more.
    r.window.onWait = [&r] {
        r.probes.Update();
        if (r.clock.Now() >= TickAdd(r.state.startTick, 2000)) r.settings.serverAddress = "198.51.100.200";
    };
    r.Run(9000);
    std::vector<QString> routeTexts;
    for (const auto& [gadget, text] : r.window.textLog)
        if (gadget == InfoRoute) routeTexts.push_back(text);
    const std::vector<QString> expected = {"to 198.51.100.2 via eth0, from 198.51.100.1",
                                           "no route to 198.51.100.200"};
    EXPECT_EQ(routeTexts, expected) << "written once per change";
}

TEST(ServerStepRoute, RunModeLooksUpNoRouteForTheWindow) {
    Rig r;
    // With a MAC, the check of who answered also depends on the route, as the test with the server
    // behind a router shows. Without one, a count of 0 speaks for the window's route line alone.
    r.settings.macAddress.clear();
    r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 3};
    r.Run();
    EXPECT_EQ(r.probes.routeLookups, 0);
    EXPECT_FALSE(r.window.texts.contains(InfoRoute));
}

}  // namespace

// The default run: a sign of life from the waking host brings the next echo
// forward once the step's latest echo has ended unanswered, at most one every
// 250 ms from the latest (its own or one brought forward), and none that
// could still be out at the stage's deadline. The reply to an echo is its
// answer, read at the end of the turn in which it came, and never a sign.
// Without the link watch (no capability) a sign is never seen.
TEST(ServerStepLife, SignsOfLifeBringEchoesForwardAtMostOneEvery250Ms) {
    constexpr int32_t kNever = 100000;
    struct Case {
        const char* name;
        bool watched;
        std::vector<int32_t> signs;  // ms after the step's echo
        int32_t awake;               // from when the host answers, ms after the step's echo
        std::vector<int32_t> echoes;  // the step's echoes, ms after its own
        int32_t green;                // when the answer is taken; 0: not in the step
    };
    // Echoes time out after 200 ms (a worker ends 1 ms after it); the stage's
    // turns end at 300, 600, 900 and 1200, its deadline.
    const Case cases[] = {
        {"no sign", true, {}, 600, {0}, 0},
        {"no link watch", false, {300}, 300, {0}, 0},
        {"a sign after the echo ended", true, {300}, 300, {0, 300}, 600},
        {"a sign while the echo is out waits for its end and the gap", true, {100}, kNever, {0, 250}, 0},
        {"a burst: each echo the gap after the last", true, {300, 310, 320, 700}, kNever, {0, 300, 550, 800}, 0},
        {"the echo's own reply is its answer, not a sign", true, {3}, 0, {0}, 300},
        {"an echo that just ends by the deadline", true, {1000}, kNever, {0, 1000}, 0},
        {"none that could outlast the deadline", true, {1001}, kNever, {0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.settings.pingTimeoutMs = 200;
        r.probes.timeoutMs = 200;
        r.probes.linkWatched = c.watched;
        // The step's echo goes out after the first pass's three skipped or passed stages.
        const int32_t echoAt = TickAdd(r.clock.Now(), 900);
        r.probes.hosts[PackIPv4(kServer)] = {TickAdd(echoAt, c.awake), 3};
        for (int32_t after : c.signs) r.probes.lifeSigns.push_back(TickAdd(echoAt, after));
        r.Run(20000);
        ASSERT_FALSE(r.probes.pingTicks.empty());
        ASSERT_EQ(r.probes.pingTicks.front(), echoAt) << "the first echo left at another moment";
        std::vector<int32_t> inStep;
        for (int32_t t : r.probes.pingTicks)
            if (TickElapsed(t, echoAt) <= r.settings.retryMs) inStep.push_back(TickElapsed(t, echoAt));
        EXPECT_EQ(inStep, c.echoes);
        int32_t green = 0;
        for (size_t i = 0; i < r.seen.ledLog.size(); ++i)
            if (r.seen.ledLog[i] == std::make_pair(RoleServer, int(LedGreen)) && green == 0)
                green = TickElapsed(r.seen.ledTicks[i], echoAt);
        if (c.green > 0) {
            EXPECT_EQ(green, c.green);
            EXPECT_EQ(r.state.stage, StageDone);
        } else {
            EXPECT_TRUE(green == 0 || green > r.settings.retryMs) << "answered at " << green;
        }
        EXPECT_EQ(r.probes.lifeRequests.size(), c.watched ? 1u : 0u);
        if (c.watched) {
            EXPECT_EQ(r.probes.lifeRequests.front()->stop.load(), 1) << "the watch outlived the run";
        }
    }
}
