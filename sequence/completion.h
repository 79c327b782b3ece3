#pragma once
// The end of a run: the final fill of the bar, the wait for a ping worker that
// may still run, the history update, and the hold (fail wait or linger).
#include <QString>
#include <cstdint>
#include <functional>

#include "common/settings.h"
#include "sequence/cycle_state.h"
#include "sequence/run_events.h"

class WindowPort;
class ProbePort;

struct CompletionContext {
    const Settings& settings;
    CycleState& state;
    WindowPort& window;
    RunEvents& events;
    ProbePort& probes;
    // Classifies the wake-up, updates the statistics and rewrites the history.
    std::function<WakeOutcome()> classifyAndSave;
    // No one can close a window that is not on any screen: the fail hold is skipped.
    bool windowCanBeClosed = true;
};

constexpr int32_t kLingerCapMs = 180000;

// The linger for a positive `lingerMs`, stretched by the wake-up class.
int32_t StretchLinger(int32_t lingerMs, const QString& bootClass, int32_t wakeTimeMs);

// Gives the class of the run (empty when not classified), which it also tells as the run's end.
WakeOutcome CompleteRun(CompletionContext& ctx);
