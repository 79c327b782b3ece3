#include "sequence/ping_step.h"

#include <algorithm>

#include "common/mac_text.h"
#include "probes/address.h"
#include "sequence/cycle_words.h"
#include "sequence/led_words.h"
#include "sequence/long_texts.h"
#include "sequence/name_lookups.h"
#include "sequence/probe_port.h"
#include "sequence/quick_watch.h"
#include "sequence/server_step.h"
#include "sequence/window_port.h"

namespace {

// The LED rules stay as they are (this machine answers, a broadcast does
// not), but the user learns why such a server can never be the one to wake.
void NoteServerRole(CycleContext& ctx, const QString& address) {
    CycleState& st = ctx.state;
    st.targetProblem = TargetProblemText(address, ctx.probes.RoleOfTarget(address));
    if (st.targetProblem.isEmpty()) return;
    ReportOnce(ctx, st.targetProblem);
    ShowServerNotices(ctx);
}

// White or yellow says little on its own: the text says why. No router
// is no problem; no server leaves nothing to wait for.
void ShowSkipReason(CycleContext& ctx, const PingStage& t) {
    const bool needed = !t.address.isEmpty() || t.info == InfoServer;
    const QString info = !needed ? QString() : t.address.isEmpty() ? NoServerWords() : BadAddressInfo(t.address);
    ShowStageLed(ctx, t, t.address.isEmpty() ? LedWhite : LedYellow, info);
    if (!needed) return;
    ReportOnce(ctx, t.address.isEmpty() ? NoServerWords() : BadAddressWords(t.role, t.address));
    ShowInfo(ctx, t.info, info);
}

}  // namespace

void StartPingStep(CycleContext& ctx) {
    CycleState& st = ctx.state;
    PingStage t = StageTargets(ctx);
    st.lookups.resolving = false;
    if (st.policy.quick && st.stage == StageServer && TakeOverWatch(ctx)) {
        BeginServerStep(ctx, st.serverTarget, ctx.settings.retryMs, st.wake.wokenMac);
        return;
    }
    if (ctx.probes.IsThreadRunning(st.pingThread) ||
        (st.stage == StageServer && ctx.probes.IsThreadRunning(st.watchThread))) {
        // The last echo has not come back yet (or a watch is still ending);
        // this pass fails without a new one.
        st.stepState = StepFailed;
    } else if (IsValidIPv4(t.address)) {
        t.target = t.address;
        PingTarget(ctx, t.target);
    } else if (IsValidHostName(t.address)) {
        StartNameLookup(ctx, t);
    } else {
        t.target.clear();
        if (st.stage == StageServer) st.targetProblem.clear();
        st.stepState = StepSkipped;
        ShowSkipReason(ctx, t);
    }
}

void PingTarget(CycleContext& ctx, const QString& address) {
    CycleState& st = ctx.state;
    const bool server = st.stage == StageServer;
    if (server) NoteServerRole(ctx, address);
    if (st.policy.quick && server) {
        StartWatch(ctx, address);
    } else {
        st.pingThread = StartEchoWorker(ctx, st.pingRequest, PackIPv4(address), 0, st.policy.quick,
                                        server ? st.wake.wokenMac : QString());
    }
    st.stepState = StepPending;
    if (server) BeginServerStep(ctx, address, ctx.settings.retryMs, st.wake.wokenMac);
}

int StartEchoWorker(CycleContext& ctx, PingRequest& request, uint32_t address, int32_t repeatMs, bool wakeMain,
                    const QString& mac) {
    request.address = address;
    const MacAddress woken = ParseMac(mac);
    request.hasMac = woken.valid && !woken.NoDevice() ? 1 : 0;
    std::copy(woken.bytes.begin(), woken.bytes.end(), request.mac);
    request.timeoutMs = ctx.settings.pingTimeoutMs;
    request.repeatMs = repeatMs;
    request.wakeMain = wakeMain ? 1 : 0;
    request.stop.store(0);
    request.result.store(0, std::memory_order_release);
    return ctx.probes.StartPingWorker(&request);
}

void TakePingAnswer(CycleContext& ctx) {
    CycleState& st = ctx.state;
    PingRequest& request = StageRequest(ctx);
    const int32_t rtt = request.result.load(std::memory_order_acquire);
    if (st.stepState != StepPending || st.lookups.resolving) return;
    if (&request == &st.watchRequest && rtt > 0) request.stop.store(1);  // taken: a later stage starts a new watch
    if (st.stage == StageServer && ServerStepApplies(ctx)) {
        st.stepState = LookAtServerStep(ctx, rtt);
        return;
    }
    if (rtt <= 0) return;
    PingStage t = StageTargets(ctx);
    ShowStageLed(ctx, t, LedGreen, AnsweredWords(rtt));
    WriteEchoText(ctx, t, rtt);
    st.stepState = StepPassed;
}

void WriteEchoText(CycleContext& ctx, PingStage& t, int32_t rtt) {
    CycleState& st = ctx.state;
    if (t.info == InfoServer) st.shown.serverLead.clear();
    // A name shows with the address it stands for.
    const bool named = t.target != t.address;
    const QString shown = named ? t.address + QLatin1Char(' ') + t.target : t.address;
    if (shown == t.shownAddress) return;
    const QString shortText = named ? NamedShortPingText(t.address, t.target, rtt) : ShortPingText(rtt);
    if (ctx.settings.configMode || st.slow) {
        // The look-ups run off the main thread; the short text stands in meanwhile.
        LongTextRequest request{st.stage, t.target, shown, named ? t.address : QString(), rtt, shortText};
        RequestLongText(st, request, ctx.window, ctx.probes, &st.shown.infoTexts);
    } else {
        st.infoText = PingTextShown(st, st.stage, shortText);
        ctx.window.SetText(t.info, st.infoText);
        st.shown.infoTexts[t.info] = st.infoText;
    }
}
