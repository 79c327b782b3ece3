#pragma once
// The check cycle: adapter, router, wake and server stages, over and over, until
// the server answers (run mode) or the user quits. It reads time only through
// TickNow and touches the window and the network only through their seams.
#include <QString>
#include <cstdint>
#include <functional>

#include "common/settings.h"
#include "history/wake_class.h"
#include "sequence/cycle_state.h"
#include "sequence/probe_port.h"

class WindowPort;

struct CycleContext {
    const Settings& settings;  // what the user asked for; edits reach it through the gadget handler
    WakeStats& stats;
    CycleState& state;
    WindowPort& window;
    ProbePort& probes;
    // Configuration mode: rebuilds the command line at the start of every stage.
    std::function<void()> composeCommandLine;
    // Every gadget event goes here (the configuration layout's fields and buttons).
    std::function<void(int gadget)> handleGadgetEvent;
    // Run mode with a usable history: the predicted progress and the history
    // LED's step, which the cycle shows.
    std::function<PredictionStep()> updatePrediction;
    // A problem that no retry can cure or that the user must see (headless: stderr).
    std::function<void(const QString& text)> reportProblem;
};

void RunCheckCycle(CycleContext& ctx);
