// What a script relies on: the run's time-out, the halt on errors no retry can
// cure (with `status`), host names, /etc/ethers and the word for bad input.
// All on the fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "tests/support/qstring_print.h"

#include "probes/ping_worker.h"
#include "sequence/cycle_words.h"
#include "tests/sequence/cycle_rig.h"

namespace {

// The shared rig with a server and its MAC; the clock starts well past zero.
struct Rig : CycleRig {
    Rig() : CycleRig(5000) {
        settings.serverAddress = kServer;
        settings.macAddress = kMac;
    }
};

// --- the run's time-out

TEST(RunTimeout, ASilentServerIsGivenUpOnTimeWithOneWord) {
    for (int history : {0, 1}) {
        SCOPED_TRACE(history);
        Rig r;
        r.settings.historyOn = history;
        r.stats.warmAverageMs = 0;  // no prediction
        r.settings.timeoutMs = 30000;
        r.Run();
        EXPECT_EQ(r.state.stage, StageTimedOut);
        // the wait that would pass the time-out is cut short: the run ends 1 ms after it
        EXPECT_EQ(r.Elapsed(), 30001);
        EXPECT_EQ(r.seen.leds[RoleServer], LedRed);
        // on the link, with a carrier: only the server itself can tell whether the packet came
        const QString hint = "hint: run `zorbelfink listen` on the server to see whether the packet arrives";
        EXPECT_EQ(r.seen.texts[RoleServer], "no answer after 30 s; " + hint);
        EXPECT_EQ(r.problems, QStringList({"server 198.51.100.2: no answer after 30 s, giving up",
                                           "server 198.51.100.2: " + hint}));
        EXPECT_EQ(r.seen.gaveUp, QStringList{hint});
        EXPECT_TRUE(r.seen.answers.empty());
        // the passes went on in slow mode until then
        EXPECT_TRUE(r.state.slow);
        EXPECT_GE(r.probes.magicLog.size(), 5u);
    }
}

TEST(RunTimeout, AServerBehindTheRouterGetsTheBroadcastHintUnlessBroadcastIsGiven) {
    for (const char* broadcast : {"", "198.51.100.255"}) {
        SCOPED_TRACE(broadcast);
        Rig r;
        r.settings.timeoutMs = 5000;
        r.settings.broadcastAddress = QString::fromLatin1(broadcast);
        RouteDescription routed;
        routed.found = 1;
        routed.interfaceName = QStringLiteral("eth0");
        routed.gatewayAddress = QStringLiteral("192.0.2.1");
        r.probes.routes.insert(QStringLiteral("198.51.100.2"), routed);
        r.Run();
        EXPECT_EQ(r.state.stage, StageTimedOut);
        const QString told = *broadcast ? "server 198.51.100.2: hint: run `zorbelfink listen` on the server to see "
                                          "whether the packet arrives"
                                        : "server 198.51.100.2: hint: the server is behind the router 192.0.2.1, "
                                          "which a broadcast to 255.255.255.255 does not cross; add broadcast with "
                                          "the server's subnet broadcast address (or its own address)";
        EXPECT_EQ(r.problems.filter("hint").join('|'), told);
    }
}

TEST(RunTimeout, TableOfWhenTheRunEnds) {
    struct Case {
        const char* name;
        int32_t timeoutMs;
        int32_t serverWakesAfterMs;  // -1 never
        int configMode;
        Stage end;
    };
    const Case cases[] = {
        {"no time-out: runs until closed", 0, -1, 0, StageQuit},
        {"answer before the time-out", 20000, 5000, 0, StageDone},
        {"answer after the time-out", 8000, 15000, 0, StageTimedOut},
        // answered in the wait at 1200, the time-out passes in the next one: still done
        {"answer just before the time-out", 1400, 0, 0, StageDone},
        {"time-out shorter than the first pass", 500, 0, 0, StageTimedOut},
        {"configuration mode has no time-out", 3000, -1, 1, StageQuit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.settings.timeoutMs = c.timeoutMs;
        r.settings.configMode = r.settings.slowMode = c.configMode;
        if (c.serverWakesAfterMs >= 0)
            r.probes.hosts[PackIPv4(kServer)] = {TickAdd(r.clock.Now(), c.serverWakesAfterMs), 3};
        r.window.Push(TickAdd(r.clock.Now(), 60000), EventClose);
        r.Run();
        EXPECT_EQ(r.state.stage, c.end);
        switch (c.end) {
            case StageTimedOut:
                EXPECT_EQ(r.Elapsed(), c.timeoutMs + 1);
                break;
            case StageQuit:
                EXPECT_EQ(r.Elapsed(), 60000);  // when the window was closed
                break;
            default:  // done after the server answered, by the time the time-out would end it
                EXPECT_GE(r.Elapsed(), c.serverWakesAfterMs);
                EXPECT_LE(r.Elapsed(), c.timeoutMs + 1);
                break;
        }
        EXPECT_EQ(r.problems.filter("giving up").size(), c.end == StageTimedOut ? 1 : 0);
    }
}

TEST(RunTimeout, AGivenUpRunNeitherRecordsNorLingersNorHolds) {
    Rig r;
    r.settings.timeoutMs = 4000;
    r.settings.historyOn = 1;
    r.settings.lingerMs = 5000;
    r.Run();
    ASSERT_EQ(r.state.stage, StageTimedOut);
    const int32_t before = r.clock.Now();
    WakeOutcome o = r.Complete("fail");
    EXPECT_TRUE(o.bootClass.isEmpty());  // not classified: this was no wake-up
    // only the worker wait (400 ms in waits of 100, the last ending just past it)
    EXPECT_EQ(TickElapsed(r.clock.Now(), before), 401);
}

TEST(RunTimeout, EndsTheFailHoldThatOnlyAClosedWindowWouldEnd) {
    for (int32_t timeoutMs : {0, 240000}) {
        SCOPED_TRACE(timeoutMs);
        Rig r;
        r.settings.timeoutMs = timeoutMs;
        r.settings.historyOn = 1;
        r.state.startTick = r.clock.Now();
        r.clock.Advance(190000);  // the server answered after more than three minutes
        r.state.stage = StageDone;
        r.state.stepState = StepPassed;
        r.window.Push(TickAdd(r.state.startTick, 600000), EventClose);
        WakeOutcome o = r.Complete("fail");
        EXPECT_EQ(o.bootClass, "fail");
        EXPECT_EQ(r.Elapsed(), timeoutMs ? timeoutMs + 1 : 600000);
        EXPECT_LT(r.window.waits.size(), 1000u);  // waits of up to a second, no spinning
    }
}

// --- with `status`, an error no retry can cure ends the run

TEST(IncurableErrors, EndTheRunOnlyWithStatus) {
    struct Case {
        const char* name;
        bool icmpBroken;
        bool magicFails;
    };
    const Case cases[] = {{"no ICMP socket", true, false}, {"no magic packet", false, true}};
    for (const Case& c : cases) {
        for (int status : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (status ? " with status" : " without"));
            Rig r;
            r.settings.exitStatus = status;
            r.probes.icmpBroken = c.icmpBroken;
            r.probes.timeoutMs = 0;  // a worker without a socket reports at once
            if (c.magicFails) r.probes.magicError = ENETUNREACH;
            r.window.Push(TickAdd(r.clock.Now(), 20000), EventClose);
            r.Run();
            const QString word = c.icmpBroken ? IcmpUnavailableAdvice()
                                              : QStringLiteral("magic packet not sent: network unreachable");
            EXPECT_EQ(r.problems.size(), 1) << r.problems.join("|").toStdString();
            EXPECT_EQ(r.problems.value(0), word);
            EXPECT_TRUE(r.seen.texts[RoleServer].contains(c.icmpBroken ? "ping_group_range" : "unreachable"));
            if (!status) {
                EXPECT_EQ(r.state.stage, StageQuit);  // it loops until the user quits
                continue;
            }
            EXPECT_EQ(r.state.stage, StageIncurable);
            EXPECT_EQ(r.probes.magicLog.size(), 1u);
            if (c.magicFails) {
                // at the wake stage, before the server is pinged: adapter and router one wait each
                EXPECT_TRUE(r.Pings().empty());
                EXPECT_EQ(r.Elapsed(), 600);
            } else {
                // the first wait of the server stage sees the missing socket
                EXPECT_EQ(r.Elapsed(), 1200);
                EXPECT_EQ(r.seen.leds[RoleServer], LedRed);
            }
        }
    }
}

// --- host names

struct NameCase {
    const char* name;
    ScriptedProbes::HostName entry;  // from: relative to the start of the run
    bool known;                      // in the name service at all
    Stage end;
    int32_t endsFromMs, endsByMs;  // the run ends within these, from its start
    int unresolvedReports;
};

class ServerName : public testing::TestWithParam<NameCase> {};

TEST_P(ServerName, IsResolvedAtEveryServerStage) {
    const NameCase& c = GetParam();
    Rig r;
    r.settings.serverAddress = "nas.local";
    r.settings.timeoutMs = 20000;
    if (c.known) {
        ScriptedProbes::HostName h = c.entry;
        if (c.entry.from) h.from = TickAdd(r.clock.Now(), *c.entry.from);
        r.probes.hostNames["nas.local"] = h;
    }
    r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 3};
    r.Run();
    EXPECT_EQ(r.state.stage, c.end);
    EXPECT_GE(r.Elapsed(), c.endsFromMs);
    EXPECT_LE(r.Elapsed(), c.endsByMs);
    EXPECT_EQ(r.Count("server 'nas.local': cannot resolve"), c.unresolvedReports);
    // every echo went to the address the name stands for
    for (uint32_t p : r.Pings()) EXPECT_EQ(p, PackIPv4(kServer));
    if (c.end == StageDone) {
        EXPECT_EQ(r.seen.leds[RoleServer], LedGreen);
        EXPECT_EQ(r.state.server.resolved.typed, kServer);
        const QString text = r.seen.texts[RoleServer];
        // the typed name with its address, short or long
        EXPECT_TRUE(text == "nas.local 198.51.100.2 ping 3" ||
                    text == "nas.local 198.51.100.2 ping 3\r\n1 - 198.51.100.2 - ")
            << text.toStdString();
        EXPECT_EQ(r.probes.nameLookups, 0);  // no reverse lookup: the name is known
    } else {
        EXPECT_EQ(r.seen.leds[RoleServer], LedRed);
        EXPECT_TRUE(r.Pings().empty());
        EXPECT_TRUE(r.seen.texts[RoleServer].startsWith("no answer after 20 s"));
    }
    // one lookup per server stage at most, each started only after the last one ended
    EXPECT_LE(r.probes.nameLookupLog.size(), size_t(20000 / 2400 + 2));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerName,
    testing::Values(
        // three short stages, the lookup's own wait, then the echo's wait
        NameCase{"at_once", {kServer, {}, 0}, true, StageDone, 900 + 300 + 300, 900 + 300 + 300, 0},
        // the answer comes in the fourth wait, the echo's is seen when it ends, and the
        // stage then ends just past its deadline
        NameCase{"a_slow_name_service_within_the_stage", {kServer, {}, 700}, true, StageDone, 900 + 1201, 900 + 1201, 0},
        // not known to the name service until it is awake: failed passes, then found by
        // the next server stage (one each 2400 ms) and answered within the one after
        NameCase{"known_only_later", {kServer, 7000, 0}, true, StageDone, 7000, 7000 + 2 * 2400, 1},
        NameCase{"never_known", {QString(), {}, 0}, false, StageTimedOut, 20001, 20001, 1},
        // the name service answers only after the stage: every stage fails, none piles up
        NameCase{"name_service_slower_than_a_stage", {kServer, {}, 100000}, true, StageTimedOut, 20001, 20001, 1}),
    [](const testing::TestParamInfo<NameCase>& row) { return std::string(row.param.name); });

TEST(ServerNameLookup, ASlowLookupIsWaitedForAcrossStagesNotRepeated) {
    Rig r;
    r.settings.serverAddress = "nas.local";
    r.probes.hostNames["nas.local"] = {kServer, {}, 6000};
    r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 3};
    r.Run();
    EXPECT_EQ(r.state.stage, StageDone);
    // found by the first lookup, which the later server stages kept waiting for
    EXPECT_EQ(r.probes.nameLookupLog.size(), 1u);
    EXPECT_EQ(r.Count("server 'nas.local': cannot resolve"), 1);
}

TEST(ServerNameLookup, AChangedAddressIsFollowed) {
    Rig r;
    r.settings.serverAddress = "nas.local";
    r.settings.configMode = r.settings.slowMode = 1;
    const QString other = QStringLiteral("198.51.100.9");
    r.probes.hostNames["nas.local"] = {kServer, {}, 0};
    r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 3};
    r.probes.hosts[PackIPv4(other)] = {r.clock.Now(), 5};
    r.window.onWait = [&] {
        r.probes.Update();
        if (TickElapsed(r.clock.Now(), r.state.startTick) > 10000) r.probes.hostNames["nas.local"].address = other;
    };
    r.window.Push(TickAdd(r.clock.Now(), 30000), EventClose);
    r.Run();
    std::vector<uint32_t> pings = r.Pings();
    ASSERT_GE(pings.size(), 4u);
    EXPECT_EQ(pings.front(), PackIPv4(kServer));
    EXPECT_EQ(pings.back(), PackIPv4(other));
    EXPECT_EQ(r.seen.texts[RoleServer], "nas.local 198.51.100.9 ping 5\r\n1 - 198.51.100.9 - ");
}

TEST(ServerNameLookup, TheRoutersAnswerIsNotTakenForTheServers) {
    Rig r;
    r.settings.routerAddress = kRouter;
    r.settings.serverAddress = "nas.local";
    r.settings.timeoutMs = 10000;
    r.probes.hosts[PackIPv4(kRouter)] = {r.clock.Now(), 2};
    r.probes.hostNames["nas.local"] = {kServer, {}, 700};  // the server itself never answers
    r.Run();
    EXPECT_EQ(r.state.stage, StageTimedOut);
    EXPECT_EQ(r.seen.leds[RoleRouter], LedGreen);
    for (const auto& [role, image] : r.seen.ledLog) EXPECT_FALSE(role == RoleServer && image == LedGreen);
}

TEST(ServerNameLookup, NoLookupThreadLeftMeansAFailedStepNotAHang) {
    Rig r;
    r.settings.serverAddress = "nas.local";
    r.settings.timeoutMs = 6000;
    r.probes.lookupsRefused = true;
    r.Run();
    EXPECT_EQ(r.state.stage, StageTimedOut);
    EXPECT_EQ(r.Count("server 'nas.local': cannot resolve"), 1);
}

TEST(RouterName, IsResolvedAndShownWithItsAddress) {
    Rig r;
    r.settings.routerAddress = "gw";
    r.probes.hostNames["gw"] = {kRouter, {}, 0};
    r.probes.hosts[PackIPv4(kRouter)] = {r.clock.Now(), 2};
    r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 3};
    r.Run();
    EXPECT_EQ(r.state.stage, StageDone);
    EXPECT_EQ(r.seen.leds[RoleRouter], LedGreen);
    EXPECT_EQ(r.seen.texts[RoleRouter], "gw 198.51.100.1 ping 2");
    EXPECT_EQ(r.state.router.resolved.typed, kRouter);
}

// --- the MAC from /etc/ethers

TEST(EthersMac, TableOfWhereTheMacComesFrom) {
    struct Case {
        const char* name;
        QString mac, server;
        QMap<QString, QString> ethers;
        QString sent;    // MAC of the magic packet, "" none
        QString note;    // in InfoServer and told once
        QString report;  // a bad MAC's word, told once
    };
    const QString ethersMac = QStringLiteral("02:5E:10:00:00:07");
    const Case cases[] = {
        {"a MAC is taken as it is", kMac, kServer, {{kServer, ethersMac}}, kMac, "", ""},
        {"a name in /etc/ethers", "nas", kServer, {{"nas", ethersMac}}, ethersMac,
         "MAC 02:5E:10:00:00:07 from /etc/ethers (nas)", ""},
        {"no MAC: the server's address", "", kServer, {{kServer, ethersMac}}, ethersMac,
         "MAC 02:5E:10:00:00:07 from /etc/ethers (198.51.100.2)", ""},
        {"no MAC: the server's name", "", "nas", {{"nas", ethersMac}}, ethersMac,
         "MAC 02:5E:10:00:00:07 from /etc/ethers (nas)", ""},
        {"no MAC and none in /etc/ethers", "", kServer, {}, "", "", "no MAC address: no magic packet is sent"},
        {"a short text that is neither", "02:5E:10:00:00", kServer, {}, "", "",
         "mac '02:5E:10:00:00' is not a MAC address: six pairs of hex digits"},
        {"a name that /etc/ethers lacks", "nas", kServer, {}, "", "",
         "mac 'nas' is neither a MAC address nor a name in /etc/ethers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.settings.macAddress = c.mac;
        r.settings.serverAddress = c.server;
        r.settings.timeoutMs = 8000;
        r.probes.ethers = c.ethers;
        r.probes.hostNames["nas"] = {kServer, {}, 0};
        r.Run();
        if (c.sent.isEmpty()) {
            EXPECT_TRUE(r.probes.magicLog.empty());
        } else {
            ASSERT_GE(r.probes.magicLog.size(), 2u);
        }
        for (const auto& [at, packet] : r.probes.magicLog) EXPECT_EQ(packet, c.sent + "|255.255.255.255|0");
        if (c.note.isEmpty()) {
            EXPECT_FALSE(r.seen.texts[RoleServer].contains("from /etc/ethers")) << r.seen.texts[RoleServer].toStdString();
        } else {
            EXPECT_TRUE(r.seen.texts[RoleServer].contains(c.note)) << r.seen.texts[RoleServer].toStdString();
        }
        // the note and the bad MAC's word told once each, before the run gives up
        QStringList told;
        if (!c.note.isEmpty()) told << "server " + c.server + ": " + c.note;
        if (!c.report.isEmpty()) told << c.report;
        told << "server " + c.server + ": no answer after 8 s, giving up";
        // the hint only where a packet went out
        if (!c.sent.isEmpty())
            told << "server " + c.server + ": hint: run `zorbelfink listen` on the server to see whether the packet arrives";
        EXPECT_EQ(r.problems, told);
        // each text is looked up in /etc/ethers once per run
        std::vector<QString> looked = r.probes.ethersLog;
        std::sort(looked.begin(), looked.end());
        EXPECT_EQ(std::adjacent_find(looked.begin(), looked.end()), looked.end());
    }
}

// --- every yellow LED says why

TEST(BadInput, InvalidRouterSaysWhyAndTheRunGoesOn) {
    Rig r;
    r.settings.routerAddress = "300.1.1.1";
    r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 3};
    r.Run();
    EXPECT_EQ(r.state.stage, StageDone);
    EXPECT_EQ(r.seen.leds[RoleRouter], LedYellow);
    EXPECT_EQ(r.seen.texts[RoleRouter], "'300.1.1.1' is not an IPv4 address or host name");
    EXPECT_EQ(r.problems, QStringList("router '300.1.1.1': not an IPv4 address or host name"));
}

TEST(BadInput, NoRouterIsNoProblem) {
    Rig r;
    r.probes.hosts[PackIPv4(kServer)] = {r.clock.Now(), 3};
    r.Run();
    EXPECT_EQ(r.seen.leds[RoleRouter], LedWhite);
    EXPECT_FALSE(r.seen.texts.contains(RoleRouter));
    EXPECT_TRUE(r.problems.isEmpty());
}

}  // namespace
