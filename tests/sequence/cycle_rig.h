#pragma once
// The check cycle on the scripted window and probes, with the hooks recorded.
#include <algorithm>

#include "sequence/check_cycle.h"
#include "tests/sequence/cycle_fakes.h"

inline const QString kServer = QStringLiteral("198.51.100.2");
inline const QString kRouter = QStringLiteral("198.51.100.1");
inline const QString kMac = QStringLiteral("D0:50:99:48:E1:9D");

struct CycleRig {
    explicit CycleRig(int32_t start = 1000) : clock(start), window(clock), probes(clock) {
        window.onWait = [this] { probes.Update(); };
        window.nextWake = [this](int32_t* at) { return probes.NextWake(at); };
        settings.retryMs = 1200;
    }
    void Run() {
        CycleContext ctx{settings, stats, state, window, probes, {}, {}, {}, {}};
        ctx.composeCommandLine = [this] { ++composes; };
        ctx.handleGadgetEvent = [this](int g) { gadgets.push_back(g); };
        ctx.updatePrediction = [this] { return predicted; };
        ctx.reportProblem = [this](const QString& t) { problems.append(t); };
        startTick = clock.Now();
        RunCheckCycle(ctx);
    }
    int32_t Elapsed() { return TickElapsed(clock.Now(), startTick); }
    int ServerPings() {
        return int(std::count(probes.pingLog.begin(), probes.pingLog.end(), PackIPv4(kServer)));
    }

    FakeClock clock;
    ScriptedWindow window;
    ScriptedProbes probes;
    Settings settings;
    WakeStats stats;
    CycleState state;
    int composes = 0;
    PredictionStep predicted;
    int32_t startTick = 0;
    std::vector<int> gadgets;
    QStringList problems;
};

