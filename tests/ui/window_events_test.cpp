// WaitEvent: what the window reports, and that waiting sleeps.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <set>

#include <csignal>
#include <thread>

#include "common/main_wake.h"
#include "common/stop_signals.h"
#include "tests/ui/sample_settings.h"
#include "ui/status_window.h"

namespace {

// Drives a StatusWindow with Qt's test helpers and checks the WindowEvent values that WaitEvent
// hands back one at a time. The fixture waits for the window to become active and empties its
// queue, so a test reads what its own clicks, keys, timers and signals caused. Tests then either
// wait for a single event or collect the lot with Drain. Those about sleeping hold a clock against
// the wait, since a wait that ends early and one that times out can both give EventNone.
bool SameEvent(WindowEvent e, EventKind kind, int gadget) {
    return e.kind == kind && e.gadget == gadget;
}

// Every event already queued or waiting in Qt's queue.
std::vector<WindowEvent> Drain(StatusWindow& window) {
    std::vector<WindowEvent> events;
    // A zero wait takes only what is already there, and EventNone marks the end. The cap keeps a
    // window that produces events without end from hanging the test.
    for (int i = 0; i < 1000; ++i) {
        WindowEvent e = window.WaitEvent(0);
        if (e.kind == EventNone) break;
        events.push_back(e);
    }
    return events;
}

// Adds user and system time of the whole process, other threads included: 0.25 s user and 0.05 s
// system give 300000.
int64_t CpuMicroseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_usec;
}

class WindowEvents : public testing::Test {
   protected:
    void SetUp() override {
        // Without an active window QApplication::focusWidget() is null and the Escape test has no
        // widget to send its key to. A failed ASSERT here skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.Window()));
        Drain(window);  // activation and the first focus
    }
    StatusWindow window{SampleSettings(1), 1};
};

TEST_F(WindowEvents, TimeOutGivesNoneAndSleeps) {
    QElapsedTimer clock;
    clock.start();
    const int64_t cpuBefore = CpuMicroseconds();
    EXPECT_EQ(window.WaitEvent(300).kind, EventNone);
    const int64_t cpuUsed = CpuMicroseconds() - cpuBefore;
    EXPECT_GE(clock.elapsed(), 295);
    EXPECT_LT(clock.elapsed(), 3000);
    // A spinning wait would burn about the whole 300 ms.
    EXPECT_LT(cpuUsed, 60000) << "CPU microseconds used while waiting";
}

TEST_F(WindowEvents, EachButtonReportsItsNumber) {
    for (int gadget : {ButtonCopyMac, ButtonAutorunAdd, ButtonAutorunRemove, ButtonShortcut,
                       ButtonCopyCommandLine, ButtonHelp, ButtonExit}) {
        QTest::mouseClick(window.GadgetWidget(gadget), Qt::LeftButton);
        bool seen = false;
        // A click may bring other events with it, so one match among those drained is enough.
        for (WindowEvent e : Drain(window)) seen = seen || SameEvent(e, EventGadget, gadget);
        EXPECT_TRUE(seen) << "gadget " << gadget;
    }
}

TEST_F(WindowEvents, EventDuringAWaitEndsItAtOnce) {
    auto* help = qobject_cast<QPushButton*>(window.GadgetWidget(ButtonHelp));
    // The timer can fire only while WaitEvent runs Qt's event loop. If the click did not end the
    // wait, it would last 10 s and break the 5 s limit.
    QTimer::singleShot(30, help, [help] { help->click(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(SameEvent(window.WaitEvent(10000), EventGadget, ButtonHelp));
    EXPECT_LT(clock.elapsed(), 5000);
}

// A worker's wake from another thread and a stop signal each end a long wait
// at once, and are taken so that the next wait sleeps again.
TEST_F(WindowEvents, WatchedDescriptorsEndAWaitAtOnce) {
    InstallStopSignals();
    int wakes = 0, stops = 0;
    // The callbacks count into locals of this test, so the window must not wait again once the
    // body has returned.
    window.Pump().EndWaitsOn(MainWakeDescriptor(), [&] {
        TakeMainWakes();
        ++wakes;
    });
    window.Pump().EndWaitsOn(StopSignalDescriptor(), [&] {
        if (StopRequested()) ++stops;
    });
    for (bool signal : {false, true}) {
        SCOPED_TRACE(signal ? "stop signal" : "worker wake");
        std::thread sender;
        if (signal) {
            // raise() aims at the calling thread, the one that reads the signals.
            QTimer::singleShot(50, window.Window(), [] { std::raise(SIGTERM); });
        } else {
            sender = std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                WakeMainThread();
            });
        }
        QElapsedTimer clock;
        clock.start();
        // A descriptor ends the wait without queuing an event, so the kind is the same as after a
        // time-out. The clock tells them apart: about 50 ms against 10000.
        EXPECT_EQ(window.WaitEvent(10000).kind, EventNone);
        EXPECT_GE(clock.elapsed(), 45);
        EXPECT_LT(clock.elapsed(), 2000);
        // Only the worker round starts a thread; joining the empty one of the signal round would
        // throw.
        if (sender.joinable()) sender.join();
        clock.restart();
        EXPECT_EQ(window.WaitEvent(200).kind, EventNone);
        EXPECT_GE(clock.elapsed(), 195) << "the descriptor was left readable";
    }
    // Four waits ran, yet each callback may have run only once; a descriptor left readable would
    // push a count to 2.
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(stops, 1);
    // The request belongs to the process, not to this window, and would reach later tests.
    ClearStopRequest();
}

TEST_F(WindowEvents, EventsQueuedInOneWaitAreAllKept) {
    // click() and close() act before they return, so three events are queued before the first
    // wait, which must take just the oldest.
    qobject_cast<QPushButton*>(window.GadgetWidget(ButtonShortcut))->click();
    qobject_cast<QPushButton*>(window.GadgetWidget(ButtonExit))->click();
    window.Window()->close();
    EXPECT_TRUE(SameEvent(window.WaitEvent(100), EventGadget, ButtonShortcut));
    EXPECT_TRUE(SameEvent(window.WaitEvent(100), EventGadget, ButtonExit));
    EXPECT_TRUE(SameEvent(window.WaitEvent(100), EventClose, 0));
    EXPECT_EQ(window.WaitEvent(0).kind, EventNone);
}

TEST_F(WindowEvents, EscapeIsTheShortcutEvenInAField) {
    for (int focus : {ButtonHelp, FieldMac}) {
        window.GadgetWidget(focus)->setFocus();
        // Removes what the focus change reported, so that the next event can only come from the
        // key.
        Drain(window);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(SameEvent(window.WaitEvent(100), EventShortcut, ShortcutEscape))
            << "focus on " << focus;
    }
}

TEST_F(WindowEvents, CloseBoxReportsButKeepsTheWindow) {
    // QWidget::close() returns false when the close event is ignored: the window stays, and
    // whoever reads EventClose decides.
    EXPECT_FALSE(window.Window()->close());
    EXPECT_TRUE(SameEvent(window.WaitEvent(100), EventClose, 0));
    EXPECT_TRUE(window.Window()->isVisible());
    window.SetLed(LedServer, LedGreen);  // still usable
    EXPECT_EQ(window.LedShows(LedServer, LedGreen), 1);
}

TEST_F(WindowEvents, TypingAndFocusReportTheField) {
    for (int gadget : {FieldAdapter, FieldRouter, FieldServer, FieldMac, FieldRetry, FieldOther}) {
        SCOPED_TRACE(testing::Message() << "gadget " << gadget);
        auto* edit = qobject_cast<QLineEdit*>(window.GadgetWidget(gadget));
        edit->setFocus();
        edit->clear();
        Drain(window);
        QTest::keyClicks(edit, "10.0.0.9");
        const std::vector<WindowEvent> events = Drain(window);
        // The loop below would pass on an empty list, so at least one event is required first.
        ASSERT_FALSE(events.empty());
        for (WindowEvent e : events) EXPECT_TRUE(SameEvent(e, EventGadget, gadget));
        EXPECT_EQ(window.GetText(gadget), QStringLiteral("10.0.0.9"));
    }
    // Moving the focus reports the field left and the field entered.
    window.GadgetWidget(FieldRouter)->setFocus();
    Drain(window);
    window.GadgetWidget(FieldServer)->setFocus();
    // A set drops repeats and order, so either field may report first or more than once.
    std::set<int> reported;
    for (WindowEvent e : Drain(window)) reported.insert(e.gadget);
    EXPECT_EQ(reported, (std::set<int>{FieldRouter, FieldServer}));
}

}  // namespace
