#pragma once
// The check cycle: adapter, router, wake and server stages, over and over, until
// the server answers (run mode) or the user quits. It reads time only through
// TickNow, takes the window's events and touches the network only through
// their seams, and tells what happens through RunEvents.
#include <QString>
#include <cstdint>
#include <functional>

#include "common/settings.h"
#include "history/wake_class.h"
#include "sequence/cycle_state.h"
#include "sequence/probe_port.h"

class WindowPort;
class RunEvents;

struct CycleContext {
    const Settings& settings;  // what the user asked for; edits reach it through the gadget handler
    WakeStats& stats;
    CycleState& state;
    WindowPort& window;  // events in; configuration mode's route text out
    RunEvents& events;   // the LEDs, texts, bar and problems out
    ProbePort& probes;
    // Configuration mode: rebuilds the command line at the start of every stage.
    std::function<void()> composeCommandLine;
    // Every gadget event goes here (the configuration layout's fields and buttons).
    std::function<void(int gadget)> handleGadgetEvent;
    // Run mode with a usable history: the predicted progress and the history
    // LED's step, which the cycle shows.
    std::function<PredictionStep()> updatePrediction;
};

void RunCheckCycle(CycleContext& ctx);
