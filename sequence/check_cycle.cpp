#include "sequence/check_cycle.h"

#include "common/numbers.h"
#include "common/tick.h"
#include "history/wake_class.h"
#include "common/ip_address.h"
#include "sequence/cycle_output.h"
#include "sequence/cycle_words.h"
#include "sequence/give_up_hint.h"
#include "sequence/led_words.h"
#include "sequence/long_texts.h"
#include "sequence/name_lookups.h"
#include "sequence/ping_step.h"
#include "sequence/probe_port.h"
#include "sequence/quick_watch.h"
#include "sequence/server_step.h"
#include "sequence/wait_rule.h"
#include "sequence/wake_step.h"
#include "sequence/run_events.h"
#include "sequence/window_port.h"

// The stage machine: each stage runs its step, then waits for window events
// until its deadline, and the cycle advances. The steps live in their own
// files (ping_step with name_lookups and server_step, wake_step, quick_watch);
// each is handed its part of the run record, CycleState, with the settings
// and ports it uses, and what is shown goes through cycle_output.

namespace {

// The settings change during a run only through the gadget handler
// (configuration mode's fields): the targets follow what is typed.
void FollowTypedAddresses(CycleState& st, const Settings& s) {
    st.router.typed = s.routerAddress;
    st.server.typed = s.serverAddress;
}

CycleOutput OutputOf(CycleContext& ctx) { return {ctx.state, ctx.events}; }

ServerStepRun ServerRun(CycleContext& ctx, CycleOutput& out) {
    return {ctx.state.serverStep, ctx.settings, ctx.probes, out};
}

// The router or the server stage's step, on the current stage's target.
PingStepRun StageRun(CycleContext& ctx, CycleOutput& out) {
    CycleState& st = ctx.state;
    return {ctx.settings,       st.policy,         st.slow,      st.stage,      st.stepState,
            StageTarget(st),    st.resolving,   st.echoes,     ServerRun(ctx, out),
            st.wake.wokenMac,   st.targetProblem,  ctx.probes,   out};
}

WakeStepRun WakeRun(CycleContext& ctx, CycleOutput& out) {
    return {ctx.settings, ctx.state.wake, ctx.state.server.resolved, ctx.probes, out};
}

// InfoAdapter is written only when its text changed; the LED every pass.
// A pattern that is not valid says so above the address list.
StepState ShowAdapter(CycleContext& ctx, const AdapterReport& report) {
    CycleOutput out = OutputOf(ctx);
    QString text = report.infoText;
    if (report.answer == AdapterAnswerBadPattern) {
        const QString problem = BadPatternWords(ctx.settings.adapterPattern);
        ReportOnce(out, problem);
        text = problem + QStringLiteral("\r\n") + text;
    }
    if (text != ctx.state.shown.adapterInfo) {
        ctx.state.shown.adapterInfo = text;
        ctx.events.ShowText(RoleAdapter, text);
    }
    const QString& pattern = ctx.settings.adapterPattern;
    const QString subject = LedSubject(LedAdapter, {});
    switch (report.answer) {
        case AdapterAnswerNoPattern:
            ShowLed(out, LedAdapter, LedWhite, subject, {});
            return StepSkipped;
        case AdapterAnswerBadPattern:
            ShowLed(out, LedAdapter, LedYellow, subject, BadPatternWords(pattern));
            return StepSkipped;
        case AdapterAnswerMatched:
            ShowLed(out, LedAdapter, LedGreen, subject, AdapterMatchWords(pattern));
            return StepPassed;
        case AdapterAnswerNoMatch:
            break;
    }
    ShowLed(out, LedAdapter, LedRed, subject, NoAdapterMatchWords(pattern));
    return StepFailed;
}

// Configuration mode: which way the packet and the pings leave, under the
// adapter list; it follows the typed server address at every pass.
void ShowRoute(CycleContext& ctx) {
    const IpAddress typed = ParseIpAddress(ctx.settings.serverAddress);
    const IpAddress& server = typed.IsValid() ? typed : ctx.state.server.resolved;
    QString words;
    if (server.IsValid()) words = RouteWords(server.typed, ctx.probes.DescribeRoute(server));
    if (words == ctx.state.shown.route) return;
    ctx.state.shown.route = words;
    ctx.window.SetText(InfoRoute, words);
}

void RunStep(CycleContext& ctx) {
    CycleState& st = ctx.state;
    switch (st.stage) {
        case StageAdapter:
            st.stepState = StepFailed;
            st.infoText.clear();
            // Without a display the address list is never shown: the answer is enough.
            st.stepState = ShowAdapter(ctx, ctx.events.ShowsTexts() ? ctx.probes.CheckAdapter(ctx.settings.adapterPattern)
                                                                    : ctx.probes.MatchAdapter(ctx.settings.adapterPattern));
            if (ctx.settings.configMode) ShowRoute(ctx);
            break;
        case StageRouter:
        case StageServer: {
            CycleOutput out = OutputOf(ctx);
            PingStepRun run = StageRun(ctx, out);
            StartPingStep(run);
            break;
        }
        case StageWake: {
            CycleOutput out = OutputOf(ctx);
            WakeStepRun run = WakeRun(ctx, out);
            RunWakeStep(run, st.policy, st.stepState, st.stage);
            break;
        }
        default:
            break;
    }
}

// A wait that would run past the run's time-out is cut short, so the run ends on time.
int32_t WaitBeforeGivingUp(const CycleContext& ctx, int32_t wait) {
    const Settings& s = ctx.settings;
    if (s.configMode || s.timeoutMs <= 0) return wait;
    int32_t left = TickElapsed(TickAdd(ctx.state.startTick, s.timeoutMs), TickNow()) + 1;
    return KeepInRange(left, 0, wait);
}

// The next wait: a quarter (an eighth with the history) of the retry time,
// the last one ending just past the deadline (or the run's time-out).
// Quick: a passed step only looks for events, and a due magic packet
// ends the wait too. A stage that is not used (skipped) holds nothing
// either, so the first magic packet leaves right after start; configuration
// mode keeps its turn there, or a cycle of skipped stages would spin.
int32_t NextWaitMs(const CycleContext& ctx) {
    const Settings& s = ctx.settings;
    int32_t turn = TurnBefore(ctx.state.deadline, s.historyOn ? s.retryMs / 8 : s.retryMs / 4);
    turn = WaitBeforeGivingUp(ctx, turn);
    if (!ctx.state.policy.quick) return turn;
    if (ctx.state.stepState == StepPassed) return 0;
    if (ctx.state.stepState == StepSkipped && !s.configMode) return 0;
    const int32_t magic = MagicDueInMs(ctx.state.wake, ctx.state.policy, s.retryMs);
    return magic >= 0 ? SmallerOf(turn, magic) : turn;
}

void UpdateProgress(CycleContext& ctx) {
    CycleState& st = ctx.state;
    if (ctx.settings.historyOn && PredictionApplies(ctx.stats) && ctx.updatePrediction) {
        const PredictionStep step = ctx.updatePrediction();
        if (step.steppedTo != PredictionNone) ShowPrediction(ctx.events, step.steppedTo);
        st.progress = step.bar;
    } else {
        st.progress = LargerOf(st.progress, 200 * static_cast<int32_t>(st.stage));
    }
    ctx.events.ShowProgress(st.progress);
}

bool IcmpMissing(CycleContext& ctx) {
    CycleState& st = ctx.state;
    return st.stepState == StepPending && !st.resolving &&
           StageRequest(st.echoes, st.policy, st.stage).icmpUnavailable.load(std::memory_order_acquire) != 0;
}

// With `status` no ICMP socket ends the run: no retry can cure it.
void HaltWithoutIcmp(CycleContext& ctx) {
    CycleOutput out = OutputOf(ctx);
    ProbedTarget& t = StageTarget(ctx.state);
    ShowStageLed(out, t, LedRed, IcmpUnavailableAdvice());
    t.shown.clear();
    ReportOnce(out, IcmpUnavailableAdvice());
    if (TargetInfo(t) != InfoServer) ShowInfo(out, TargetInfo(t), QString());
    ShowInfo(out, InfoServer, ctx.state.shown.serverLead);
    ctx.state.stepState = StepFailed;
    ctx.state.stage = StageIncurable;
}

// The run's time-out counts from startTick; a server that has just
// answered is not given up on.
bool GiveUpDue(const CycleContext& ctx) {
    const Settings& s = ctx.settings;
    if (s.configMode || s.timeoutMs <= 0) return false;
    if (ctx.state.stage == StageServer && ctx.state.stepState == StepPassed) return false;
    return TickPassed(TickNow(), TickAdd(ctx.state.startTick, s.timeoutMs));
}

// The facts the give-up hint is picked from: the way to where the server
// was last known to be.
QString GiveUpHintFor(CycleContext& ctx) {
    const IpAddress& resolved = ctx.state.server.resolved;
    const IpAddress target = !resolved.typed.isEmpty() ? resolved : ParseIpAddress(ctx.settings.serverAddress);
    GiveUpFacts facts;
    if (target.IsValid()) facts.route = ctx.probes.DescribeRoute(target);
    if (facts.route.found) facts.carrier = ctx.probes.LinkHasCarrier(facts.route.interfaceName);
    facts.broadcastGiven = !ctx.settings.broadcastAddress.isEmpty();
    return GiveUpHint(facts);
}

void GiveUp(CycleContext& ctx) {
    CycleState& st = ctx.state;
    const Settings& s = ctx.settings;
    CycleOutput out = OutputOf(ctx);
    st.resolving = false;
    // A host that answered but did not count gives its reason, and its
    // LED stays as it was: yellow for a host that is up, red for another host.
    const QString why = ServerStepApplies(st.serverStep, s) ? st.serverStep.lastFailure : QString();
    if (why.isEmpty()) {
        ShowLed(out, LedServer, LedRed, LedSubject(LedServer, s.serverAddress, st.server.resolved.typed),
                NoAnswerInfo(s.timeoutMs));
    }
    st.server.shown.clear();
    // A server that never answered may never have got the packet: one hint
    // says what the sender knows. One that answered is up, and a run with no
    // packet to send has told why already: neither needs one.
    const QString hint = why.isEmpty() && st.wake.hasPacket ? GiveUpHintFor(ctx) : QString();
    ShowInfo(out, InfoServer,
             why.isEmpty() ? NoAnswerInfo(s.timeoutMs) + (hint.isEmpty() ? QString() : QStringLiteral("; ") + hint)
                           : GaveUpWhyInfo(why, s.timeoutMs));
    ReportOnce(out, why.isEmpty() ? GiveUpWords(s.serverAddress, s.timeoutMs)
                                  : GiveUpWhyWords(s.serverAddress, s.timeoutMs, why));
    if (!hint.isEmpty())
        ReportOnce(out, ServerNoteWords(s.serverAddress, hint));
    ctx.events.TellGaveUp(hint);
    st.stage = StageTimedOut;
}

// Whether the server has had longer than a normal resume to wake: the
// history's average of its cold wake-ups (a server with a line of its own),
// else the fixed bound.
bool FairResumeOver(const CycleContext& ctx) {
    const WakeMemory& wake = ctx.state.wake;
    if (!wake.firstSent) return false;
    const WakeStats& stats = ctx.stats;
    const int32_t cold = ctx.settings.historyOn && stats.wakeCount > 0 ? stats.coldAverageMs : 0;
    return HintIsDue(TickElapsed(TickNow(), wake.firstSentTick), cold);
}

// Step 6 of the cycle: a ping that got no positive answer in time fails.
void FailPendingPing(CycleContext& ctx) {
    CycleState& st = ctx.state;
    CycleOutput out = OutputOf(ctx);
    ServerStepRun server = ServerRun(ctx, out);
    if (st.stage == StageServer && !st.resolving && ServerStepApplies(st.serverStep, ctx.settings) &&
        FailServerStep(server)) {
        st.stepState = StepFailed;
        return;
    }
    ProbedTarget& t = StageTarget(st);
    if (st.resolving) {
        // The name service did not answer within the stage; its look-up
        // may still finish and is taken up by the next stage.
        NameNotResolved(t, st.resolving, st.stepState, out);
        return;
    }
    const bool noIcmp = IcmpMissing(ctx);
    ShowStageLed(out, t, LedRed, noIcmp ? IcmpUnavailableAdvice() : NoAnswerWithinWords(ctx.settings.retryMs));
    t.shown.clear();
    if (st.stage == StageServer && noIcmp) ReportOnce(out, IcmpUnavailableAdvice());
    // A server still silent in slow mode, a packet sent every pass, longer
    // than it should take to resume: its text says what the sender knows of
    // why (the LED's red alone says nothing).
    const bool hinted = st.stage == StageServer && !noIcmp && st.slow && !ctx.settings.configMode &&
                        st.wake.hasPacket && st.targetProblem.isEmpty() && FairResumeOver(ctx);
    ShowInfo(out, TargetInfo(t), hinted ? GiveUpHintFor(ctx) : QString());
    st.stepState = StepFailed;
}

// The answers that may have come: the name look-up's, then the echo's.
void TakeAnswers(CycleContext& ctx) {
    CycleOutput out = OutputOf(ctx);
    PingStepRun run = StageRun(ctx, out);
    if (ctx.state.resolving) TakeResolvedName(run);
    TakePingAnswer(run);
}

// A sign of life acts only in the server stage, while its step is pending.
// Gives the ms until a sign held back may act, else -1.
int32_t EchoIfLifeShows(CycleContext& ctx) {
    CycleState& st = ctx.state;
    if (st.stage != StageServer || !st.policy.watchesLife || st.stepState != StepPending || st.resolving)
        return -1;
    CycleOutput out = OutputOf(ctx);
    ServerStepRun server = ServerRun(ctx, out);
    return EchoOnSignOfLife(server, st.echoes, st.deadline);
}

// More wakes than a turn can hold are a flood: the turn then ends early.
constexpr int kMostWakesInATurn = 10000;

// One turn of the wait for window events. Quick ends it at every wake of the
// main thread (an answer of its watch). The default run (and configuration
// mode) waits out the rest of the turn after a wake, which may only let a
// sign of life bring an echo forward: its schedule is the same with the link
// watch as without, and an answer is read at the end of the wait in which
// it came, whichever thread saw it first. A window event ends it at once.
WindowEvent WaitTurn(CycleContext& ctx) {
    const int32_t turn = NextWaitMs(ctx);
    if (ctx.state.policy.quick) return ctx.window.WaitEvent(turn);
    const int32_t end = TickAdd(TickNow(), turn);
    int32_t wait = turn;
    for (int wakes = 0; wakes < kMostWakesInATurn; ++wakes) {
        const WindowEvent ev = ctx.window.WaitEvent(wait);
        const int32_t left = TickElapsed(end, TickNow());
        if (ev.kind != EventNone || left <= 0) return ev;
        const int32_t held = EchoIfLifeShows(ctx);
        wait = held > 0 ? SmallerOf(left, held) : left;
    }
    return {};
}

bool WatchCutsStageShort(CycleContext& ctx) {
    CycleState& st = ctx.state;
    return WatchCutsStageShort(st.echoes, st.policy, st.stage, st.server.resolved);
}

void WaitLoop(CycleContext& ctx) {
    CycleState& st = ctx.state;
    const Settings& s = ctx.settings;
    for (;;) {
        TakeAnswers(ctx);
        EchoIfLifeShows(ctx);
        if (WatchCutsStageShort(ctx)) return;
        if (s.exitStatus && IcmpMissing(ctx)) {
            HaltWithoutIcmp(ctx);
            return;
        }
        {
            CycleOutput out = OutputOf(ctx);
            WakeStepRun wake = WakeRun(ctx, out);
            SendMagicWhenDue(wake, st.policy, st.stage);
        }
        if (StageEndsCycle(st.stage)) return;
        const WindowEvent ev = WaitTurn(ctx);
        ShowArrivedLongTexts(st, ctx.events, ctx.probes, &st.shown.infoTexts);
        if (!s.configMode) UpdateProgress(ctx);
        if (ev.kind == EventGadget) {
            if (ctx.handleGadgetEvent) ctx.handleGadgetEvent(ev.gadget);
            FollowTypedAddresses(st, s);
        } else if (ev.kind == EventShortcut || ev.kind == EventClose) {
            st.stage = StageQuit;
        }
        if (st.stage == StageQuit) return;
        if (st.policy.quick) {
            // An answer has woken the wait: take it now, not a turn later.
            TakeAnswers(ctx);
            if (WatchCutsStageShort(ctx)) return;
        }
        if (GiveUpDue(ctx)) {
            GiveUp(ctx);
            return;
        }
        if (TickPassed(TickNow(), st.deadline)) return;
        if (st.stepState == StepPassed && (!st.slow || st.policy.quick)) return;
        if (st.stepState == StepSkipped) return;
    }
}

void Advance(CycleContext& ctx) {
    CycleState& st = ctx.state;
    const Settings& s = ctx.settings;
    if (st.echoes.watchAnswered && !StageEndsCycle(st.stage)) {
        // Quick: the server answered the watch; its stage takes the answer at once.
        st.echoes.watchAnswered = false;
        st.stage = StageServer;
        return;
    }
    switch (st.stage) {
        case StageAdapter: st.stage = StageRouter; break;
        case StageRouter: st.stage = StageWake; break;
        case StageWake: st.stage = StageServer; break;
        case StageServer:
            if (s.configMode || st.stepState == StepFailed) {
                st.stage = StageAdapter;
                st.slow = true;  // a server that failed once is watched the slow way from now on
            } else if (s.requireAll && (ctx.events.Led(RoleAdapter) == LedRed || ctx.events.Led(RoleRouter) == LedRed)) {
                st.stage = StageServer;
            } else {
                st.stage = StageDone;
            }
            break;
        default: break;
    }
}

}  // namespace

void RunCheckCycle(CycleContext& ctx) {
    CycleState& st = ctx.state;
    const Settings& s = ctx.settings;
    st.policy = PolicyOf(s);
    FollowTypedAddresses(st, s);
    st.slow = s.slowMode != 0;
    st.stage = StageAdapter;
    for (;;) {
        if (s.configMode && ctx.composeCommandLine) ctx.composeCommandLine();
        RunStep(ctx);
        if (!StageEndsCycle(st.stage)) {
            st.deadline = TickAdd(TickNow(), s.retryMs);
            WaitLoop(ctx);
            // A stage that the server's answer cut short leaves its ping undecided.
            if (st.stepState == StepPending && !StageEndsCycle(st.stage) && !st.echoes.watchAnswered)
                FailPendingPing(ctx);
            Advance(ctx);
        }
        if (StageEndsCycle(st.stage)) break;
    }
    EndWatch(st.echoes, st.policy);
    EndLifeWatch(st.serverStep);
    if (s.servicePort > 0) ctx.probes.EndServiceTry();  // a quit may leave one waiting
    DropNameLookup(st.router, ctx.probes);
    DropNameLookup(st.server, ctx.probes);
}
