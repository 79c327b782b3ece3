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

// The whole step at the end of a successful run: measures the wake-up from
// `startTick` to TickNow() into `wakeTimeMs`, classifies it, updates `stats`
// and adds the server's new record, marked as the latest, to `store`. Gives
// the class.
QString ClassifyAndRecord(int32_t startTick, const QString& dateStamp, const Settings& settings,
                          const QString& serverName, WakeStats& stats, HistoryStore& store,
                          int32_t& wakeTimeMs);
