#include "history/wake_class.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "common/numbers.h"
#include "common/tick.h"

namespace {

constexpr double kBandFactor = 1.3;
// The bar stands at 920 when the average is reached: with an average of 10000 ms it is full at
// about 10870 ms and stays so until the band ends at 13000.
constexpr int64_t kProgressScale = 920;
// One unit per 180 ms, so the late bar would reach 1000 exactly at kFailLimitMs.
constexpr int64_t kLateStepMs = 180;
constexpr int64_t kProgressFull = 1000;
constexpr int64_t kWeightCap = 10;

// The state moves only on the step from the state just before; the step taken
// is reported so that the caller can show it.
void StepPrediction(PredictionState& state, PredictionState from, PredictionState to,
                    PredictionState& stepped) {
    // A look in the cold band while the state is still PredictionNone moves nothing, because that
    // band only leads on from PredictionWarm.
    if (state != from) return;
    state = to;
    stepped = to;
}

int64_t Scaled(int32_t value, double factor) { return RoundHalfEven(static_cast<double>(value) * factor); }

struct Averages {
    int64_t warm, overall, cold;
};

// The update rules of each class, on the values from before the update. All
// products are taken in 64 bits: an average near 2^31 times the weight does not
// fit in 32, while every weighted mean of 32-bit values does.
QString ClassifyOn(int64_t t, int64_t n, const WakeStats& old, Averages& a) {
    const int64_t w = a.warm, o = a.overall, c = a.cold;
    // With averages of 10000, 20000 and 30000 the limits are 2000 (hot), 9500 (warm warm), 20000
    // (warm), 31500 (cold) and 180000 (cold cold). Hot and fail leave the averages alone.
    if (t < kHotLimitMs) return kBootHot;
    if (t < Scaled(old.warmAverageMs, 0.95)) {
        // An unusually quick wake-up weighs four times: 8000 against 10000 with n = 10 gives
        // 132000 / 14 = 9428, where a single weight would give 9818.
        a.warm = (w * n + 4 * t) / (n + 4);
        a.overall = (o * n + t) / (n + 1);
        return kBootWarmWarm;
    }
    if (t < (w + c + o) / 3) {
        a.warm = (w * n + t) / (n + 1);
        // The average of the other class moves about half as far, since its old value counts 2n
        // times.
        a.cold = (2 * c * n + t) / (2 * n + 1);
        a.overall = (o * n + t) / (n + 1);
        return kBootWarm;
    }
    if (t < Scaled(old.coldAverageMs, 1.05)) {
        a.warm = (2 * w * n + t) / (2 * n + 1);
        a.cold = (c * n + t) / (n + 1);
        a.overall = (o * n + t) / (n + 1);
        return kBootCold;
    }
    // Tested after the cold band, so with a cold average of 175000 a time of 181000 is still cold
    // (limit 183750).
    if (t >= kFailLimitMs) return kBootFail;
    a.cold = (c * n + 4 * t) / (n + 4);
    a.overall = (o * n + t) / (n + 1);
    return kBootColdCold;
}

}  // namespace

// Also keeps the divisions in UpdatePrediction from dividing by zero.
int PredictionApplies(const WakeStats& stats) {
    return stats.warmAverageMs > 0 && stats.coldAverageMs > 0 ? 1 : 0;
}

PredictionStep UpdatePrediction(int32_t elapsedMs, const WakeStats& stats, PredictionState& state) {
    PredictionStep step;
    if (!PredictionApplies(stats)) return step;
    // 64 bits: e × 920 leaves the 32-bit range after about 39 minutes.
    const int64_t e = elapsedMs;
    int64_t bar = kProgressFull;
    if (e < Scaled(stats.warmAverageMs, kBandFactor)) {
        StepPrediction(state, PredictionNone, PredictionWarm, step.steppedTo);
        bar = e * kProgressScale / stats.warmAverageMs;
    } else if (e < Scaled(stats.coldAverageMs, kBandFactor)) {
        StepPrediction(state, PredictionWarm, PredictionCold, step.steppedTo);
        bar = e * kProgressScale / stats.coldAverageMs;
    } else if (e < kFailLimitMs) {
        StepPrediction(state, PredictionCold, PredictionLate, step.steppedTo);
        // The bar falls back here: with a cold average of 30000 this band starts at 39000 ms,
        // which gives 216.
        bar = e / kLateStepMs;
    } else {
        StepPrediction(state, PredictionLate, PredictionFailed, step.steppedTo);
    }
    step.bar = static_cast<int32_t>(std::clamp<int64_t>(bar, 0, kProgressFull));
    return step;
}

QString ClassifyWake(int32_t wakeTimeMs, WakeStats& stats) {
    // A negative count read from elsewhere would make n + 1 or n + 4 zero.
    int32_t count = std::max(stats.wakeCount, 0);
    if (count < INT32_MAX) ++count;
    stats.wakeCount = count;
    // From the tenth wake-up on the weight stays at 10, so later times still move the averages.
    const int64_t n = std::min<int64_t>(kWeightCap, count);

    Averages a{stats.warmAverageMs, stats.overallAverageMs, stats.coldAverageMs};
    const QString bootClass = ClassifyOn(wakeTimeMs, n, stats, a);
    // Keeps warm <= overall <= cold, which the separate updates above do not ensure by themselves.
    a.warm = std::min(a.warm, a.overall);
    a.cold = std::max(a.cold, a.overall);
    stats.warmAverageMs = static_cast<int32_t>(a.warm);
    stats.overallAverageMs = static_cast<int32_t>(a.overall);
    stats.coldAverageMs = static_cast<int32_t>(a.cold);
    return bootClass;
}

CountedWake CountWakeUp(const WakeStats& line, const QString& lineName, const WakeUp& wake) {
    WakeStats stats = line;
    CountedWake counted;
    counted.bootClass = ClassifyWake(wake.wakeTimeMs, stats);
    HistoryRecord& r = counted.record;
    r.dateStamp = wake.dateStamp;
    r.serverName = wake.serverName.isEmpty() ? lineName : wake.serverName;
    r.serverAddress = wake.serverAddress;
    r.macAddress = wake.macAddress;
    r.wakeCount = stats.wakeCount;
    r.overallAverageMs = stats.overallAverageMs;
    r.coldAverageMs = stats.coldAverageMs;
    r.warmAverageMs = stats.warmAverageMs;
    r.comment = QString::number(wake.wakeTimeMs) + QLatin1Char(' ') + counted.bootClass +
                QStringLiteral(" *");
    return counted;
}

WakeUp FinishedWakeUp(int32_t startTick, const QString& dateStamp, const Settings& settings,
                      const QString& serverName) {
    WakeUp wake;
    wake.dateStamp = dateStamp;
    wake.serverName = serverName;
    wake.serverAddress = settings.serverAddress;
    wake.macAddress = settings.macAddress;
    wake.wakeTimeMs = TickElapsed(TickNow(), startTick);
    return wake;
}
