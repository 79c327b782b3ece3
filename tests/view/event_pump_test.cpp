// The event pump on a bare QCoreApplication: a wait sleeps to its end unless
// an event is posted, a worker wakes the main thread or a stop signal comes,
// each of which ends it at once; events that come together are all kept.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QTimer>
#include <csignal>
#include <thread>

#include "common/main_wake.h"
#include "common/stop_signals.h"
#include "view/event_pump.h"

namespace {

int64_t CpuMicroseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_usec;
}

enum Ender { Posted, WorkerWake, StopSignal };

TEST(EventPump, EachEnderEndsALongWaitAtOnceAndIsTaken) {
    InstallStopSignals();
    EventPump pump;
    int wakes = 0, stops = 0;
    pump.EndWaitsOn(MainWakeDescriptor(), [&] {
        TakeMainWakes();
        ++wakes;
    });
    pump.EndWaitsOn(StopSignalDescriptor(), [&] {
        if (StopRequested()) ++stops;
    });
    QObject context;
    for (Ender ender : {Posted, WorkerWake, StopSignal}) {
        SCOPED_TRACE(testing::Message() << "ender " << ender);
        std::thread worker;
        switch (ender) {
            case Posted:
                QTimer::singleShot(50, &context, [&] { pump.Post({EventGadget, ButtonExit}); });
                break;
            case WorkerWake:
                worker = std::thread([] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    WakeMainThread();
                });
                break;
            case StopSignal:
                // raise() aims at the calling thread, the one that reads the signals.
                QTimer::singleShot(50, &context, [] { std::raise(SIGTERM); });
                break;
        }
        QElapsedTimer clock;
        clock.start();
        const WindowEvent event = pump.Next(10000);
        EXPECT_GE(clock.elapsed(), 45);
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_EQ(event.kind, ender == Posted ? EventGadget : EventNone);
        if (worker.joinable()) worker.join();
        // The ender was taken: the next wait sleeps its full time.
        clock.restart();
        const int64_t cpuBefore = CpuMicroseconds();
        EXPECT_EQ(pump.Next(300).kind, EventNone);
        EXPECT_GE(clock.elapsed(), 295) << "the wait did not sleep to its end";
        EXPECT_LT(clock.elapsed(), 3000);
        // A spinning wait would burn about the whole 300 ms.
        EXPECT_LT(CpuMicroseconds() - cpuBefore, 60000) << "CPU microseconds used while waiting";
    }
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(stops, 1);
    ClearStopRequest();
}

TEST(EventPump, EventsPostedTogetherComeOneAtATimeOldestFirst) {
    EventPump pump;
    EXPECT_EQ(pump.Next(0).kind, EventNone);
    pump.Post({EventGadget, ButtonShortcut});
    pump.Post({EventShortcut, ShortcutEscape});
    pump.Post({EventClose, 0});
    for (WindowEvent expected : {WindowEvent{EventGadget, ButtonShortcut}, WindowEvent{EventShortcut, ShortcutEscape},
                                 WindowEvent{EventClose, 0}}) {
        const WindowEvent e = pump.Next(100);
        EXPECT_EQ(e.kind, expected.kind);
        EXPECT_EQ(e.gadget, expected.gadget);
    }
    EXPECT_EQ(pump.Next(0).kind, EventNone);
}

}  // namespace
