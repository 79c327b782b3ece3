/*
 * Checks the prediction shown while a server wakes and the averages it feeds on. One group of
 * tests steps elapsed times through UpdatePrediction, which returns a bar value and may report a
 * step, with a PredictionState carried from one update to the next. Another hands finished wake
 * times to ClassifyWake, which names the boot class and updates the WakeStats in place. The last
 * tests build a WakeUp from the clock and fold it into a history record with CountWakeUp. Expected
 * values are mostly tables of worked figures, so a changed limit, weight or rounding shows up as a
 * wrong number.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "common/numbers.h"
#include "history/wake_class.h"
#include "tests/history/history_test_util.h"
#include "tests/support/fake_clock.h"

namespace {

// Collects the steps that the prediction reports, as the cycle would show them.
struct StepLog {
    // Returns the bar for the caller to check and keeps the step aside. `state` belongs to the
    // caller and must be the same variable for a whole run, because the next step depends on it.
    int32_t Update(int32_t elapsedMs, const WakeStats& stats, PredictionState& state) {
        const PredictionStep step = UpdatePrediction(elapsedMs, stats, state);
        // PredictionNone here means that this update reports no step; the bar may still have moved
        // into another band.
        if (step.steppedTo != PredictionNone) steps.append(step.steppedTo);
        return step.bar;
    }
    QVector<PredictionState> steps;
};

}  // namespace

// The figures come from averages of 10000 warm and 40000 cold. A band ends at 1.3 times its
// average, so warm gives way at 13000 and cold at 52000. Inside a band the bar is elapsed × 920 /
// average, cut to a whole number and capped at 1000: 13000 × 920 / 40000 = 299. The late band runs
// against 180000 instead: 52000 × 1000 / 180000 = 288.
TEST(Prediction, DefaultBandsAndBarValues) {
    struct Case {
        int32_t e;
        int32_t bar;
        PredictionState state;
    };
    // Each update starts from the state the band before leaves, as in a run.
    const Case cases[] = {
        {5000, 460, PredictionWarm},     {10000, 920, PredictionWarm},
        {12999, 1000, PredictionWarm},   {13000, 299, PredictionCold},
        {51999, 1000, PredictionCold},
        {52000, 288, PredictionLate},    {179999, 999, PredictionLate},
        {180000, 1000, PredictionFailed}, {2000000000, 1000, PredictionFailed},
    };
    const WakeStats stats;
    StepLog window;
    PredictionState state = PredictionNone;
    for (const Case& c : cases) {
        EXPECT_EQ(window.Update(c.e, stats, state), c.bar) << c.e;
        EXPECT_EQ(state, c.state) << c.e;
    }
    // One entry per band although the bands get several updates: a step is reported on entry only.
    const QVector<PredictionState> expected{PredictionWarm,
                                PredictionCold,
                                PredictionLate,
                                PredictionFailed};
    EXPECT_EQ(window.steps, expected);
}

// A step is reported only when the band directly before it was reached. If an update skips a band,
// later bands still drive the bar but add no step. In the last case 60000 lies past 52000, so the
// bar reads 60000 × 1000 / 180000 = 333 while the list keeps only the warm step.
TEST(Prediction, PassedOverBandsFreezeTheLed) {
    struct Case {
        const char* name;
        WakeStats stats;
        QVector<int32_t> times;
        QVector<int32_t> bars;
        QVector<PredictionState> leds;
    };
    const Case cases[] = {
        // Warm band below 13 ms, gone before the first update: the LED stays white.
        {"warm average 10", Stats(0, 10, 25000, 40000), {150, 30000, 60000, 190000},
         {3, 690, 333, 1000}, {}},
        // The cold band reaches past the failure limit: the late band is empty.
        {"cold average 150000", Stats(0, 10000, 25000, 150000),
         {1000, 20000, 163043, 163044, 194999, 195000, 400000},
         {92, 122, 999, 1000, 1000, 1000, 1000},
         {PredictionWarm, PredictionCold}},
        // A jump from the warm band straight to the late one.
        {"jump over cold", Stats(0, 10000, 25000, 40000), {1000, 60000, 200000},
         {92, 333, 1000}, {PredictionWarm}},
    };
    for (const Case& c : cases) {
        StepLog window;
        // Starts afresh for each case; a state left by the case before would change which steps
        // are reported.
        PredictionState state = PredictionNone;
        for (int i = 0; i < c.times.size(); ++i) {
            EXPECT_EQ(window.Update(c.times[i], c.stats, state), c.bars[i])
                << c.name << " at " << c.times[i];
        }
        EXPECT_EQ(window.steps, c.leds) << c.name;
    }
}

// The overall average is positive in all three cases, so the warm and cold averages alone switch
// the prediction off. The bar then stays at 0 and the state untouched.
TEST(Prediction, NoPredictionWithoutPositiveAverages) {
    const WakeStats cases[] = {Stats(3, 0, 25000, 40000), Stats(3, 10000, 25000, 0),
                               Stats(3, -5, 25000, -1)};
    for (const WakeStats& s : cases) {
        StepLog window;
        PredictionState state = PredictionNone;
        EXPECT_EQ(PredictionApplies(s), 0);
        EXPECT_EQ(window.Update(5000, s, state), 0);
        EXPECT_EQ(state, PredictionNone);
        EXPECT_TRUE(window.steps.isEmpty());
    }
    // The defaults count as usable averages, so a server without history gets a prediction too.
    EXPECT_EQ(PredictionApplies(WakeStats()), 1);
}

TEST(Prediction, HugeAveragesAndTimesStayInRange) {
    // e × 920 overflows 32 bits here; the bar must still follow the formula.
    StepLog window;
    PredictionState state = PredictionNone;
    const WakeStats big = Stats(1, INT32_MAX, INT32_MAX, INT32_MAX);
    EXPECT_EQ(window.Update(1 << 30, big, state), 460);
    EXPECT_EQ(window.Update(INT32_MAX, big, state), 920);
    // 1.3 × INT32_MAX lies beyond any 32-bit time, so even the largest one is still in the warm
    // band.
    EXPECT_EQ(state, PredictionWarm);
    const WakeStats one = Stats(1, 1, 1, 1);
    // A negative elapsed time gives an empty bar, not a negative one.
    EXPECT_EQ(window.Update(INT32_MIN, one, state), 0);
}

TEST(Rounding, HalvesGoToEven) {
    EXPECT_EQ(RoundHalfEven(double(10000) * 1.3), 13000);
    EXPECT_EQ(RoundHalfEven(double(5) * 0.5), 2);   // 2.5
    EXPECT_EQ(RoundHalfEven(double(7) * 0.5), 4);   // 3.5
    EXPECT_EQ(RoundHalfEven(double(-5) * 0.5), -2); // -2.5
    EXPECT_EQ(RoundHalfEven(double(9) * 1.05), 9);  // 9.45
    EXPECT_EQ(RoundHalfEven(double(INT32_MAX) * 1.3), 2791728741);
    // Values outside the 64-bit range end at its limits, and NaN becomes 0.
    EXPECT_EQ(RoundHalfEven(1e300), INT64_MAX);
    EXPECT_EQ(RoundHalfEven(-1e300), INT64_MIN);
    EXPECT_EQ(RoundHalfEven(std::nan("")), 0);
}

// Old averages weigh count + 1, at most 10, against the new time. A warm warm time counts four
// times in the warm average: (10000 + 4 × 8000) / 5 = 8400. A warm one counts once there and half
// as much in the cold average: (2 × 40000 + 20000) / 3 = 33333. Cold and cold cold mirror this.
// The overall average takes each of these times once; hot and fail change no average.
TEST(Classify, FiguresOfTheRules) {
    struct Case {
        const char* name;
        WakeStats before;
        int32_t t;
        const QString& bootClass;
        WakeStats after;
    };
    const WakeStats d;
    const Case cases[] = {
        {"hot", d, 1500, kBootHot, Stats(1, 10000, 25000, 40000)},
        {"warm warm", d, 8000, kBootWarmWarm, Stats(1, 8400, 16500, 40000)},
        {"warm", d, 20000, kBootWarm, Stats(1, 15000, 22500, 33333)},
        {"cold", d, 41000, kBootCold, Stats(1, 20333, 33000, 40500)},
        {"cold cold", d, 100000, kBootColdCold, Stats(1, 10000, 62500, 88000)},
        {"fail", d, 200000, kBootFail, Stats(1, 10000, 25000, 40000)},
        {"boundary 1999 is hot", d, 1999, kBootHot, Stats(1, 10000, 25000, 40000)},
        {"boundary 9500 is warm", d, 9500, kBootWarm, Stats(1, 9750, 17250, 29833)},
        {"boundary 42000 is cold cold", d, 42000, kBootColdCold, Stats(1, 10000, 33500, 41600)},
        {"179999 is cold cold", d, 179999, kBootColdCold, Stats(1, 10000, 102499, 151999)},
        {"clamp after warm warm", Stats(5, 30000, 20000, 40000), 25000, kBootWarmWarm,
         Stats(6, 20714, 20714, 40000)},
        {"count 24 weighs 10", Stats(24, 9000, 24000, 41000), 15234, kBootWarm,
         Stats(25, 9566, 23203, 39773)},
    };
    for (const Case& c : cases) {
        // A copy, since ClassifyWake writes the new count and averages into its argument.
        WakeStats s = c.before;
        EXPECT_EQ(ClassifyWake(c.t, s), c.bootClass) << c.name;
        EXPECT_EQ(s.wakeCount, c.after.wakeCount) << c.name;
        EXPECT_EQ(s.warmAverageMs, c.after.warmAverageMs) << c.name;
        EXPECT_EQ(s.overallAverageMs, c.after.overallAverageMs) << c.name;
        EXPECT_EQ(s.coldAverageMs, c.after.coldAverageMs) << c.name;
    }
}

TEST(Classify, BadCountsAndExtremeValuesAreSafe) {
    // -2 and -5 would make a divisor zero; they count as no earlier wake-up.
    for (int32_t count : {-2, -5, INT32_MIN}) {
        WakeStats s = Stats(count, 10000, 25000, 40000);
        EXPECT_EQ(ClassifyWake(8000, s), kBootWarmWarm) << count;
        EXPECT_EQ(s.wakeCount, 1) << count;
        EXPECT_EQ(s.warmAverageMs, 8400) << count;
    }
    WakeStats top = Stats(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX);
    EXPECT_EQ(ClassifyWake(100000, top), kBootWarmWarm);
    EXPECT_EQ(top.wakeCount, INT32_MAX);
    // The old average weighs its top of 10 and the time 4, hence 14. The sum needs 64 bits, as
    // INT32_MAX × 10 does not fit in 32.
    EXPECT_EQ(top.warmAverageMs, (int64_t{INT32_MAX} * 10 + 400000) / 14);
    EXPECT_LE(top.warmAverageMs, top.overallAverageMs);
    EXPECT_LE(top.overallAverageMs, top.coldAverageMs);

    WakeStats low = Stats(3, INT32_MIN, INT32_MIN, INT32_MIN);
    // The time alone decides on a fail, so the senseless averages are neither used nor changed.
    EXPECT_EQ(ClassifyWake(INT32_MAX, low), kBootFail);
    EXPECT_EQ(low.warmAverageMs, INT32_MIN);
}

TEST(Classify, FinishedWakeUpIsMeasuredFromTheStartTick) {
    FakeClock clock(50000);
    Settings settings;
    settings.serverAddress = QStringLiteral("192.168.0.6");
    settings.macAddress = QStringLiteral("01:23:45:67:89:AB");
    const int32_t start = clock.Now();
    // FinishedWakeUp gets only the start tick and reads the end from the clock, so the fake must
    // be moved on before the call.
    clock.Advance(15234);
    const WakeUp wake = FinishedWakeUp(start, QStringLiteral("02/03/2024 07:05:03"), settings,
                                       QStringLiteral("unresolved"));
    EXPECT_EQ(wake.wakeTimeMs, 15234);
    EXPECT_EQ(wake.dateStamp, QStringLiteral("02/03/2024 07:05:03"));
    EXPECT_EQ(wake.serverName, QStringLiteral("unresolved"));
    EXPECT_EQ(wake.serverAddress, settings.serverAddress);
    EXPECT_EQ(wake.macAddress, settings.macAddress);

    // Measured across the tick counter's wrap.
    clock.Set(INT32_MAX - 500);
    const int32_t lateStart = clock.Now();
    // The counter passes INT32_MAX after 500 ticks and goes on from the negative end; the
    // difference must still come out as 2000.
    clock.Advance(2000);
    EXPECT_EQ(FinishedWakeUp(lateStart, QString(), settings, QString()).wakeTimeMs, 2000);
}

// The rule a save applies under the lock: the line as the file holds it then,
// and this run's one wake-up, give the server's new line.
TEST(Classify, WakeUpCountsIntoTheLineAsRead) {
    struct Case {
        const char* what;
        WakeStats line;
        const char* lineName;
        const char* runName;
        int32_t t;
        const QString& bootClass;
        WakeStats after;
        // The run's name if it has one, otherwise the name the line already held.
        const char* newName;
    };
    const WakeStats none;  // no line yet: the defaults
    const Case cases[] = {
        {"first wake-up", none, "", "", 20000, kBootWarm, Stats(1, 15000, 22500, 33333), ""},
        {"the line's averages and count weigh", Stats(24, 9000, 24000, 41000), "nas", "", 15234,
         kBootWarm, Stats(25, 9566, 23203, 39773), "nas"},
        {"the run's name wins", Stats(24, 9000, 24000, 41000), "nas", "nas.lan", 15234, kBootWarm,
         Stats(25, 9566, 23203, 39773), "nas.lan"},
        {"hot counts, averages stay", Stats(7, 1, 2, 3), "nas", "", 1500, kBootHot,
         Stats(8, 1, 2, 3), "nas"},
        {"fail counts, averages stay", Stats(7, 9000, 24000, 41000), "", "", 200000, kBootFail,
         Stats(8, 9000, 24000, 41000), ""},
        {"a negative count is none", Stats(-5, 10000, 25000, 40000), "", "", 8000,
         kBootWarmWarm, Stats(1, 8400, 16500, 40000), ""},
        {"the count stops at its top", Stats(INT32_MAX, 10000, 25000, 40000), "", "", 1500,
         kBootHot, Stats(INT32_MAX, 10000, 25000, 40000), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WakeUp wake;
        wake.dateStamp = QStringLiteral("02/03/2024 07:05:03");
        wake.serverName = QString::fromUtf8(c.runName);
        wake.serverAddress = QStringLiteral("192.168.0.6");
        wake.macAddress = QStringLiteral("01:23:45:67:89:AB");
        wake.wakeTimeMs = c.t;
        const CountedWake counted = CountWakeUp(c.line, QString::fromUtf8(c.lineName), wake);
        EXPECT_EQ(counted.bootClass, c.bootClass);
        HistoryRecord expected;
        expected.dateStamp = wake.dateStamp;
        expected.serverName = QString::fromUtf8(c.newName);
        expected.serverAddress = wake.serverAddress;
        expected.macAddress = wake.macAddress;
        expected.wakeCount = c.after.wakeCount;
        expected.warmAverageMs = c.after.warmAverageMs;
        expected.overallAverageMs = c.after.overallAverageMs;
        expected.coldAverageMs = c.after.coldAverageMs;
        // The comment holds this run's raw time and class, not an average.
        expected.comment = QString::number(c.t) + u' ' + c.bootClass + QStringLiteral(" *");
        // Compares whole records, so a field that CountWakeUp fails to carry over from the wake-up
        // shows here.
        EXPECT_EQ(counted.record, expected);
    }
}
