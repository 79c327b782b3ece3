#include "sequence/ping_step.h"

#include "common/host_name.h"
#include "common/ip_address.h"
#include "sequence/cycle_words.h"
#include "sequence/echo_order.h"
#include "sequence/led_words.h"
#include "sequence/long_texts.h"
#include "sequence/name_lookups.h"
#include "sequence/probe_port.h"
#include "sequence/quick_watch.h"
#include "sequence/run_events.h"

namespace {

// The LED rules stay as they are (this machine answers, a broadcast does
// not), but the user learns why such a server can never be the one to wake.
void NoteServerRole(PingStepRun& run, const IpAddress& address) {
    run.targetProblem = TargetProblemText(address.typed, run.probes.RoleOfTarget(address));
    if (run.targetProblem.isEmpty()) return;
    ReportOnce(run.out, run.targetProblem);
    ShowServerNotices(run.out);
}

// White or yellow says little on its own: the text says why. No router
// is no problem; no server leaves nothing to wait for.
void ShowSkipReason(PingStepRun& run) {
    const ProbedTarget& t = run.target;
    const bool needed = !t.typed.isEmpty() || TargetInfo(t) == InfoServer;
    const QString info = !needed ? QString() : t.typed.isEmpty() ? NoServerWords() : BadAddressInfo(t.typed);
    ShowStageLed(run.out, t, t.typed.isEmpty() ? LedWhite : LedYellow, info);
    if (!needed) return;
    ReportOnce(run.out, t.typed.isEmpty() ? NoServerWords() : BadAddressWords(TargetRoleWord(t), t.typed));
    ShowInfo(run.out, TargetInfo(t), info);
}

// The echo's own text: the short one at once, the long one once its
// look-ups have returned; not again for an address already shown.
void WriteEchoText(PingStepRun& run, int32_t rtt) {
    const ProbedTarget& t = run.target;
    CycleState& st = run.out.state;
    if (TargetInfo(t) == InfoServer) st.shown.serverLead.clear();
    // A name shows with the address it stands for.
    const bool named = t.resolved.typed != t.typed;
    const QString shown = named ? t.typed + QLatin1Char(' ') + t.resolved.typed : t.typed;
    if (shown == t.shown) return;
    const QString shortText = named ? NamedShortPingText(t.typed, t.resolved.typed, rtt) : ShortPingText(rtt);
    if (run.settings.configMode || run.slow) {
        // The look-ups run off the main thread; the short text stands in meanwhile.
        LongTextRequest request{run.stage, t.resolved.typed, shown, named ? t.typed : QString(), rtt, shortText};
        RequestLongText(st, request, run.out.events, run.probes, &st.shown.infoTexts);
    } else {
        st.infoText = PingTextShown(st, run.stage, shortText);
        run.out.events.ShowText(RoleOf(TargetInfo(t)), st.infoText);
        st.shown.infoTexts[TargetInfo(t)] = st.infoText;
    }
}

}  // namespace

void StartPingStep(PingStepRun& run) {
    ProbedTarget& t = run.target;
    const bool server = run.stage == StageServer;
    run.resolving = false;
    if (run.policy.quick && server && TakeOverWatch(run.echoes, run.probes, t.resolved)) {
        run.step = StepPending;
        BeginServerStep(run.server, run.policy, t.resolved, run.settings.retryMs, run.wokenMac);
        return;
    }
    const IpAddress typed = ParseIpAddress(t.typed);
    if (run.probes.IsThreadRunning(run.echoes.pingThread) ||
        (server && run.probes.IsThreadRunning(run.echoes.watchThread))) {
        // The last echo has not come back yet (or a watch is still ending);
        // this pass fails without a new one.
        run.step = StepFailed;
    } else if (typed.IsValid()) {
        t.resolved = typed;
        PingTarget(run, typed);
    } else if (IsValidHostName(t.typed)) {
        StartNameLookup(t, run.resolving, run.step, run.probes, run.out);
    } else {
        t.resolved = IpAddress();
        if (server) run.targetProblem.clear();
        run.step = StepSkipped;
        ShowSkipReason(run);
    }
}

void PingTarget(PingStepRun& run, const IpAddress& address) {
    const bool server = run.stage == StageServer;
    if (server) NoteServerRole(run, address);
    EchoOrder order{address, run.settings.pingTimeoutMs, 0, run.policy.quick, server ? run.wokenMac : MacAddress()};
    if (run.policy.quick && server) {
        StartWatch(run.echoes, run.probes, run.policy, order);
        BeginServerStep(run.server, run.policy, address, run.settings.retryMs, run.wokenMac);
    } else {
        if (server) BeginServerStep(run.server, run.policy, address, run.settings.retryMs, run.wokenMac);
        // Where the link is watched, the server echo's end wakes the main thread,
        // so that a sign of life seen while it was out may bring the next forward.
        if (server && run.server.step.life != nullptr) order.wakeMain = true;
        run.echoes.pingThread = StartEchoWorker(run.probes, run.echoes.ping, order);
    }
    run.step = StepPending;
}

void TakePingAnswer(PingStepRun& run) {
    PingRequest& request = StageRequest(run.echoes, run.policy, run.stage);
    const int32_t rtt = request.result.load(std::memory_order_acquire);
    if (run.step != StepPending || run.resolving) return;
    if (&request == &run.echoes.watch && rtt > 0) request.stop.store(1);  // taken: a later stage starts a new watch
    if (run.stage == StageServer && ServerStepApplies(run.server.step, run.settings)) {
        const ServerLook look = LookAtServerStep(run.server, request, rtt);
        run.step = look.state;
        if (look.fresh) {
            // Written the cycle's way, so the step's words stand in; and once
            // the right host answers at last, its own text is written again.
            WriteEchoText(run, rtt);
            if (run.server.step.otherHost) run.target.shown.clear();
        }
        if (run.step == StepPassed) TellServerAnswered(run.out, run.server.step.rttMs, request.replyMac.load());
        return;
    }
    if (rtt <= 0) return;
    ShowStageLed(run.out, run.target, LedGreen, AnsweredWords(rtt));
    WriteEchoText(run, rtt);
    run.step = StepPassed;
    if (run.stage == StageServer) TellServerAnswered(run.out, rtt, request.replyMac.load());
}

void TakeResolvedName(PingStepRun& run) {
    const IpAddress address = TakeNameAnswer(run.target, run.resolving, run.step, run.probes, run.out);
    if (!address.IsValid()) return;
    run.target.resolved = address;
    PingTarget(run, address);  // no worker runs: none did when the stage began
}
