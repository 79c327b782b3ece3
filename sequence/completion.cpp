#include "sequence/completion.h"

#include "common/numbers.h"
#include "common/tick.h"
#include "history/wake_class.h"
#include "sequence/led_words.h"
#include "sequence/long_texts.h"
#include "sequence/probe_port.h"
#include "sequence/run_events.h"
#include "sequence/wait_rule.h"
#include "sequence/window_port.h"

namespace {

int32_t Rounded(double value) { return SaturateToInt32(RoundHalfEven(value)); }

// Every wait of the completion: look-ups that return meanwhile still get
// their long text.
WindowEvent Wait(CompletionContext& ctx, int32_t timeoutMs) {
    WindowEvent ev = ctx.window.WaitEvent(timeoutMs);
    ShowArrivedLongTexts(ctx.state, ctx.events, ctx.probes);
    return ev;
}

bool WorkerRuns(CompletionContext& ctx) {
    return ctx.probes.IsThreadRunning(ctx.state.echoes.pingThread) ||
           ctx.probes.IsThreadRunning(ctx.state.echoes.watchThread);
}

// Quick: the wait ends as soon as no worker runs (the workers wake it as
// they end).
void WaitOutWorker(CompletionContext& ctx) {
    const Settings& s = ctx.settings;
    const bool quick = s.quickMode != 0;
    if (!WorkerRuns(ctx) && (s.configMode || quick)) return;
    int32_t deadline = TickAdd(TickNow(), s.pingTimeoutMs);
    do {
        Wait(ctx, TurnBefore(deadline, s.pingTimeoutMs / 4));  // events are consumed and ignored
    } while (!TickPassed(TickNow(), deadline) && !(quick && !WorkerRuns(ctx)));
}

// Until the window is closed, or, with a run time-out, until that has passed:
// a script that asked for a time limit gets one, whatever the class.
void WaitForClose(CompletionContext& ctx) {
    const int32_t timeoutMs = ctx.settings.timeoutMs;
    const int32_t end = TickAdd(ctx.state.startTick, timeoutMs);
    for (;;) {
        int32_t wait = 1000;
        if (timeoutMs > 0) {
            if (TickPassed(TickNow(), end)) return;
            wait = TurnBefore(end, 1000);
        }
        if (Wait(ctx, wait).kind == EventClose) return;
    }
}

void Linger(CompletionContext& ctx, const WakeOutcome& outcome) {
    int32_t linger = ctx.settings.lingerMs;
    if (linger > 0) linger = StretchLinger(linger, outcome.bootClass, outcome.wakeTimeMs);
    // |INT32_MIN| does not fit; it is far beyond the cap anyway.
    linger = linger == INT32_MIN ? kLingerCapMs : SmallerOf(linger < 0 ? -linger : linger, kLingerCapMs);
    ctx.state.lingeredMs = linger;
    int32_t start = TickNow();
    int32_t end = TickAdd(start, linger);
    for (;;) {
        WindowEvent ev = Wait(ctx, TurnBefore(end, 50));
        if (linger > 1000) {
            ctx.events.ShowProgress(KeepInRange(TickElapsed(TickNow(), start) * 1000 / linger, 0, 1000));
        }
        if (ev.kind == EventClose || TickPassed(TickNow(), end)) return;
    }
}

}  // namespace

int32_t StretchLinger(int32_t lingerMs, const QString& bootClass, int32_t wakeTimeMs) {
    const double l = lingerMs;
    const double t = wakeTimeMs;
    if (bootClass == kBootWarmWarm) return Rounded(l * 1.4 + 500);
    if (bootClass == kBootWarm) return Rounded(l * 1.4 * 1.3 + t / 20 + 1000);
    if (bootClass == kBootCold) return Rounded(l * 1.4 * 1.3 * 1.2 + t / 10 + 1500);
    if (bootClass == kBootColdCold) return Rounded(l * 1.4 * 1.3 * 1.2 * 1.1 + t / 5 + 2000);
    return lingerMs;  // "hot" and no class
}

WakeOutcome CompleteRun(CompletionContext& ctx) {
    const Settings& s = ctx.settings;
    CycleState& st = ctx.state;
    if (!s.configMode && st.stepState == StepPassed) {
        ctx.events.ShowProgress(1000);
        if (st.stage == StageDone && s.historyOn) ShowHistoryAwake(ctx.events);
    }
    WaitOutWorker(ctx);

    WakeOutcome outcome;
    if (s.historyOn && st.stage == StageDone && ctx.classifyAndSave) outcome = ctx.classifyAndSave();

    if (outcome.bootClass == kBootFail) {
        if (ctx.windowCanBeClosed) WaitForClose(ctx);
    } else if (s.lingerMs < 0 && outcome.bootClass == kBootHot) {
        // a hot server needs no settling time
    } else if (s.lingerMs != 0 && st.stage == StageDone) {
        // neither a quit nor a run that gave up lingers
        Linger(ctx, outcome);
    }
    ctx.events.TellRunEnded({st.stage, outcome});
    return outcome;
}
