// A stop signal reaches the cycle as a window close, and the waits that follow
// it (the completion's) still take their time instead of returning at once.
#include <gtest/gtest.h>

#include <csignal>

#include "common/stop_signals.h"
#include "tests/support/scripted_window.h"
#include "view/status_lines.h"

namespace {

class StopSignal : public testing::Test {
protected:
    void SetUp() override { InstallStopSignals(); }
    void TearDown() override {
        ClearStopRequest();
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, SIG_DFL);
    }

    Settings settings;
    ScriptedWindow inner;
    StatusLinesWindow window{inner, settings, nullptr};
};

TEST_F(StopSignal, IsReportedAtOnceThenEveryLaterWaitSleepsBeforeReportingIt) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        StatusLinesWindow fresh(inner, settings, nullptr);
        inner.ownLog.clear();
        inner.Push(WindowEvent{EventGadget, 7});
        ASSERT_EQ(std::raise(sig), 0);

        EXPECT_EQ(fresh.WaitEvent(300).kind, EventClose);
        EXPECT_TRUE(inner.ownLog.isEmpty()) << "the first report must not wait";
        for (int i = 0; i < 3; ++i) EXPECT_EQ(fresh.WaitEvent(100).kind, EventClose);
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
    s.adapterPattern = QStringLiteral("1\x1b[2J");
    CycleState resolved;
    resolved.server.resolved = ParseIpAddress(QStringLiteral("198.51.100.2"));
    resolved.router.resolved = ParseIpAddress(QStringLiteral("198.51.100.1"));
    CycleState unresolved;
    struct Case {
        int gadget, image;
        const CycleState* targets;
        const char* line;
    } cases[] = {
        {LedServer, LedGreen, &resolved, "zorbelfink: server nas.local 198.51.100.2: green"},
        {LedServer, LedRed, &unresolved, "zorbelfink: server nas.local: red"},
        {LedServer, LedRed, nullptr, "zorbelfink: server nas.local: red"},
        {LedRouter, LedGreen, &resolved, "zorbelfink: router 198.51.100.1: green"},
        {LedAdapter, LedYellow, nullptr, "zorbelfink: adapter 1\\x1b[2J: yellow"},
        {InfoServer, LedRed, nullptr, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusLinesWindow::StatusLine(c.gadget, c.image, s, c.targets).toStdString(), c.line);
    }
}

}  // namespace
