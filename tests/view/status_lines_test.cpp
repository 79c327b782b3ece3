// A stop signal reaches the cycle as a window close, and the waits that follow
// it (the completion's) still take their time instead of returning at once.
// The status lines hear the run as every other view does.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "common/stop_signals.h"
#include "tests/sequence/cycle_rig.h"
#include "tests/support/scripted_window.h"
#include "view/status_lines.h"
#include "view/stop_signal_window.h"

namespace {

// Each test starts with the handlers installed and ends with the stop request cleared and the
// three signals back at their default action. Both are state of the whole process, so a leftover
// request would make the next test's first wait report a close. The inner window is declared
// before the wrapper because the wrapper is built on it and must not outlive it.
class StopSignal : public testing::Test {
protected:
    void SetUp() override { InstallStopSignals(); }
    void TearDown() override {
        ClearStopRequest();
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, SIG_DFL);
    }

    ScriptedWindow inner;
    StopSignalWindow window{inner};
};

TEST_F(StopSignal, IsReportedAtOnceThenEveryLaterWaitSleepsBeforeReportingIt) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        // A new wrapper for each signal, so that its first wait is also its first report of a
        // stop.
        StopSignalWindow fresh(inner);
        inner.ownLog.clear();
        // This event is ready in the inner window, yet each wait below must give the close: a stop
        // outranks queued input.
        inner.Push(WindowEvent{EventGadget, 7});
        ASSERT_EQ(std::raise(sig), 0);

        EXPECT_EQ(fresh.WaitEvent(300).kind, EventClose);
        EXPECT_TRUE(inner.ownLog.isEmpty()) << "the first report must not wait";
        for (int i = 0; i < 3; ++i) EXPECT_EQ(fresh.WaitEvent(100).kind, EventClose);
        // Three entries of 100 and none of 300: the first report skipped the inner wait, and each
        // later one slept there once.
        EXPECT_EQ(inner.ownLog, QStringList(3, QStringLiteral("wait 100")));
        ClearStopRequest();
        inner.events.clear();
    }
}

// No slicing: the inner window's wait itself ends when a signal arrives.
TEST_F(StopSignal, WithoutOneTheInnerWindowsEventsPassThroughInOneWait) {
    inner.Push(WindowEvent{EventShortcut, ShortcutEscape});
    WindowEvent e = window.WaitEvent(300);
    EXPECT_EQ(e.kind, EventShortcut);
    EXPECT_EQ(e.gadget, ShortcutEscape);
    EXPECT_EQ(window.WaitEvent(300).kind, EventNone);
    EXPECT_EQ(inner.ownLog, QStringList(2, QStringLiteral("wait 300")));
}

TEST_F(StopSignal, ArrivingDuringAnInnerWaitIsReportedByThatWait) {
    // raise() runs the handler before it returns, so the request appears after the wrapper has
    // entered the inner wait. It has to look for a stop after that wait as well as before it.
    inner.onWait = [] { std::raise(SIGTERM); };
    EXPECT_EQ(window.WaitEvent(300).kind, EventClose);
    EXPECT_EQ(inner.ownLog, QStringList(QStringLiteral("wait 300")));
}

TEST_F(StopSignal, TellsWhichSignalArrived) {
    EXPECT_EQ(StopRequested(), 0);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        ASSERT_EQ(std::raise(sig), 0);
        EXPECT_EQ(StopRequested(), sig);
        EXPECT_EQ(window.WaitEvent(100).kind, EventClose);
        ClearStopRequest();
    }
}

TEST(StopSignals, AnIgnoredHangupStaysIgnored) {
    std::signal(SIGHUP, SIG_IGN);  // as nohup hands it over
    InstallStopSignals();
    ASSERT_EQ(std::raise(SIGHUP), 0);
    EXPECT_EQ(StopRequested(), 0);
    // Installing leaves an ignored hangup alone, so the default action must be back before the
    // second install can take the signal.
    std::signal(SIGHUP, SIG_DFL);
    InstallStopSignals();
    ASSERT_EQ(std::raise(SIGHUP), 0);
    EXPECT_EQ(StopRequested(), SIGHUP);
    ClearStopRequest();
    std::signal(SIGHUP, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

TEST(StatusLine, NamesTheLedWithWhatWasTypedAndWhereANameLed) {
    Settings s;
    s.serverAddress = QStringLiteral("nas.local");
    s.routerAddress = QStringLiteral("198.51.100.1");
    // The escape character must come out as the four printable characters \x1b, so that a typed
    // pattern cannot send control sequences to the terminal.
    s.adapterPattern = QStringLiteral("1\x1b[2J");
    CycleState resolved;
    resolved.server.resolved = ParseIpAddress(QStringLiteral("198.51.100.2"));
    resolved.router.resolved = ParseIpAddress(QStringLiteral("198.51.100.1"));
    CycleState unresolved;
    // A null state and an unresolved one both give the typed text alone. The router was typed as
    // the address it resolved to, so that address is printed once.
    struct Case {
        Role role;
        int image;
        const CycleState* targets;
        const char* line;
    } cases[] = {
        {RoleServer, LedGreen, &resolved, "zorbelfink: server nas.local 198.51.100.2: green"},
        {RoleServer, LedRed, &unresolved, "zorbelfink: server nas.local: red"},
        {RoleServer, LedRed, nullptr, "zorbelfink: server nas.local: red"},
        {RoleRouter, LedGreen, &resolved, "zorbelfink: router 198.51.100.1: green"},
        {RoleAdapter, LedYellow, nullptr, "zorbelfink: adapter 1\\x1b[2J: yellow"},
        {RoleHistory, LedCyan, nullptr, "zorbelfink: history: cyan"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusLines::StatusLine(c.role, c.image, s, c.targets).toStdString(), c.line);
    }
}

// The status lines and a recorder on one run: the lines are the recorder's
// LED events where a colour changed, in the same order, and an LED set again
// to its colour (every pass does it) prints nothing.
TEST(StatusLines, HearTheSameEventsAsAnotherListener) {
    CycleRig r;
    r.settings.serverAddress = QStringLiteral("nas.local");
    r.settings.routerAddress = kRouter;
    r.probes.hostNames["nas.local"] = {kServer, {}, 0};
    r.probes.hosts[PackIPv4(kRouter)] = {r.clock.Now(), 1};
    // The server's time is 5000 ticks after the router's, which lets the run show it red first and
    // green later.
    r.probes.hosts[PackIPv4(kServer)] = {TickAdd(r.clock.Now(), 5000), 2};
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    StatusLines lines(r.settings, out);
    lines.FollowTargets(&r.state);
    r.events.Listen(lines);
    r.Run();
    // The memory stream's text and size are only up to date after a flush or close, and the buffer
    // is then the caller's to free.
    std::fclose(out);
    const QStringList printed = QString::fromUtf8(text, static_cast<qsizetype>(size)).split(u'\n', Qt::SkipEmptyParts);
    std::free(text);
    ASSERT_EQ(r.state.stage, StageDone);

    const QStringList expected = {
        "zorbelfink: router 198.51.100.1: green",
        "zorbelfink: server nas.local 198.51.100.2: red",
        "zorbelfink: server nas.local 198.51.100.2: green",
    };
    EXPECT_EQ(printed, expected);
    QStringList changes;
    int shown[kRoles] = {LedWhite, LedWhite, LedWhite, LedWhite};
    for (const auto& [role, image] : r.seen.ledLog) {
        if (shown[role] == image) continue;
        shown[role] = image;
        // This uses the state left after the run, so the lines match only if the server's address
        // was known when its first line was printed.
        changes.append(StatusLines::StatusLine(role, image, r.settings, &r.state));
    }
    EXPECT_EQ(changes, printed);
    EXPECT_GT(r.seen.ledLog.size(), static_cast<size_t>(printed.size())) << "repeats were told, and not printed";
}

}  // namespace
