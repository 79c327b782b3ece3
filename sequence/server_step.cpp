#include "sequence/server_step.h"

#include <algorithm>
#include <memory>

#include "common/mac_text.h"
#include "sequence/cycle_output.h"
#include "sequence/cycle_words.h"
#include "sequence/gadgets.h"
#include "sequence/led_words.h"
#include "probes/address.h"
#include "sequence/ping_step.h"
#include "sequence/quick_watch.h"
#include "sequence/probe_port.h"
#include "sequence/server_verdicts.h"
#include "sequence/window_port.h"

namespace {

// The default run watches the woken host's link between its echoes, one
// watch for the run while the server and the MAC stay the same.
void WatchForSignsOfLife(CycleContext& ctx) {
    ServerStepState& step = ctx.state.server;
    const MacAddress mac = ParseMac(step.wokenMac);
    const uint32_t address = PackIPv4(step.address);
    std::shared_ptr<LifeRequest>& life = step.life;
    if (life != nullptr && life->address == address && std::equal(mac.bytes.begin(), mac.bytes.end(), life->mac))
        return;
    if (life != nullptr) life->stop.store(1);
    life.reset();
    if (!mac.valid || mac.NoDevice() || address == 0 || !step.route.onLink) return;
    auto request = std::make_shared<LifeRequest>();
    request->address = address;
    std::copy(mac.bytes.begin(), mac.bytes.end(), request->mac);
    if (ctx.probes.StartLifeWatch(request)) life = request;
}

void ShowServerLed(CycleContext& ctx, int image, const QString& why) {
    ServerStepState& step = ctx.state.server;
    const QString subject = LedSubject(LedServer, ctx.settings.serverAddress, step.address);
    // Headless, every LED change is a line; a colour is set once per change.
    if (image == step.shownLed && LedShown(ctx.state, LedServer, image)) {
        ctx.window.SetWords(LedServer, LedWords(subject, image, why));
        return;
    }
    step.shownLed = image;
    ShowLed(ctx, LedServer, image, subject, why);
}

// The server's own word in InfoServer (with the cycle's notices).
void ShowServerWords(CycleContext& ctx, const QString& words) {
    ServerStepState& step = ctx.state.server;
    ctx.state.serverWords = words;
    if (words == step.shownWords) return;
    step.shownWords = words;
    ctx.state.shown.serverLead = words;
    ctx.state.shown.infoTexts[InfoServer] = words;
    ctx.window.SetText(InfoServer, words);
}

// Gives false when the answer does not count (another host, with `verify`).
bool CheckMac(CycleContext& ctx) {
    ServerStepState& step = ctx.state.server;
    const Settings& s = ctx.settings;
    if (!ctx.state.serverNote.isEmpty()) ReportOnce(ctx, MacUncheckedWords(step.address, step.route.gatewayAddress));
    QString answered;
    if (IsValidMac(step.wokenMac) && step.route.found && step.route.onLink) {
        // The answer's own frame, where the link was watched; else what the
        // neighbour table holds (which a forger on the link can fill too).
        answered = UnpackMac(StageRequest(ctx).replyMac.load()).Text();
        if (answered.isEmpty()) answered = ctx.probes.NeighbourMac(step.address);
    }
    step.otherHost = !answered.isEmpty() && !SameMac(answered, step.wokenMac);
    if (!step.otherHost) return true;
    const QString words = OtherHostWords(step.address, answered, NormalisedMac(step.wokenMac));
    ReportOnce(ctx, words);
    ShowServerWords(ctx, words);
    if (!s.verifyMac) return true;
    step.lastFailure = OtherHostFailure(answered);
    if (s.servicePort > 0) ctx.probes.EndServiceTry();
    ShowServerLed(ctx, LedRed, step.lastFailure);
    return false;
}

StepState LookAtService(CycleContext& ctx, int32_t rttMs, bool deadlinePassed) {
    ServerStepState& step = ctx.state.server;
    const int port = ctx.settings.servicePort;
    if (step.service == ServiceWaiting) step.service = ctx.probes.PollServiceTry();
    if (step.service == ServiceRefused) step.refusedSeen = true;
    // A try started again after a refusal still stands for that refusal.
    ServiceAnswer shown = step.service;
    if (shown != ServiceAccepted && step.refusedSeen) shown = ServiceRefused;
    // An accepted connection waits for the echo's own answer (at most its
    // time-out), so that the text shows both.
    if (shown == ServiceAccepted && !step.echoSettled && !deadlinePassed) return StepPending;
    const ServiceVerdict verdict = JudgeService(rttMs, shown, deadlinePassed);
    if (verdict.led >= 0) ShowServerLed(ctx, verdict.led, ServiceWords(rttMs, port, shown));
    if ((!step.otherHost || shown == ServiceAccepted) && (verdict.led >= 0 || shown == ServiceAccepted))
        ShowServerWords(ctx, ServiceWords(rttMs, port, shown));
    if (shown == ServiceRefused) {
        const QString refused = PortRefusedWords(port);
        ReportOnce(ctx, step.address + QStringLiteral(": ") + refused);
        step.lastFailure = refused;
    } else if (deadlinePassed && rttMs > 0) {
        step.lastFailure = NoAnswerOnPortWords(port);
    }
    if (verdict.state == StepPassed) step.lastFailure.clear();
    // A refusal or an error may clear up within the step: ask again at the next look.
    if (!deadlinePassed && RetryService(step.service))
        step.service = ctx.probes.StartServiceTry(step.address, port, step.boundMs);
    return verdict.state;
}

}  // namespace

bool ServerStepApplies(const CycleContext& ctx) {
    return ctx.settings.servicePort > 0 || IsValidMac(ctx.state.server.wokenMac);
}

void BeginServerStep(CycleContext& ctx, const QString& address, int32_t boundMs, const QString& wokenMac) {
    ServerStepState& step = ctx.state.server;
    step.address = address;
    step.boundMs = boundMs;
    step.wokenMac = wokenMac;
    step.echoSeen = false;
    step.echoSettled = false;
    step.otherHost = false;
    step.refusedSeen = false;
    step.rttMs = 0;
    step.shownWords.clear();
    ctx.state.serverWords.clear();
    step.route = IsValidMac(wokenMac) ? ctx.probes.DescribeRoute(address) : RouteDescription();
    // Behind a router the neighbour table holds the router's MAC, not the host's.
    const bool routed = IsValidMac(wokenMac) && step.route.found && !step.route.local && !step.route.onLink;
    ctx.state.serverNote = routed ? MacUncheckedInfo(step.route.gatewayAddress) : QString();
    step.service = ServiceWaiting;
    if (ctx.settings.servicePort > 0)
        step.service = ctx.probes.StartServiceTry(address, ctx.settings.servicePort, boundMs);
    if (ctx.state.policy.watchesLife) WatchForSignsOfLife(ctx);
    step.signsAtEcho = step.life != nullptr ? step.life->signs.load() : 0;
    step.lifeEchoSent = false;
}

void EchoOnSignOfLife(CycleContext& ctx) {
    CycleState& st = ctx.state;
    ServerStepState& step = st.server;
    if (st.stage != StageServer || !st.policy.watchesLife || st.stepState != StepPending ||
        st.lookups.resolving || step.life == nullptr || step.lifeEchoSent)
        return;
    // Only once the step's own echo has ended unanswered.
    if (ctx.probes.IsThreadRunning(st.pingThread) || st.pingRequest.result.load() >= 0) return;
    if (step.life->signs.load() == step.signsAtEcho) return;
    step.lifeEchoSent = true;
    st.pingThread = StartEchoWorker(ctx, st.pingRequest, PackIPv4(step.address), 0, true, step.wokenMac);
}

namespace {

// With `verify`, an ARP answer for the server's address from another MAC is
// told: the link watch keeps its echoes on the woken MAC, but whoever sent
// it may hold the address in this machine's neighbour table.
void TellOtherArp(CycleContext& ctx) {
    const ServerStepState& step = ctx.state.server;
    if (!ctx.settings.verifyMac || !IsValidMac(step.wokenMac) || !step.route.onLink) return;
    const QString other = UnpackMac(StageRequest(ctx).arpOtherMac.load()).Text();
    if (other.isEmpty() || SameMac(other, step.wokenMac)) return;
    ReportOnce(ctx, OtherArpWords(step.address, other, NormalisedMac(step.wokenMac)));
}

}  // namespace

StepState LookAtServerStep(CycleContext& ctx, int32_t rttMs) {
    ServerStepState& step = ctx.state.server;
    TellOtherArp(ctx);
    step.echoSettled = rttMs != 0;
    const bool fresh = rttMs > 0 && !step.echoSeen;
    if (fresh) {
        step.echoSeen = true;
        step.rttMs = rttMs;
    }
    StepState state = StepPending;
    if (fresh && !CheckMac(ctx)) {
        state = StepFailed;
    } else if (ctx.settings.servicePort > 0) {
        state = LookAtService(ctx, step.rttMs, false);
    } else if (step.echoSeen) {
        if (fresh) ShowServerLed(ctx, LedGreen, AnsweredWords(step.rttMs));
        step.lastFailure.clear();
        state = StepPassed;
    }
    if (fresh) {
        // Written the cycle's way, so its words stand in; and once the right
        // host answers at last, its own text is written again.
        PingStage target = StageTargets(ctx);
        WriteEchoText(ctx, target, rttMs);
        if (step.otherHost) ctx.state.shownServerAddress.clear();
    }
    return state;
}

bool FailServerStep(CycleContext& ctx) {
    if (ctx.settings.servicePort <= 0) return false;
    ServerStepState& step = ctx.state.server;
    LookAtService(ctx, step.rttMs, true);
    ctx.probes.EndServiceTry();
    // Red (nothing showed the host is up) is the cycle's own failure.
    return step.rttMs > 0 || step.refusedSeen;
}
