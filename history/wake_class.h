#pragma once
// How long a server takes to wake: the prediction shown while the run waits,
// and the class of a finished wake-up with the update of the running averages.
#include <QString>
#include <cstdint>

#include "common/settings.h"
#include "history/history_file.h"

// Moves only forward, one step at a time; the history LED follows each step
// (the colours are the caller's to show).
enum PredictionState {
    PredictionNone = 0,
    PredictionWarm = 1,     // green
    PredictionCold = 2,     // yellow
    PredictionLate = 3,     // red
    PredictionFailed = 4,   // cyan
};

// The six wake-up classes, spelled as they are written to the file.
inline const QString kBootHot = QStringLiteral("hot");
inline const QString kBootWarmWarm = QStringLiteral("warm warm");
inline const QString kBootWarm = QStringLiteral("warm");
inline const QString kBootCold = QStringLiteral("cold");
inline const QString kBootColdCold = QStringLiteral("cold cold");
inline const QString kBootFail = QStringLiteral("fail");

constexpr int32_t kFailLimitMs = 180000;
constexpr int32_t kHotLimitMs = 2000;

// 1 when the averages allow a prediction (warm and cold both above 0).
int PredictionApplies(const WakeStats& stats);

// One look at the prediction: the bar's new value, and the state stepped into
// when this look moved it (PredictionNone when it stayed).
struct PredictionStep {
    int32_t bar = 0;
    PredictionState steppedTo = PredictionNone;
};

// The bar (0..1000) for `elapsedMs` since the start of the run, stepping
// `state` on. Without PredictionApplies nothing changes and the bar is 0.
PredictionStep UpdatePrediction(int32_t elapsedMs, const WakeStats& stats, PredictionState& state);

// Classifies a wake-up of `wakeTimeMs`, raises the count (a negative one counts
// as 0) and updates the averages; gives the class.
QString ClassifyWake(int32_t wakeTimeMs, WakeStats& stats);

// How one wake-up changes its server's line: `line` holds the statistics the
// line has (the defaults of WakeStats when there is none) and `lineName` its
// name. ClassifyWake on those statistics gives the class and the new count and
// averages; the new line has the run's date stamp, MAC address and name (the
// line's name when the run has none) and the comment "<ms> <class> *".
CountedWake CountWakeUp(const WakeStats& line, const QString& lineName, const WakeUp& wake);

// The run's finished wake-up, measured from `startTick` to TickNow().
WakeUp FinishedWakeUp(int32_t startTick, const QString& dateStamp, const Settings& settings,
                      const QString& serverName);
