#pragma once
// The check cycle on the scripted window and probes, with the hooks and the
// run's events recorded (`seen`, whose log is the window's).
// Elapsed() counts from the run's start tick, the moment the cycle and the
// completion measure the run's time-out from, as the program sets it.
#include <algorithm>
#include <functional>

#include "sequence/check_cycle.h"
#include "sequence/completion.h"
#include "tests/sequence/cycle_fakes.h"
#include "tests/support/recording_listener.h"

inline const QString kServer = QStringLiteral("198.51.100.2");
inline const QString kRouter = QStringLiteral("198.51.100.1");
inline const QString kMac = QStringLiteral("D0:50:99:48:E1:9D");

struct CycleRig {
    explicit CycleRig(int32_t start = 1000) : clock(start), window(clock), seen(clock), probes(clock) {
        seen.log = window.log;
        events.Listen(seen);
        window.onWait = [this] { probes.Update(); };
        window.nextWake = [this](int32_t* at) { return probes.NextWake(at); };
        settings.retryMs = 1200;
    }
    void Run() {
        CycleContext ctx{settings, stats, state, window, events, probes, {}, {}, {}};
        ctx.composeCommandLine = [this] { ++composes; };
        ctx.handleGadgetEvent = [this](int g) {
            gadgets.push_back(g);
            if (onGadget) onGadget(g);
        };
        ctx.updatePrediction = [this] { return predicted; };
        state.startTick = clock.Now();
        RunCheckCycle(ctx);
    }
    // What follows the cycle; `bootClass` stands for the history's verdict
    // (none: the run is not classified).
    WakeOutcome Complete(const char* bootClass = nullptr) {
        CompletionContext ctx{settings, state, window, events, probes, {}, true};
        if (bootClass) ctx.classifyAndSave = [=] { return WakeOutcome{QString::fromLatin1(bootClass), 190000}; };
        return CompleteRun(ctx);
    }
    int32_t Elapsed() { return TickElapsed(clock.Now(), state.startTick); }
    int ServerPings() {
        return int(std::count(probes.pingLog.begin(), probes.pingLog.end(), PackIPv4(kServer)));
    }
    std::vector<uint32_t> Pings() { return probes.pingLog; }
    int Count(const QString& problem) { return int(problems.count(problem)); }

    FakeClock clock;
    ScriptedWindow window;
    RecordingListener seen;
    RunEvents events;
    ScriptedProbes probes;
    Settings settings;
    WakeStats stats;
    CycleState state;
    int composes = 0;
    PredictionStep predicted;
    std::vector<int> gadgets;
    std::function<void(int gadget)> onGadget;  // what the handler does besides recording (a field read)
    QStringList& problems = seen.problems;
};
